// The Reading window (IDD_READING): the file being read in the background, and
// once reading takes a while, how far it got.
#pragma once

#include "platform/window.h"

struct Document;

// Loads the window for hostPath and shows it in the lower right corner of client.
HWND ShowReadingWindow(HWND frame, HWND client, const char* hostPath);

// UM_READPROGRESS reached the main window: lets the reader post the next one,
// and once reading has taken a second, shows in the Reading window how far it got.
void ShowReadProgress(Document& document);

MRESULT READSTATDLG(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

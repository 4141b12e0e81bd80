// The window of a long search (IDD_SEARCHING): what is searched for, how far it
// is, and Cancel.
#pragma once

#include "document/search.h"
#include "platform/window.h"

// The window while it is shown (null otherwise).
extern HWND searchingWindow;

// Runs the window modally, owned by owner, until search has ended; Cancel or Esc
// asks it to stop. false when the window could not be made.
bool ShowSearchProgress(HWND owner, RunningSearch& search);

MRESULT SEARCHSTATDLG(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

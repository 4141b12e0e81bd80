// The keys that move the main view outside Mark mode, and the main window's
// scroll-bar messages.
#pragma once

#include "platform/types.h"

struct TextView;

// WM_CHAR outside Mark mode: Page Up and Down, Home, End and the arrows, with and
// without Ctrl, and the characters g (the top) and G (the end) move view. TRUE
// when the key was one of them; FALSE for every other key and for key releases,
// which the caller passes on (WinDefWindowProc).
BOOL OnNavigationKey(TextView& view, HWND hwnd, MPARAM mp1, MPARAM mp2);

// WM_VSCROLL and WM_HSCROLL of the main client window: mp2 holds the slider
// position in the low and the command in the high 16 bits.
void OnVerticalScroll(TextView& view, HWND hwnd, MPARAM mp2);
void OnHorizontalScroll(TextView& view, HWND hwnd, MPARAM mp2);

// Ctrl+End: in text the last line goes to the bottom row; in the dump the last
// row goes to the middle, with the empty rows beyond it below. While the file is
// read, the end is that of what is in memory now. The caller invalidates.
void ShowDocumentEnd(TextView& view);

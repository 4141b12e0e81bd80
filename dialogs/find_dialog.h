// The Search dialog (IDD_FIND), run modally by the Find command with the main
// client window as its owner.
#pragma once

#include "platform/window.h"

// WinDlgBox's createParams is the Document searched.
MRESULT FINDDLG(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

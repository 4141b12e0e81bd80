// The File Statistics dialog (IDD_FILEINFO), run modally by the FileInfo command
// with the main client window as its owner. WinDlgBox's createParams is the
// FileBuffer of the document shown.
#pragma once

#include "platform/window.h"

MRESULT FILEINFODLG(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

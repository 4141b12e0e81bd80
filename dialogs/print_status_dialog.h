// The Printing window (IDD_PRINTING) of the running print job, with Suspend or
// Resume, and Cancel.
#pragma once

#include "platform/window.h"

struct PrintJob;

// Loads the window of job owned by owner and shows it in the lower right corner
// of owner's area.
HWND ShowPrintStatusWindow(PrintJob& job, HWND owner);

// WinLoadDlg's createParams is the job the window controls.
MRESULT PRINTSTATDLG(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// The Printing window (IDD_PRINTING) of the running print job, with Suspend or
// Resume, and Cancel.
#pragma once

#include "platform/window.h"

// Loads the window owned by owner and shows it in the lower right corner of
// owner's area.
HWND ShowPrintStatusWindow(HWND owner);

MRESULT PRINTSTATDLG(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// The Printer Setup dialog: edits the working printer options.
#pragma once

#include "platform/window.h"

MRESULT PRINTSETUPDLG(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

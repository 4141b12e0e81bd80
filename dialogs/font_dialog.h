// The Select Font dialog (IDD_FONT), run modally by the Font command with the
// main client window as its owner.
#pragma once

#include "platform/window.h"

MRESULT FONTDLG(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

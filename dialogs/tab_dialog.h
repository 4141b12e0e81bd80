// The Set Tab dialog (IDD_TABS), run modally by the Tabs command with the main
// client window as its owner.
#pragma once

#include "platform/window.h"

inline constexpr int TAB_INTERVAL_MAX = 30;

// Called after a new tab interval was stored, so that the view's ranges follow
// the new line widths. Set by the shell; null does nothing.
extern void (*tabIntervalChangedHook)();

MRESULT TABSETDLG(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// Making a selection with the mouse or the Mark cursor, Select All, and the band
// that shows a selection in the main window.
#pragma once

#include "platform/positions.h"
#include "platform/types.h"

struct TextView;

// While a drag is held beyond the top or bottom edge of the window, this timer of
// the client window scrolls the view on every tick, by as many lines as the
// pointer stands rows beyond the edge (a window's worth at most), with no motion
// needed: the desktop sends none while the pointer rests.
inline constexpr ULONG AUTOSCROLL_TIMER_ID = 13;
inline constexpr ULONG AUTOSCROLL_TICK_MS = 50;

// WM_BUTTON1DOWN, WM_BUTTON1UP, UM_EXTENDSELECTION, UM_CLEARSELECTION and the
// WM_TIMER of AUTOSCROLL_TIMER_ID of the main client window. In Mark mode mp1
// carries the point (x low, y high, signed); otherwise the pointer's position is
// used.
void TrackSelection(TextView& view, HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// Inverts (exclusive-or) the band of flowing text between two window points,
// each the bottom of a row at a character boundary.
void InvertBand(TextView& view, HPS hps, POINTL p, POINTL q);

// Inverts the band on the screen (the finished one, or the one being made) where
// the view now shows it: what a repaint restores.
void InvertSelectionBand(TextView& view, HPS hps);

// Switches Select All on or off; a band on the screen goes first.
void ToggleSelectAll(TextView& view, HWND hwnd);

// Pixel step of the Mark cursor at x on line to the next character boundary:
// direction 0 left (the caller subtracts it), 1 right (the caller adds it). Left
// of the end of the line it reaches the end from either side.
SHORT MarkCursorStep(TextView& view, HWND hwnd, ViewRow line, LONG x, int direction);

// WM_CHAR for the selection: every key release (which ends a Shift selection) and,
// in Mark mode, the keys that move the cursor and make the selection. FALSE for
// a key it leaves to others.
BOOL SelectionKey(TextView& view, HWND hwnd, MPARAM mp1, MPARAM mp2);

// The document is closed: no selection, no Mark mode, no capture.
void ForgetSelection(TextView& view, HWND hwnd);

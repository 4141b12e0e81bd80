// Presentation spaces and drawing on a window's backing image.
#pragma once

#include "platform/types.h"

// Begins painting the window's invalid region: the returned presentation space
// clips to it and *update receives its bounding rectangle. The region is valid
// again when WinEndPaint returns.
HPS WinBeginPaint(HWND hwnd, HPS hps, RECTL* update);
BOOL WinEndPaint(HPS hps);
// A presentation space for drawing outside WM_PAINT.
HPS WinGetPS(HWND hwnd);
BOOL WinReleasePS(HPS hps);

BOOL WinInvalidateRect(HWND hwnd, const RECTL* rect, BOOL includeChildren);
BOOL WinValidateRect(HWND hwnd, const RECTL* rect, BOOL includeChildren);
BOOL WinQueryUpdateRect(HWND hwnd, RECTL* rect);
// Sends WM_PAINT at once when the window has an invalid region.
BOOL WinUpdateWindow(HWND hwnd);

BOOL WinFillRect(HPS hps, const RECTL* rect, COLOR color);
// Exclusive-or of every pixel in rect with white.
BOOL WinInvertRect(HPS hps, const RECTL* rect);

inline constexpr ULONG SW_SCROLLCHILDREN = 0x0001;
inline constexpr ULONG SW_INVALIDATERGN = 0x0002;
// Shifts the pixels of scroll (the whole window when null) by dx, dy (y upward)
// and, with SW_INVALIDATERGN, invalidates the uncovered band. Returns the kind of
// region invalidated (0 when nothing).
LONG WinScrollWindow(HWND hwnd, LONG dx, LONG dy, const RECTL* scroll, const RECTL* clip,
                     void* updateRegion, RECTL* update, ULONG flags);

BOOL GpiErase(HPS hps);

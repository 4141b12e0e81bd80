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

// ---- Colours, positions and text -------------------------------------------
inline constexpr LONG LCOL_RESET = 0x0001;
inline constexpr LONG LCOLF_RGB = 2;
inline constexpr LONG BM_DEFAULT = 0;
inline constexpr LONG BM_OVERPAINT = 2;
inline constexpr LONG BM_LEAVEALONE = 5;

// Colours are always RGB in this layer; the call is kept for the callers' shape.
BOOL GpiCreateLogColorTable(HPS hps, ULONG options, LONG format, LONG start, LONG count,
                            const LONG* table);
BOOL GpiSetColor(HPS hps, COLOR color);
BOOL GpiSetBackColor(HPS hps, COLOR color);
BOOL GpiSetBackMix(HPS hps, LONG mix);
BOOL GpiMove(HPS hps, const POINTL* point);
BOOL GpiQueryCurrentPosition(HPS hps, POINTL* point);

inline constexpr ULONG CHS_OPAQUE = 0x0001;
inline constexpr ULONG CHS_VECTOR = 0x0002;
inline constexpr ULONG CHS_CLIP = 0x0008;
// The characters are UTF-8 (see GpiCharStringPos).
inline constexpr ULONG CHS_UTF8 = 0x0100;

// Draws count code page 850 characters from the current position (the baseline),
// each advanced by its entry of increments with CHS_VECTOR (else by the font's
// widths), clipped to rect with CHS_CLIP. The current position moves past the
// text. With BM_OVERPAINT the characters' cells are first filled with the
// background colour. With CHS_UTF8 the bytes are UTF-8: a character stands where
// its first byte does (the increments of its other bytes move on too), a byte
// that begins no character shows as a replacement mark, a control or format
// character as nothing, and a glyph the font lacks comes from the desktop's
// fallback fonts at the same size and baseline.
LONG GpiCharStringPos(HPS hps, const RECTL* rect, ULONG options, LONG count, const char* chars,
                      const LONG* increments);
LONG GpiCharStringAt(HPS hps, const POINTL* point, LONG count, const char* chars);

// ---- Bitmaps and lines --------------------------------------------------------
struct BitmapRecord;
using HBITMAP = BitmapRecord*;

struct BITMAPINFOHEADER {
  ULONG cbFix;
  USHORT cx;
  USHORT cy;
  USHORT cPlanes;
  USHORT cBitCount;
};

inline constexpr ULONG DBM_NORMAL = 0x0000;

// Loads bitmap id of the module at cx x cy pels, or at its own size when either is
// 0; null when there is no such bitmap.
HBITMAP GpiLoadBitmap(HPS hps, HMODULE module, ULONG id, LONG cx, LONG cy);
BOOL GpiDeleteBitmap(HBITMAP bitmap);
BOOL GpiQueryBitmapParameters(HBITMAP bitmap, BITMAPINFOHEADER* info);
// Draws the part source of the bitmap (all of it when null) at its own size with
// its lower left corner at point. A picture's transparent parts leave the window
// as it was.
BOOL WinDrawBitmap(HPS hps, HBITMAP bitmap, const RECTL* source, const POINTL* point, COLOR fore,
                   COLOR back, ULONG flags);
// One-pel lines in the current colour from the current position through count
// points; the current position ends at the last.
LONG GpiPolyLine(HPS hps, LONG count, const POINTL* points);

// Regions: only rectangles are needed; the clip region limits all drawing.
using HRGN = std::uintptr_t;
HRGN GpiCreateRegion(HPS hps, LONG count, const RECTL* rects);
BOOL GpiDestroyRegion(HPS hps, HRGN region);
// Sets the clip region (0 removes it); the previous one is returned in *old and
// belongs to the caller again.
LONG GpiSetClipRegion(HPS hps, HRGN region, HRGN* old);

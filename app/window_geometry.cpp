// The main window's geometry record in the profile and the choice of where the
// window opens.
#include "app/window_geometry.h"

#include <algorithm>
#include <cstdio>

#include "platform/profile.h"

namespace {

// Keeps the main window's place between runs as one profile string of five numbers: x, y, width,
// height and a maximized flag. SaveWindowGeometry writes it from the frame's restore values,
// LoadWindowGeometry accepts it only if it is well formed, and PlaceMainWindow decides whether the
// place still suits the present screens.
constexpr char WINDOW_KEY[] = "Window";

bool Inside(const WindowGeometry& g, const RECTL& screen) {
  return g.x >= screen.xLeft && g.y >= screen.yBottom && g.x + g.cx <= screen.xRight &&
         g.y + g.cy <= screen.yTop;
}

}  // namespace

WindowGeometry PlaceMainWindow(const WindowGeometry* saved, LONG firstCx, LONG firstCy,
                               const RECTL* screens, ULONG screenCount) {
  // The saved place must lie wholly within one screen; a window that straddled two is centred on
  // the first, keeping its size as far as it fits.
  if (saved && std::any_of(screens, screens + screenCount,
                           [saved](const RECTL& s) { return Inside(*saved, s); }))
    return *saved;
  WindowGeometry placed;
  placed.cx = saved ? saved->cx : firstCx;
  placed.cy = saved ? saved->cy : firstCy;
  placed.maximized = saved ? saved->maximized : FALSE;
  if (screenCount == 0) return placed;
  const RECTL& primary = screens[0];
  LONG width = primary.xRight - primary.xLeft;
  LONG height = primary.yTop - primary.yBottom;
  // Shrinking comes before centring, so the margins below cannot be negative: 800 wide on a screen
  // of 1920 leaves 560 on the left.
  placed.cx = std::min(placed.cx, width);
  placed.cy = std::min(placed.cy, height);
  placed.x = primary.xLeft + (width - placed.cx) / 2;
  placed.y = primary.yBottom + (height - placed.cy) / 2;
  return placed;
}

// On FALSE the caller's geometry is left untouched.
BOOL LoadWindowGeometry(HAB hab, PCSZ app, WindowGeometry* geometry) {
  char text[80];
  if (!WinQueryProfileString(hab, app, WINDOW_KEY, "", text, sizeof text)) return FALSE;
  WindowGeometry g;
  long x, y, cx, cy, maximized;
  int end = 0;
  // %n does not count towards the five matches; it records where reading stopped, so that trailing
  // text is rejected.
  if (std::sscanf(text, "%ld %ld %ld %ld %ld%n", &x, &y, &cx, &cy, &maximized, &end) != 5 ||
      text[end] != '\0' || cx <= 0 || cy <= 0 || (maximized != 0 && maximized != 1))
    return FALSE;
  g.x = x;
  g.y = y;
  g.cx = cx;
  g.cy = cy;
  g.maximized = maximized ? TRUE : FALSE;
  *geometry = g;
  return TRUE;
}

WindowGeometry QueryWindowGeometry(HWND frame) {
  SWP swp{};
  WinQueryWindowPos(frame, &swp);
  auto restore = [frame](LONG index) {
    // The restore words are unsigned 16-bit values; the cast through SHORT brings back negative
    // positions, 65516 becoming -20.
    return static_cast<LONG>(static_cast<SHORT>(WinQueryWindowUShort(frame, index)));
  };
  return WindowGeometry{restore(QWS_XRESTORE), restore(QWS_YRESTORE), restore(QWS_CXRESTORE),
                        restore(QWS_CYRESTORE), (swp.fl & SWP_MAXIMIZE) ? TRUE : FALSE};
}

BOOL SaveWindowGeometry(HAB hab, PCSZ app, HWND frame) {
  SWP swp;
  if (!WinQueryWindowPos(frame, &swp)) return FALSE;
  WindowGeometry g = QueryWindowGeometry(frame);
  char text[80];
  // Order and spacing must match what LoadWindowGeometry scans, for example "100 80 900 600 0".
  std::snprintf(text, sizeof text, "%ld %ld %ld %ld %d", static_cast<long>(g.x),
                static_cast<long>(g.y), static_cast<long>(g.cx), static_cast<long>(g.cy),
                g.maximized ? 1 : 0);
  return WinWriteProfileString(hab, app, WINDOW_KEY, text);
}

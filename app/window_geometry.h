// Where and how large the main window opens: as it was when it was last closed,
// kept in the profile, or on a first start a size made from the view font.
#pragma once

#include "platform/window.h"

// The frame as it stands when neither minimized nor maximized, in desktop
// coordinates, and whether it was maximized.
struct WindowGeometry {
  LONG x = 0, y = 0, cx = 0, cy = 0;
  BOOL maximized = FALSE;
  bool operator==(const WindowGeometry&) const = default;
};

// The main window's geometry: the saved one where its rectangle lies wholly on one
// of the screens. A saved place off every screen is not used: the saved size (or,
// without a record, firstCx by firstCy) is cut to the primary screen, the first of
// screens, and centred on it.
WindowGeometry PlaceMainWindow(const WindowGeometry* saved, LONG firstCx, LONG firstCy,
                               const RECTL* screens, ULONG screenCount);

// The record under application app, key "Window": "x y cx cy maximized". FALSE
// when there is none or it is not five numbers with a size.
BOOL LoadWindowGeometry(HAB hab, PCSZ app, WindowGeometry* geometry);
// The frame's geometry as it stands now, as SaveWindowGeometry writes it.
WindowGeometry QueryWindowGeometry(HWND frame);
// Writes the frame's geometry as it stands now; that key alone.
BOOL SaveWindowGeometry(HAB hab, PCSZ app, HWND frame);

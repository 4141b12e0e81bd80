// The logo window's geometry as pure arithmetic: its size and place on the
// screen, the size its picture is drawn at, the display time and the points of
// the logo mark.
#pragma once

#include <cstdint>

#include "platform/types.h"

struct LogoRect {
  LONG x, y, cx, cy;
};

// The window for contents of width cx and height cy: one more line and 4 pels,
// rounded to the nearest whole number of lines (more than half a line rounds up),
// less the descender; no larger than the screen, centred across and three
// quarters of the free height up.
LogoRect PlaceLogo(LONG cx, LONG cy, LONG lineHeight, LONG maxDescender, LONG cxScreen,
                   LONG cyScreen);

// The size a picture of cx x cy is drawn at in a window of width W: divided by
// the whole number of quarter widths it spans, so that a wide picture comes out
// between a quarter and a half of W; a picture narrower than a quarter keeps its
// size.
void ScaleLogoPicture(LONG width, LONG* cx, LONG* cy);

// The timed display lasts the profile's value taken as an unsigned 16-bit number:
// a missing entry (-1) gives 65,535 ms.
ULONG LogoTimerMs(LONG logoTime);

// The mark's units in pels (x and y) for a window of cx x cy on a device of the
// given resolutions (pels per metre): 0.4 of the window's smaller side in
// millimetres, in each direction's pels.
void LogoMarkUnits(LONG cx, LONG cy, LONG xResolution, LONG yResolution, LONG* xUnit, LONG* yUnit);

// The mark: four polylines of points in hundredths of a unit around its centre.
struct LogoPolyline {
  int count;
  POINTL points[9];
};
inline constexpr int LOGO_MARK_POLYLINES = 4;
extern const LogoPolyline LogoMarkTable[LOGO_MARK_POLYLINES];

POINTL LogoMarkPoint(POINTL centre, POINTL point, LONG xUnit, LONG yUnit);

// Sizes, places and units of the logo window, its picture and its mark.
#include "logo/logo_layout.h"

#include <algorithm>

// Works out where the logo window goes and how large its picture and mark are drawn, in integer
// arithmetic with no window calls. The mark's units are found first, and the table's points are
// then scaled by them.
const LogoPolyline LogoMarkTable[LOGO_MARK_POLYLINES] = {
    {3, {{-20, -20}, {-20, 4}, {-17, 4}}},
    {6, {{-16, -8}, {-17, -8}, {-17, 9}, {-13, 14}, {13, 14}, {13, -2}}},
    {3, {{-17, 9}, {-13, 9}, {-13, 14}}},
    {9,
     {{-20, -20}, {-14, -2}, {0, -2}, {2, 1}, {10, 1}, {8, -2}, {20, -2}, {12, -20}, {-20, -20}}},
};

LogoRect PlaceLogo(LONG cx, LONG cy, LONG lineHeight, LONG maxDescender, LONG cxScreen,
                   LONG cyScreen) {
  LONG line = std::max<LONG>(1, lineHeight);
  cy += line + 4;
  LONG rest = cy % line;
  cy -= rest;
  // With lines of 16 pels, contents of 200 become 220; the rest of 12 exceeds 8, so the height is
  // 224 before the descender comes off.
  if (rest > line / 2) cy += line;
  cy -= maxDescender;
  cx = std::min(cx, cxScreen);
  cy = std::min(cy, cyScreen);
  return LogoRect{(cxScreen - cx) / 2, (cyScreen - cy) / 2 + (cyScreen - cy) / 4, cx, cy};
}

void ScaleLogoPicture(LONG width, LONG* cx, LONG* cy) {
  LONG quarter = width / 4;
  LONG k = quarter > 0 ? *cx / quarter : 0;
  if (k >= 1) {
    *cx /= k;
    *cy /= k;
  }
}

ULONG LogoTimerMs(LONG logoTime) {
  return static_cast<USHORT>(logoTime);
}

void LogoMarkUnits(LONG cx, LONG cy, LONG xResolution, LONG yResolution, LONG* xUnit, LONG* yUnit) {
  std::int64_t heightMm = yResolution > 0 ? std::int64_t{cy} * 1000 / yResolution : 0;
  std::int64_t widthMm = xResolution > 0 ? std::int64_t{cx} * 1000 / xResolution : 0;
  // At 4000 pels per metre, 400 x 300 pels are 100 x 75 mm, so both units are 75 * 4000 / 2500 =
  // 120.
  std::int64_t m = std::min(heightMm, widthMm);
  *xUnit = static_cast<LONG>(m * xResolution / 2500);
  *yUnit = static_cast<LONG>(m * yResolution / 2500);
}

POINTL LogoMarkPoint(POINTL centre, POINTL point, LONG xUnit, LONG yUnit) {
  return POINTL{static_cast<LONG>(centre.x + std::int64_t{point.x} * xUnit / 100),
                static_cast<LONG>(centre.y + std::int64_t{point.y} * yUnit / 100)};
}

// The logo window's arithmetic: its size and place, the picture's size, the
// display time and the units of its mark.
#include "logo/logo_layout.h"

#include <gtest/gtest.h>

namespace {

TEST(LogoLayout, RoundedToWholeLinesClippedToTheScreenAndHighInIt) {
  struct Case {
    const char* name;
    LONG cx, cy, line, descender, cxScreen, cyScreen;
    LogoRect expected;
  } cases[] = {
      // 200 + 16 + 4 = 220: 13 lines and 12 pels, more than half a line: 14 lines.
      {"rounds up", 600, 200, 16, 3, 1280, 1024, {340, 601, 600, 224 - 3}},
      // 180 + 16 + 4 = 200: 12 lines and 8 pels, exactly half: 12 lines.
      {"rounds down", 600, 180, 16, 3, 1280, 1024, {340, 625, 600, 192 - 3}},
      // On a 640 x 480 screen: never larger than the screen, in its upper half.
      {"small screen", 700, 300, 16, 3, 640, 480, {0, 121, 640, 317}},
      {"larger than the screen", 2000, 2000, 16, 3, 640, 480, {0, 0, 640, 480}},
  };
  for (const Case& c : cases) {
    LogoRect r = PlaceLogo(c.cx, c.cy, c.line, c.descender, c.cxScreen, c.cyScreen);
    EXPECT_EQ(r.x, c.expected.x) << c.name;
    EXPECT_EQ(r.y, c.expected.y) << c.name;
    EXPECT_EQ(r.cx, c.expected.cx) << c.name;
    EXPECT_EQ(r.cy, c.expected.cy) << c.name;
    EXPECT_LE(r.x + r.cx, c.cxScreen) << c.name;
    EXPECT_LE(r.y + r.cy, c.cyScreen) << c.name;
    // The bottom edge stands three quarters of the free height up.
    LONG free = c.cyScreen - r.cy;
    EXPECT_EQ(r.y, free / 2 + free / 4) << c.name;
  }
}

TEST(LogoLayout, AWidePictureIsDrawnBetweenAQuarterAndAHalfOfTheWindow) {
  struct Case {
    LONG width, cx, cy, expectedCx, expectedCy;
  } cases[] = {
      {800, 800, 200, 200, 50},   // four times a quarter: a quarter of its size
      {800, 680, 256, 226, 85},   // three quarters and a bit: a third
      {800, 399, 100, 399, 100},  // just under half: k = 1, its own size
      {800, 150, 60, 150, 60},    // narrower than a quarter: its own size
      {2, 10, 10, 10, 10},        // no quarter at all
  };
  for (const Case& c : cases) {
    LONG cx = c.cx, cy = c.cy;
    ScaleLogoPicture(c.width, &cx, &cy);
    EXPECT_EQ(cx, c.expectedCx) << c.cx;
    EXPECT_EQ(cy, c.expectedCy) << c.cx;
  }
}

TEST(LogoLayout, DisplayTimeIsAnUnsigned16BitNumber) {
  EXPECT_EQ(LogoTimerMs(3000), 3000u);
  EXPECT_EQ(LogoTimerMs(-1), 65535u);  // no entry in the profile
  EXPECT_EQ(LogoTimerMs(70000), 70000u - 65536u);
}

TEST(LogoLayout, MarkUnitsFollowThePhysicalSizeOfTheWindow) {
  LONG xUnit = 0, yUnit = 0;
  // Equal resolutions: 0.4 of the smaller side (300 pels at 4000 pels per metre).
  LogoMarkUnits(700, 300, 4000, 4000, &xUnit, &yUnit);
  EXPECT_EQ(xUnit, 120);
  EXPECT_EQ(yUnit, 120);
  // Twice as many pels across: the same millimetres, twice the pels.
  LogoMarkUnits(1400, 300, 8000, 4000, &xUnit, &yUnit);
  EXPECT_EQ(xUnit, 240);
  EXPECT_EQ(yUnit, 120);
  EXPECT_EQ(LogoMarkPoint(POINTL{100, 50}, POINTL{-20, 14}, 120, 240).x, 76);
  EXPECT_EQ(LogoMarkPoint(POINTL{100, 50}, POINTL{-20, 14}, 120, 240).y, 83);
}

}  // namespace

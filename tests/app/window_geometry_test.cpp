// The main window's geometry: the record kept in the profile, where a saved
// place is used and where it is not, and the size of a first start.
#include "app/window_geometry.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/profile.h"
#include "tests/app/main_window_fixture.h"
#include "view/display_metrics.h"

namespace {

// Checks how a window place is chosen, stored and read back. PlaceMainWindow is tried on a table
// of made-up screens, and LoadWindowGeometry on record texts written straight into the profile.
// The fixture tests then run the real main window, saving its place and starting it again from a
// record. They share one profile entry, so each test that writes it has to remove it, or a later
// start would open from the leftover.
bool Same(const WindowGeometry& a, const WindowGeometry& b) {
  return a.x == b.x && a.y == b.y && a.cx == b.cx && a.cy == b.cy && a.maximized == b.maximized;
}

std::string Text(const WindowGeometry& g) {
  return std::to_string(g.x) + " " + std::to_string(g.y) + " " + std::to_string(g.cx) + " " +
         std::to_string(g.cy) + (g.maximized ? " max" : "");
}

TEST(PlaceMainWindow, ASavedPlaceIsUsedOnlyWhereItLiesOnAPresentScreen) {
  // A 1920 x 1080 primary screen and a 1280 x 1024 one to its left.
  const RECTL two[] = {{0, 0, 1920, 1080}, {-1280, 0, 0, 1024}};
  const WindowGeometry onPrimary{100, 200, 800, 600, FALSE};
  // Its right edge is -1200 + 1000 = -200 and its top 900, so it fits the left screen.
  const WindowGeometry onLeft{-1200, 100, 1000, 800, FALSE};
  const WindowGeometry maximized{0, 0, 1920, 1080, TRUE};
  // It would reach x = 2300, past the primary screen's 1920, and no screen continues there.
  const WindowGeometry straddling{1500, 100, 800, 600, FALSE};
  const WindowGeometry huge{-1200, 100, 4000, 3000, TRUE};
  struct Case {
    const char* what;
    const WindowGeometry* saved;
    // How many entries of the screen array are passed; 1 hides the left screen.
    ULONG screens;
    WindowGeometry expected;
  } cases[] = {
      {"on the primary screen", &onPrimary, 2, onPrimary},
      {"on the second screen", &onLeft, 2, onLeft},
      {"maximized over the whole screen", &maximized, 1, maximized},
      {"the second screen gone: the size, centred", &onLeft, 1, {460, 140, 1000, 800, FALSE}},
      {"past the screen's edge: centred", &straddling, 2, {560, 240, 800, 600, FALSE}},
      {"larger than the screen: cut to it", &huge, 1, {0, 0, 1920, 1080, TRUE}},
      {"no record: the first start's size", nullptr, 2, {460, 90, 1000, 900, FALSE}},
  };
  // Centring halves what is left over: a width of 1000 on 1920 gives x = 460, a height of 800 on
  // 1080 gives y = 140. The maximized flag survives the cut to the screen.
  for (const Case& c : cases) {
    WindowGeometry placed = PlaceMainWindow(c.saved, 1000, 900, two, c.screens);
    EXPECT_TRUE(Same(placed, c.expected)) << c.what << ": " << Text(placed);
  }
  // A first start larger than the screen is cut to it.
  EXPECT_TRUE(Same(PlaceMainWindow(nullptr, 3000, 2000, two, 2), {0, 0, 1920, 1080, FALSE}));
}

// A negative position is valid because screens can lie left of or below the primary one, but a
// size must be positive. The fifth number must be 0 or 1, and a sixth spoils the record.
TEST(WindowGeometryRecord, OnlyFiveNumbersWithASizeAreARecord) {
  struct Case {
    const char* text;
    bool valid;
  } cases[] = {
      {"10 -20 640 480 0", true},   {"10 20 640 480 1", true}, {"10 20 640 480", false},
      {"10 20 0 480 0", false},     {"10 20 640 -1 0", false}, {"10 20 640 480 2", false},
      {"10 20 640 480 0 7", false}, {"a b c d e", false},      {"", false},
  };
  for (const Case& c : cases) {
    WinWriteProfileString(0, "Scanlet", "Window", c.text);
    WindowGeometry g;
    EXPECT_EQ(LoadWindowGeometry(0, "Scanlet", &g), c.valid ? TRUE : FALSE) << c.text;
  }
  // A null value deletes the entry.
  WinWriteProfileString(0, "Scanlet", "Window", nullptr);
}

class WindowGeometryTest : public MainWindowTest {
 protected:
  // The entry is deleted after the base class has finished, so that a record written during its
  // teardown goes as well.
  void TearDown() override {
    MainWindowTest::TearDown();
    WinWriteProfileString(0, "Scanlet", "Window", nullptr);
  }
  // The maximized flag is fixed at FALSE, so compare the result only with places of a window that
  // is not maximized.
  WindowGeometry Now() {
    SWP swp;
    WinQueryWindowPos(hwndFrame, &swp);
    return WindowGeometry{swp.x, swp.y, swp.cx, swp.cy, FALSE};
  }
};

TEST_F(WindowGeometryTest, AFirstStartIsAHundredColumnsByFortyLinesCutToTheScreen) {
  WindowGeometry g = Now();
  LONG cxScreen = WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN);
  LONG cyScreen = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
  // Width counts the text columns plus the vertical scroll bar.
  LONG wide = 100 * displayMetrics.averageCharWidth + WinQuerySysValue(HWND_DESKTOP, SV_CXVSCROLL);
  LONG high = 40 * displayMetrics.lineHeight;
  // The desktop's borders may take a little more of a screen the size would fill.
  EXPECT_LE(g.cx, std::min(wide, cxScreen));
  EXPECT_GE(g.cx, std::min(wide, cxScreen - 4 * WinQuerySysValue(HWND_DESKTOP, SV_CXSIZEBORDER)));
  EXPECT_LE(g.cy, cyScreen);
  // Height has a looser upper bound than width, and its lower bound allows for two title bars on a
  // small screen.
  EXPECT_GE(g.cy, std::min(high, cyScreen - 2 * WinQuerySysValue(HWND_DESKTOP, SV_CYTITLEBAR)));
  EXPECT_GE(g.x, 0);
  EXPECT_GE(g.y, 0);
}

TEST_F(WindowGeometryTest, TheGeometryAtCloseIsWhatTheNextStartOpensWith) {
  WinSetWindowPos(hwndFrame, nullptr, 30, 40, 500, 300, SWP_SIZE | SWP_MOVE);
  // Read back rather than assumed, so the test compares with the place the window really got.
  const WindowGeometry closed = Now();
  ASSERT_EQ(SaveWindowGeometry(hab, "Scanlet", hwndFrame), TRUE);
  WindowGeometry read;
  ASSERT_EQ(LoadWindowGeometry(hab, "Scanlet", &read), TRUE);
  EXPECT_TRUE(Same(read, closed)) << Text(read);

  // Maximized, the record keeps the place the window goes back to.
  WinSetWindowPos(hwndFrame, nullptr, 0, 0, 0, 0, SWP_MAXIMIZE);
  PlatformRunUntilIdle();
  ASSERT_EQ(SaveWindowGeometry(hab, "Scanlet", hwndFrame), TRUE);
  ASSERT_EQ(LoadWindowGeometry(hab, "Scanlet", &read), TRUE);
  EXPECT_EQ(read.maximized, TRUE);
  EXPECT_EQ(read.cx, closed.cx);
  EXPECT_EQ(read.cy, closed.cy);

  // The next start opens there, and only the record was written.
  TearDown();
  // TearDown has just deleted the record, so it is written again with the numbers used above. The
  // window that SetUp opens here is closed by the framework's own TearDown.
  WinWriteProfileString(0, "Scanlet", "Window", "30 40 500 300 0");
  SetUp();
  EXPECT_TRUE(Same(Now(), closed)) << Text(Now());
}

}  // namespace

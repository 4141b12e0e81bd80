// The navigation keys outside Mark mode: which keys move the view, and where.
#include "app/navigation_keys.h"

#include <gtest/gtest.h>

#include "app/view_state.h"
#include "document/file_buffer.h"
#include "platform/graphics.h"
#include "platform/testing.h"
#include "tests/app/view_window.h"

namespace {

using NavigationKeysTest = ViewWindowTest;

// 100 lines of 800 pixels in a 320 x 400 window (25 rows), starting at line 30,
// 80 pixels to the right.
TEST_F(NavigationKeysTest, KeysMoveTheViewAsTheTableSays) {
  // The expected positions follow from the window: a page is 25 rows, so Page Down gives 30 + 25 =
  // 55, and Ctrl pages sideways by the 320 pixels of the width, so 80 + 320 = 400. The ends are
  // clamped: Ctrl+Page Up stops at 0 rather than 80 - 320, End at 800 - 320 = 480, Ctrl+End at 100
  // - 25 = 75.
  struct Case {
    USHORT key;
    USHORT flags;
    std::int64_t top;
    SHORT left;
  } cases[] = {
      {VK_PAGEDOWN, 0, 55, 80},
      {VK_PAGEUP, 0, 5, 80},
      {VK_PAGEDOWN, KC_CTRL, 30, 400},
      {VK_PAGEUP, KC_CTRL, 30, 0},
      {VK_HOME, 0, 30, 0},
      {VK_END, 0, 30, 480},
      {VK_HOME, KC_CTRL, 0, 80},
      {VK_END, KC_CTRL, 75, 80},
      {VK_LEFT, 0, 30, 72},
      {VK_LEFT, KC_CTRL, 30, 72},
      {VK_RIGHT, 0, 30, 88},
      {VK_RIGHT, KC_CTRL, 30, 88},
      {VK_UP, 0, 29, 80},
      {VK_UP, KC_CTRL, 29, 80},
      {VK_DOWN, 0, 31, 80},
      {VK_DOWN, KC_CTRL | KC_SHIFT, 31, 80},
  };
  LoadText(100, 100);
  for (const Case& c : cases) {
    // Each case starts again from 30 and 80, so the expected values are absolute and do not depend
    // on the order of the table.
    VScroll(SB_SLIDERPOSITION, 30);
    HScroll(SB_SLIDERPOSITION, 80);
    EXPECT_EQ(Key(c.key, c.flags), static_cast<MRESULT>(TRUE)) << c.key;
    EXPECT_EQ(view.topLine.value(), c.top) << "key " << c.key << " flags " << c.flags;
    EXPECT_EQ(view.hScrollPos, c.left) << "key " << c.key << " flags " << c.flags;
    // With so few lines the bar's position is the top line itself; compare the test with a hundred
    // million lines.
    EXPECT_EQ(BarPos(view.hwndVScroll), c.top) << "key " << c.key << " flags " << c.flags;
    EXPECT_EQ(BarPos(view.hwndHScroll), c.left) << "key " << c.key << " flags " << c.flags;
  }
}

// Three lines or steps a notch; the horizontal wheel and Shift with the vertical
// one go sideways.
TEST_F(NavigationKeysTest, TheWheelScrollsDownUpAndSideways) {
  struct Case {
    // Positive dy goes up and positive dx goes left. One notch is 120: 30 + 3 = 33 lines down, or
    // 80 + 3 * 8 = 104 pixels to the right; -240 is two notches, giving 36.
    int dx, dy;
    USHORT flags;
    std::int64_t top;
    SHORT left;
  } cases[] = {
      {0, -120, 0, 33, 80},         {0, 120, 0, 27, 80},        {0, -240, 0, 36, 80},
      {0, -120, KC_SHIFT, 30, 104}, {0, 120, KC_SHIFT, 30, 56}, {-120, 0, 0, 30, 104},
      {120, 0, 0, 30, 56},
  };
  LoadText(100, 100);
  for (const Case& c : cases) {
    VScroll(SB_SLIDERPOSITION, 30);
    HScroll(SB_SLIDERPOSITION, 80);
    EXPECT_TRUE(PlatformTurnWheel(client, c.dx, c.dy, c.flags));
    PlatformRunUntilIdle();
    EXPECT_EQ(view.topLine.value(), c.top) << c.dx << "," << c.dy << " flags " << c.flags;
    EXPECT_EQ(view.hScrollPos, c.left) << c.dx << "," << c.dy << " flags " << c.flags;
  }
}

TEST_F(NavigationKeysTest, OtherKeysAndReleasesAreLeftAlone) {
  LoadText(100, 100);
  VScroll(SB_SLIDERPOSITION, 30);
  HScroll(SB_SLIDERPOSITION, 80);
  for (USHORT key : {VK_SPACE, VK_PRINTSCRN, VK_INSERT, VK_DELETE, USHORT{28}, USHORT{29}, VK_ENTER,
                     USHORT{31}, VK_F1, VK_F2, VK_ESC, USHORT{0}}) {
    EXPECT_EQ(OnNavigationKey(view, client, MPFROM2SHORT(KC_VIRTUALKEY, 0), MPFROM2SHORT(0, key)),
              FALSE)
        << key;
    EXPECT_EQ(OnNavigationKey(view, client, MPFROM2SHORT(KC_VIRTUALKEY | KC_CTRL, 0),
                              MPFROM2SHORT(0, key)),
              FALSE)
        << key;
  }
  // The same key pressed would page down to 55; its release must do nothing.
  EXPECT_EQ(OnNavigationKey(view, client, MPFROM2SHORT(KC_VIRTUALKEY | KC_KEYUP, 0),
                            MPFROM2SHORT(0, VK_PAGEDOWN)),
            FALSE);
  // Nothing puts the view back between the calls above, so one look at the end covers them
  // together.
  EXPECT_EQ(view.topLine.value(), 30);
  EXPECT_EQ(view.hScrollPos, 80);
}

// g and G, as users of less know them, go to the top and the end as Ctrl+Home
// and Ctrl+End do; with Ctrl, or released, they are not these keys.
TEST_F(NavigationKeysTest, TheLettersOfLessGoToTheTopAndTheEnd) {
  struct Case {
    char character;
    USHORT flags;
    BOOL taken;
    std::int64_t top;
  } cases[] = {
      {'G', KC_SHIFT, TRUE, 75}, {'g', 0, TRUE, 0},        {'G', KC_CTRL | KC_SHIFT, FALSE, 30},
      {'g', KC_ALT, FALSE, 30},  {'g', KC_KEYUP, FALSE, 30}, {'h', 0, FALSE, 30},
  };
  LoadText(100, 100);
  for (const Case& c : cases) {
    VScroll(SB_SLIDERPOSITION, 30);
    // A character goes in the low half of the second parameter with KC_CHAR set, where the other
    // tests pass a virtual key in the high half.
    EXPECT_EQ(OnNavigationKey(view, client, MPFROM2SHORT(KC_CHAR | c.flags, 1),
                              MPFROM2SHORT(static_cast<USHORT>(c.character), 0)),
              c.taken)
        << c.character << " " << c.flags;
    EXPECT_EQ(view.topLine.value(), c.top) << c.character << " " << c.flags;
  }
}

TEST_F(NavigationKeysTest, CtrlHomeAndCtrlEndRedrawTheStartAndTheEnd) {
  LoadText(1000, 10);
  Key(VK_END, KC_CTRL);
  RECTL update;
  // Asked before the message loop runs, because painting empties the update rectangle.
  WinQueryUpdateRect(client, &update);
  EXPECT_EQ(update.xRight - update.xLeft, 320);
  EXPECT_EQ(update.yTop - update.yBottom, 400);
  PlatformRunUntilIdle();
  // Row 24 (y 0..15) shows the last line, row 23 the one before it.
  EXPECT_EQ(PlatformQueryPixel(client, 4, 8), CellColor(999, 0));
  EXPECT_EQ(PlatformQueryPixel(client, 4, 24), CellColor(998, 0));

  Key(VK_HOME, KC_CTRL);
  PlatformRunUntilIdle();
  EXPECT_EQ(view.topLine.value(), 0);
  EXPECT_EQ(BarPos(view.hwndVScroll), 0);
  // y counts from the bottom, so 399 is the topmost pixel line, in row 0.
  EXPECT_EQ(PlatformQueryPixel(client, 4, 399), CellColor(0, 0));
}

TEST_F(NavigationKeysTest, CtrlEndCentresTheLastRowOfTheDump) {
  LoadHex(16008);  // rows 0..1000, the last one partial
  Key(VK_END, KC_CTRL);
  // Unlike text, the dump's last row goes to the middle: 25 / 2 = 12 rows stay above row 1000, so
  // the top is 988.
  EXPECT_EQ(view.topLine.value(), 1000 - 12);
}

TEST_F(NavigationKeysTest, CtrlEndReachesTheLastOfAHundredMillionLines) {
  LoadText(100000000, 10);
  Key(VK_END, KC_CTRL);
  EXPECT_EQ(view.topLine.value(), 100000000 - 25);
  // A scroll message carries the position in 16 bits, too few for these line numbers, so the bar
  // is compared with its own maximum.
  EXPECT_EQ(BarPos(view.hwndVScroll), view.vScrollMax);
  // Already at the end, so Down must not move the view.
  Key(VK_DOWN);
  EXPECT_EQ(view.topLine.value(), 100000000 - 25);
  // Up moves exactly one line, although one step of the bar spans well over a thousand lines here.
  Key(VK_UP);
  EXPECT_EQ(view.topLine.value(), 100000000 - 26);
}

}  // namespace

// Selecting on the real main window: mouse drags with the pointer where a user
// puts it, the band's pixels across scrolling and repaints, Select All, Mark mode
// and the first click on an inactive window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/commands.h"
#include "app/main_window.h"
#include "app/shell.h"
#include "app/view_state.h"
#include "document/messages.h"
#include "platform/clipboard.h"
#include "platform/graphics.h"
#include "platform/testing.h"
#include "resources/ids.h"
#include "settings/options.h"
#include "tests/app/main_window_fixture.h"
#include "view/copy_selection.h"
#include "view/display_metrics.h"
#include "view/measure_text.h"
#include "view/selection_state.h"
#include "view/track_selection.h"

namespace {

class SelectionTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    SizeAndActivate(600, 300);
    // A drag held beyond the edge scrolls on the ticks the test gives (Tick).
    PlatformHoldTimers(true);
  }
  void TearDown() override {
    PlatformHoldTimers(false);
    MainWindowTest::TearDown();
  }

  LONG H() { return displayMetrics.lineHeight; }
  LONG Cx() { return View().cxClient; }
  LONG Cy() { return View().cyClient; }
  LONG Rows() { return Cy() / H(); }
  // The x of the boundary before column on a line of plain characters.
  LONG X(const std::string& text, int column) {
    LONG x = 0;
    for (int i = 0; i < column; ++i) x += displayMetrics.widthTable[static_cast<BYTE>(text[i])];
    return x;
  }

  // The pointer a pixel inside the character after x, halfway down row (row may
  // lie outside the window).
  void PointAt(LONG row, LONG x) {
    POINTL p{x + 1, Cy() - row * H() - H() / 2};
    WinMapWindowPoints(hwndClient, HWND_DESKTOP, &p, 1);
    WinSetPointerPos(HWND_DESKTOP, p.x, p.y);
    // The headless desktop reports the move as a pointer message of its own;
    // handled now, it cannot arrive later with this place as a stale one.
    PlatformRunUntilIdle();
  }
  void Press(LONG row, LONG x) {
    PointAt(row, x);
    WinSendMsg(hwndClient, WM_BUTTON1DOWN, 0, 0);
  }
  void MoveTo(LONG row, LONG x) {
    PointAt(row, x);
    WinSendMsg(hwndClient, WM_MOUSEMOVE, 0, 0);
  }
  void Release() { WinSendMsg(hwndClient, WM_BUTTON1UP, 0, 0); }
  // A tick of the autoscroll timer, delivered as the timer would.
  void Tick() { WinSendMsg(hwndClient, WM_TIMER, AUTOSCROLL_TIMER_ID, 0); }
  bool Autoscrolling() { return PlatformTimerInterval(hwndClient, AUTOSCROLL_TIMER_ID) != 0; }
  void Drag(LONG row0, LONG x0, LONG row1, LONG x1) {
    Press(row0, x0);
    MoveTo(row1, x1);
    Release();
  }

  std::vector<COLOR> Image() {
    std::vector<COLOR> pixels;
    pixels.reserve(static_cast<std::size_t>(Cx() * Cy()));
    for (LONG y = 0; y < Cy(); ++y)
      for (LONG x = 0; x < Cx(); ++x) pixels.push_back(PlatformQueryPixel(hwndClient, x, y));
    return pixels;
  }
  // What the window shows is what a full repaint of its present state shows.
  void ExpectScreenIsRepaint(const char* when) {
    PlatformRunUntilIdle();
    std::vector<COLOR> shown = Image();
    WinInvalidateRect(hwndClient, nullptr, FALSE);
    PlatformRunUntilIdle();
    std::vector<COLOR> repainted = Image();
    int differ = 0;
    for (std::size_t i = 0; i < shown.size(); ++i) differ += shown[i] != repainted[i];
    EXPECT_EQ(differ, 0) << when;
  }
  bool Inverted(LONG x, LONG row) {
    return PlatformQueryPixel(hwndClient, x, Cy() - row * H() - 1) != Window().windowColor;
  }

  void Key(USHORT vk, USHORT flags = 0) {
    WinSendMsg(hwndClient, WM_CHAR, MPFROM2SHORT(flags | KC_VIRTUALKEY, 1), MPFROM2SHORT(0, vk));
  }
  void KeyUp(USHORT vk, USHORT flags = 0) {
    WinSendMsg(hwndClient, WM_CHAR, MPFROM2SHORT(flags | KC_VIRTUALKEY | KC_KEYUP, 1),
               MPFROM2SHORT(0, vk));
  }
  std::int64_t CursorLine() { return View().topLine.value() + (Cy() - 1 - View().cursorY) / H(); }
};

std::string Lines(int count, int width = 20) {
  std::string s;
  for (int i = 0; i < count; ++i)
    s += std::string(static_cast<std::size_t>(width), 'a' + i % 26) + "\n";
  return s;
}

TEST_F(SelectionTest, DragsGiveRangesWithTheStartFirst) {
  const std::string text = "abcdefghij";
  Open(text + "\n" + text + "\n" + text + "\n");
  struct Case {
    const char* what;
    LONG row0, col0, row1, col1;
    std::int64_t startLine, endLine;
    USHORT startColumn, endColumn;
  } cases[] = {
      {"forward on one line", 0, 2, 0, 7, 0, 0, 2, 7},
      {"backward on one line", 1, 7, 1, 2, 1, 1, 2, 7},
      {"down over lines", 0, 3, 2, 5, 0, 2, 3, 5},
      {"up over lines", 2, 5, 0, 3, 0, 2, 3, 5},
      {"beyond the end of a line", 0, 0, 1, 40, 0, 1, 0, 10},
  };
  for (const Case& c : cases) {
    Drag(c.row0, X(text, c.col0), c.row1, c.col1 > 10 ? Cx() - 5 : X(text, c.col1));
    EXPECT_EQ(View().selection.shown, 1) << c.what;
    EXPECT_EQ(View().selection.tracking, 0) << c.what;
    EXPECT_EQ(View().selection.range.startLine.value(), c.startLine) << c.what;
    EXPECT_EQ(View().selection.range.endLine.value(), c.endLine) << c.what;
    EXPECT_EQ(View().selection.range.startColumn.value(), c.startColumn) << c.what;
    EXPECT_EQ(View().selection.range.endColumn.value(), c.endColumn) << c.what;
    ExpectScreenIsRepaint(c.what);
  }
  // The band covers exactly the selected characters: from column 3 of line 0.
  Drag(0, X(text, 3), 2, X(text, 5));
  EXPECT_FALSE(Inverted(X(text, 3) - 1, 0));
  EXPECT_TRUE(Inverted(X(text, 3), 0));
  EXPECT_TRUE(Inverted(Cx() - 1, 0));
}

TEST_F(SelectionTest, AClickWithoutMovementRemovesTheBandAndSelectsNothing) {
  Open(Lines(5));
  std::vector<COLOR> plain = Image();
  Drag(0, 0, 2, 40);
  ASSERT_EQ(View().selection.shown, 1);
  Drag(1, 30, 1, 30);
  EXPECT_EQ(View().selection.shown, 0);
  EXPECT_EQ(View().selection.tracking, 0);
  EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), nullptr);
  EXPECT_EQ(Image(), plain);
}

TEST_F(SelectionTest, TheBandSurvivesScrollingAndRepaintsAndLeavesNoTrace) {
  Open(Lines(100));
  std::vector<COLOR> plain = Image();
  Drag(1, 30, 4, 60);
  ExpectScreenIsRepaint("after the drag");
  WinSendMsg(hwndClient, WM_VSCROLL, 0, MPFROM2SHORT(0, SB_LINEDOWN));
  ExpectScreenIsRepaint("after a scroll by one line");
  RECTL part{10, Cy() / 3, Cx() / 2, Cy() - H()};
  WinInvalidateRect(hwndClient, &part, FALSE);
  ExpectScreenIsRepaint("after a partial repaint");
  WinSendMsg(hwndClient, WM_VSCROLL, 0, MPFROM2SHORT(0, SB_LINEUP));
  PlatformRunUntilIdle();
  WinSendMsg(hwndClient, UM_CLEARSELECTION, 0, 0);
  PlatformRunUntilIdle();
  EXPECT_EQ(Image(), plain);
}

TEST_F(SelectionTest, DraggingBeyondTheEdgesScrollsWithTheAnchorPinned) {
  Open(Lines(200));
  LONG last = Rows() - 1;
  // Below the window: two rows beyond the last whole row scroll two lines.
  Press(2, X("aaaa", 4));
  MoveTo(last + 2, 0);
  EXPECT_EQ(View().topLine.value(), 2);
  EXPECT_EQ(View().selection.lastAt.line.value(), last + 2);
  ExpectScreenIsRepaint("scrolled down by a drag");
  // Further down until the anchor has left at the top: pinned to the top edge.
  // Beyond the edge the timer scrolls, three lines a tick three rows out.
  MoveTo(last + 3, 0);
  EXPECT_EQ(View().topLine.value(), 2);
  Tick();
  EXPECT_EQ(View().topLine.value(), 5);
  EXPECT_EQ(View().selection.anchorPoint.x, 0);
  EXPECT_EQ(View().selection.anchorPoint.y, Cy());
  ExpectScreenIsRepaint("anchor above the window");
  EXPECT_TRUE(Inverted(0, 0));
  Release();
  EXPECT_EQ(View().selection.range.startLine.value(), 2);
  EXPECT_EQ(View().selection.range.startColumn.value(), 4);
  EXPECT_EQ(View().selection.range.endLine.value(), last + 5);

  // Above the window: the view scrolls back up, and the anchor, now below the
  // window, stands at the end of its bottom edge.
  SetTopLine(View(), ViewRow{100}, Placement::TOP);
  WinInvalidateRect(hwndClient, nullptr, FALSE);
  PlatformRunUntilIdle();
  Press(1, 0);
  MoveTo(-3, 0);
  EXPECT_EQ(View().topLine.value(), 97);
  EXPECT_EQ(View().selection.lastAt.line.value(), 97);
  ExpectScreenIsRepaint("scrolled up by a drag");
  MoveTo(-Rows(), 0);
  Tick();
  EXPECT_EQ(View().selection.anchorPoint.x, Cx());
  EXPECT_LT(View().selection.anchorPoint.y, Cy() % H());
  ExpectScreenIsRepaint("anchor below the window");
  Release();
  EXPECT_EQ(View().selection.range.endLine.value(), 101);
  EXPECT_EQ(View().selection.range.startLine.value(), View().topLine.value());
  // At the top of the document the view cannot go further; the band still
  // follows the pointer to line 0.
  Press(3, 0);
  MoveTo(-50, 0);
  for (int i = 0; i < 100 && View().topLine.value() > 0; ++i) Tick();
  Tick();
  EXPECT_EQ(View().topLine.value(), 0);
  Release();
  EXPECT_EQ(View().selection.range.startLine.value(), 0);
  ExpectScreenIsRepaint("at the top of the document");
}

// X11 sends no motion while the pointer rests: a drag held beyond the edge keeps
// scrolling on the timer, faster the further out, and stops when the pointer
// comes back or the button goes up.
TEST_F(SelectionTest, ADragHeldBeyondTheEdgeKeepsScrollingOnTheTimer) {
  Open(Lines(500));
  LONG last = Rows() - 1;
  Press(2, 0);
  EXPECT_FALSE(Autoscrolling());
  MoveTo(last + 1, 0);
  EXPECT_EQ(View().topLine.value(), 1);
  EXPECT_EQ(PlatformTimerInterval(hwndClient, AUTOSCROLL_TIMER_ID), AUTOSCROLL_TICK_MS);
  for (int i = 0; i < 3; ++i) Tick();
  EXPECT_EQ(View().topLine.value(), 4);
  EXPECT_EQ(View().selection.lastAt.line.value(), 4 + last);
  // Further out: moving there does not scroll by itself, each tick does, faster.
  MoveTo(last + 4, 0);
  EXPECT_EQ(View().topLine.value(), 4);
  Tick();
  EXPECT_EQ(View().topLine.value(), 8);
  // However far out, a tick scrolls a window's worth at most.
  MoveTo(last + 10 * Rows(), 0);
  Tick();
  EXPECT_EQ(View().topLine.value(), 8 + Rows());
  ExpectScreenIsRepaint("scrolled by the timer");
  // The real timer goes on without a motion.
  std::int64_t before = View().topLine.value();
  PlatformHoldTimers(false);
  EXPECT_TRUE(PlatformRunUntil([&] { return View().topLine.value() >= before + 2 * Rows(); }));
  PlatformHoldTimers(true);
  // Back inside: the timer stops, and a tick still queued changes nothing.
  MoveTo(last - 1, 0);
  EXPECT_FALSE(Autoscrolling());
  std::int64_t top = View().topLine.value();
  Tick();
  EXPECT_EQ(View().topLine.value(), top);
  // Above the window it scrolls up the same way.
  MoveTo(-2, 0);
  EXPECT_EQ(View().topLine.value(), top - 2);
  Tick();
  EXPECT_EQ(View().topLine.value(), top - 4);
  Release();
  EXPECT_FALSE(Autoscrolling());
  EXPECT_EQ(View().selection.range.startLine.value(), 2);
  EXPECT_EQ(View().selection.range.endLine.value(), top - 4);
  ExpectScreenIsRepaint("after the drag");
}

TEST_F(SelectionTest, AnEndBillionsOfLinesAwayIsPinnedWithoutOverflow) {
  Open(Lines(10));
  View().topLine = ViewRow{3'000'000'000};
  WinInvalidateRect(hwndClient, nullptr, FALSE);
  PlatformRunUntilIdle();
  std::vector<COLOR> plain = Image();
  // From a line far above the window to column 3 of the window's third row.
  View().selection.endAt = TextPosition{ViewRow{7}, Column{0}, 0};
  View().selection.anchorAt = TextPosition{ViewRow{3'000'000'002}, Column{3}, 30};
  View().selection.shown = 1;
  WinInvalidateRect(hwndClient, nullptr, FALSE);
  PlatformRunUntilIdle();
  EXPECT_TRUE(Inverted(0, 0));
  EXPECT_TRUE(Inverted(Cx() - 1, 1));
  EXPECT_TRUE(Inverted(29, 2));
  EXPECT_FALSE(Inverted(30, 2));
  EXPECT_FALSE(Inverted(0, 3));
  WinSendMsg(hwndClient, UM_CLEARSELECTION, 0, 0);
  EXPECT_EQ(Image(), plain);
  View().topLine = ViewRow{0};
}

TEST_F(SelectionTest, HexSelectionsAreRowsAndCharacterBlockColumns) {
  Open(std::string(16 * 6, 'x'));
  DoCommand(Window(), hwndClient, IDM_HEXDISPLAY);
  PlatformRunUntilIdle();
  LONG d = CharWidth(displayMetrics.widthTable, 'D');
  LONG blank = displayMetrics.averageCharWidth;
  LONG colon = CharWidth(displayMetrics.widthTable, ':');
  // Columns 0..43 in the width of D but for the colon and the three blanks; the
  // block follows.
  LONG block = 40 * d + colon + 3 * blank;
  LONG x = CharWidth(displayMetrics.widthTable, 'x');
  Drag(1, block + 2 * x, 3, block + 15 * x);
  EXPECT_EQ(View().selection.range.startLine.value(), 1);
  EXPECT_EQ(View().selection.range.endLine.value(), 3);
  EXPECT_EQ(View().selection.range.startColumn.value(), 46);
  EXPECT_EQ(View().selection.range.endColumn.value(), 59);
  // The digits: the second digit of byte 0 is column 11.
  LONG digits = 8 * d + colon + blank;
  Drag(0, digits + d, 0, digits + 4 * d);
  EXPECT_EQ(View().selection.range.startColumn.value(), 11);
  EXPECT_EQ(View().selection.range.endColumn.value(), 14);
  ExpectScreenIsRepaint("hex");
}

TEST_F(SelectionTest, SelectAllCoversTheDocumentAndGivesWayToANewSelection) {
  Open("one\ntwo\nthree!\n");
  std::vector<COLOR> plain = Image();
  Drag(0, 0, 1, 20);
  DoCommand(Window(), hwndClient, IDM_SELECTALL);
  EXPECT_EQ(View().selection.shown, 0);
  EXPECT_NE(View().selection.selectAll, 0);
  SelectionRange all = SelectedRange(View());
  EXPECT_EQ(all.startLine.value(), 0);
  EXPECT_EQ(all.endLine.value(), 2);
  EXPECT_EQ(all.endColumn.value(), 6);
  for (LONG y : {LONG{0}, Cy() / 2, Cy() - 1})
    EXPECT_NE(PlatformQueryPixel(hwndClient, 3, y), Window().windowColor);
  ExpectScreenIsRepaint("select all");
  // A new selection switches Select All off first.
  Drag(0, 0, 0, 20);
  EXPECT_EQ(View().selection.selectAll, 0);
  EXPECT_EQ(View().selection.shown, 1);
  WinSendMsg(hwndClient, UM_CLEARSELECTION, 0, 0);
  PlatformRunUntilIdle();
  EXPECT_EQ(Image(), plain);
  DoCommand(Window(), hwndClient, IDM_SELECTALL);
  DoCommand(Window(), hwndClient, IDM_SELECTALL);
  EXPECT_EQ(View().selection.selectAll, 0);
  EXPECT_EQ(Image(), plain);
}

TEST_F(SelectionTest, TheFirstClickOnAnInactiveWindowOnlyActivatesIt) {
  Open(Lines(3));
  Window().windowActive = 0;
  Press(0, 0);
  EXPECT_EQ(Window().windowActive, 1);
  EXPECT_EQ(View().selection.tracking, 0);
  Release();
  Press(0, 0);
  EXPECT_EQ(View().selection.tracking, 1);
  EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), hwndClient);
  Release();
  EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), nullptr);
}

TEST_F(SelectionTest, MarkCursorStepsAlongCharacterBoundaries) {
  const std::string line = "iWi";
  Open(line + "\n");
  LONG end = X(line, 3);
  struct Case {
    LONG x;
    int direction;
    LONG step;
  } cases[] = {
      {0, 1, X(line, 1)},                        // over the i
      {X(line, 1), 1, X(line, 2) - X(line, 1)},  // over the W
      {X(line, 2), 0, X(line, 2) - X(line, 1)},  // back over the W, not an i's width
      {0, 0, 0},                                 // nothing left of the start
      {end, 1, 0},                               // the end does not move right
      {end, 0, end - X(line, 2)},                // left from the end: the last character
      {end + 30, 1, -30},                        // beyond the end: back to it either way
      {end + 30, 0, 30},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MarkCursorStep(View(), hwndClient, ViewRow{0}, c.x, c.direction), c.step)
        << "x " << c.x << " direction " << c.direction;
  // In hex display the steps follow the row as drawn: digits in the width of D,
  // the colon in its own, a blank as an average character.
  DoCommand(Window(), hwndClient, IDM_HEXDISPLAY);
  LONG d = CharWidth(displayMetrics.widthTable, 'D');
  LONG colon = CharWidth(displayMetrics.widthTable, ':');
  EXPECT_EQ(MarkCursorStep(View(), hwndClient, ViewRow{0}, 0, 1), d);
  EXPECT_EQ(MarkCursorStep(View(), hwndClient, ViewRow{0}, 4 * d, 1), colon);
  EXPECT_EQ(MarkCursorStep(View(), hwndClient, ViewRow{0}, 8 * d + colon, 1),
            displayMetrics.averageCharWidth);
}

TEST_F(SelectionTest, MarkModeMovesTheCursorAndSelectsWithShift) {
  Open("abcdefgh\nab\nabcdefghijk\nabcdefgh\n");
  DoCommand(Window(), hwndClient, IDM_MARK);
  ASSERT_NE(View().selection.markMode, 0);
  EXPECT_EQ(View().cursorY, Cy() - H());
  for (int i = 0; i < 6; ++i) Key(VK_RIGHT);
  EXPECT_EQ(View().cursorX, X("abcdefgh", 6));
  // Down onto the shorter line: pulled back to its end, and no further right.
  Key(VK_DOWN);
  EXPECT_EQ(CursorLine(), 1);
  EXPECT_EQ(View().cursorX, X("ab", 2));
  Key(VK_RIGHT);
  EXPECT_EQ(View().cursorX, X("ab", 2));
  Key(VK_DOWN);
  Key(VK_DOWN);
  Key(VK_DOWN);
  EXPECT_EQ(CursorLine(), 3);  // not beyond the last line
  Key(VK_UP);
  Key(VK_UP);
  Key(VK_UP);
  Key(VK_LEFT);
  Key(VK_LEFT);
  EXPECT_EQ(CursorLine(), 0);
  EXPECT_EQ(View().cursorX, 0);
  // Shift down, Down twice with Shift, Shift up: lines 0 and 1, ending at the
  // start of line 2. Mark mode ends with the View().selection.
  Key(VK_SHIFT, KC_SHIFT);
  EXPECT_EQ(View().selection.tracking, 1);
  Key(VK_SHIFT, KC_SHIFT);  // held: the selection does not start again
  Key(VK_DOWN, KC_SHIFT);
  KeyUp(VK_DOWN, KC_SHIFT);
  Key(VK_DOWN, KC_SHIFT);
  EXPECT_EQ(View().selection.tracking, 1);
  KeyUp(VK_SHIFT, KC_SHIFT);
  EXPECT_EQ(View().selection.tracking, 0);
  EXPECT_EQ(View().selection.shown, 1);
  EXPECT_EQ(View().selection.markMode, 0);
  EXPECT_EQ(View().selection.range.startLine.value(), 0);
  EXPECT_EQ(View().selection.range.startColumn.value(), 0);
  EXPECT_EQ(View().selection.range.endLine.value(), 2);
  EXPECT_EQ(View().selection.range.endColumn.value(), 0);
  ExpectScreenIsRepaint("a Mark-mode selection");
  DoCommand(Window(), hwndClient, IDM_COPY);
  EXPECT_EQ(PlatformDesktopClipboardText(), "abcdefgh\nab\n");
}

TEST_F(SelectionTest, MarkModeKeepsTheCursorInTheWindowAndLeavesPageKeysToTheView) {
  Open(Lines(100));
  DoCommand(Window(), hwndClient, IDM_MARK);
  for (LONG i = 0; i < Rows() + 2; ++i) Key(VK_DOWN);
  EXPECT_EQ(View().topLine.value(), 3);
  EXPECT_EQ(View().cursorY, Cy() - Rows() * H());
  EXPECT_EQ(CursorLine(), Rows() + 2);
  ExpectScreenIsRepaint("scrolled by the Mark cursor");
  Key(VK_PAGEDOWN);
  EXPECT_EQ(View().topLine.value(), 3 + Rows());
  // A Shift selection that runs past the top scrolls the view back.
  Key(VK_SHIFT, KC_SHIFT);
  for (LONG i = 0; i < Rows() + 1; ++i) Key(VK_UP, KC_SHIFT);
  EXPECT_EQ(View().topLine.value(), 2 + Rows() - 1);
  ExpectScreenIsRepaint("a Shift selection past the top");
  KeyUp(VK_SHIFT);
  EXPECT_EQ(View().selection.range.startLine.value(), 2 + Rows() - 1);
  EXPECT_EQ(View().selection.range.endLine.value(), 3 + 2 * Rows() - 1);
}

TEST_F(SelectionTest, ClosingTheDocumentEndsSelectionAndMarkMode) {
  Open(Lines(10));
  DoCommand(Window(), hwndClient, IDM_MARK);
  Key(VK_SHIFT, KC_SHIFT);
  Key(VK_DOWN, KC_SHIFT);
  ASSERT_EQ(View().selection.tracking, 1);
  DoCommand(Window(), hwndClient, IDM_CLEAR);
  EXPECT_EQ(View().selection.tracking, 0);
  EXPECT_EQ(View().selection.markMode, 0);
  EXPECT_EQ(View().selection.shown, 0);
  EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), nullptr);
  CURSORINFO info;
  EXPECT_FALSE(WinQueryCursorInfo(HWND_DESKTOP, &info));
}

}  // namespace

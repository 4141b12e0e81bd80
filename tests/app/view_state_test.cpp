// Scroll ranges, the moves of the view for scroll-bar commands, the repaint of
// the uncovered band only, ranges that shrink, and very long documents.
#include "app/view_state.h"

#include <gtest/gtest.h>

#include "document/file_buffer.h"
#include "platform/graphics.h"
#include "platform/testing.h"
#include "tests/app/view_window.h"

namespace {

using ViewStateTest = ViewWindowTest;

// Loads text or hex dumps of a chosen size into a test view, sends it scroll commands and compares
// the view's own position with what the scroll bars show. Vertical positions count rows and are
// divided by vScrollScale to fit a 16-bit bar; horizontal ones count pixels. Painting is checked
// through the update rectangle, which has to be read before the queue runs, and then by comparing
// the screen with a full repaint. Expected numbers follow from the client size, so a test that
// calls SizeClient has its own row count and limits.
bool SameRect(const RECTL& a, const RECTL& b) {
  return a.xLeft == b.xLeft && a.yBottom == b.yBottom && a.xRight == b.xRight && a.yTop == b.yTop;
}

// The fields come in the order of a RECTL initialiser, so a failure message can be held against
// the bands in the tables.
std::string Text(const RECTL& r) {
  return "{" + std::to_string(r.xLeft) + "," + std::to_string(r.yBottom) + "," +
         std::to_string(r.xRight) + "," + std::to_string(r.yTop) + "}";
}

// The client is 320 x 400 pixels: 25 rows of 16, 40 columns of 8.
TEST_F(ViewStateTest, VerticalRangeScalesLongDocumentsToSixteenBits) {
  // The maximum is (lines - 25) / scale, rounded down. 32,766 lines still fit unscaled: 32,766 -
  // 25 = 32,741. One line more needs scale 2: 32,742 / 2 = 16,371. For 100,000 lines, 99,975 / 4
  // gives 24,993 and leaves 3 lines over, which the thumb's maximum has to cover.
  struct Case {
    std::int64_t lines;
    std::int64_t scale;
    SHORT vScrollMax;
  } cases[] = {
      {10, 1, 0},        {100, 1, 75},       {32766, 1, 32741},
      {32767, 2, 16371}, {100000, 4, 24993}, {100000000, 3052, 32765},
  };
  for (const Case& c : cases) {
    LoadText(c.lines, 10);
    EXPECT_EQ(view.lineCount.value(), c.lines);
    EXPECT_EQ(view.vScrollScale, c.scale) << c.lines;
    EXPECT_EQ(view.vScrollMax, c.vScrollMax) << c.lines;
    EXPECT_EQ(BarMax(view.hwndVScroll), c.vScrollMax) << c.lines;
    EXPECT_EQ(BarPos(view.hwndVScroll), 0) << c.lines;
    // The bar is enabled just when there is somewhere to scroll to.
    EXPECT_EQ(WinIsWindowEnabled(view.hwndVScroll), c.vScrollMax > 0) << c.lines;
  }
}

TEST_F(ViewStateTest, LinePageAndSliderCommandsStopAtBothEnds) {
  // With 100 lines and 25 rows the last top line is 75, so a page down from 70 stops there and not
  // at 95. A slider position of 99 is held to the same limit.
  struct Case {
    std::int64_t start;
    USHORT command;
    SHORT position;
    std::int64_t top;
  } cases[] = {
      {0, SB_PAGEDOWN, 0, 25},
      {70, SB_PAGEDOWN, 0, 75},
      {75, SB_PAGEDOWN, 0, 75},
      {75, SB_LINEDOWN, 0, 75},
      {30, SB_LINEDOWN, 0, 31},
      {30, SB_LINEUP, 0, 29},
      {0, SB_LINEUP, 0, 0},
      {10, SB_PAGEUP, 0, 0},
      {60, SB_PAGEUP, 0, 35},
      {30, SB_SLIDERPOSITION, 60, 60},
      {30, SB_SLIDERPOSITION, 99, 75},
      {30, SB_ENDSCROLL, 0, 30},
  };
  LoadText(100, 10);
  for (const Case& c : cases) {
    // Each case sets its own start, so none depends on where the one before it ended.
    SetTopLine(view, ViewRow{c.start}, Placement::TOP);
    VScroll(c.command, c.position);
    EXPECT_EQ(view.topLine.value(), c.top) << "from " << c.start << " command " << c.command;
    // The scale is 1 here, so the top line, the stored position and the bar all hold the same
    // number.
    EXPECT_EQ(view.vScrollPos, c.top) << "from " << c.start << " command " << c.command;
    EXPECT_EQ(BarPos(view.hwndVScroll), c.top) << "from " << c.start << " command " << c.command;
  }
}

TEST_F(ViewStateTest, ShortDocumentDisablesTheBarAndDoesNotMove) {
  LoadText(10, 10);
  EXPECT_FALSE(WinIsWindowEnabled(view.hwndVScroll));
  for (USHORT command : {SB_LINEDOWN, SB_PAGEDOWN, SB_SLIDERPOSITION}) {
    VScroll(command, 5);
    EXPECT_EQ(view.topLine.value(), 0) << command;
  }
}

TEST_F(ViewStateTest, WindowLowerThanOneLinePagesByOneLine) {
  // A client 10 pixels high holds no whole 16-pixel row. The range is then 100 - 0 = 100, and a
  // page has to count as one line, or paging would not move at all.
  SizeClient(320, 10);
  LoadText(100, 10);
  EXPECT_EQ(view.vScrollMax, 100);
  VScroll(SB_PAGEDOWN);
  VScroll(SB_PAGEDOWN);
  EXPECT_EQ(view.topLine.value(), 2);
  VScroll(SB_PAGEUP);
  EXPECT_EQ(view.topLine.value(), 1);
}

TEST_F(ViewStateTest, DraggedThumbMovesTheViewAndLandsWhereTheViewIs) {
  LoadText(100, 10);
  VScroll(SB_SLIDERTRACK, 30);
  EXPECT_EQ(view.topLine.value(), 30);
  VScroll(SB_SLIDERTRACK, 50);
  EXPECT_EQ(view.topLine.value(), 50);
  // While tracking, the view follows the thumb but the bar's position is left alone; it is set
  // when SB_SLIDERPOSITION ends the drag.
  EXPECT_EQ(BarPos(view.hwndVScroll), 0) << "the bar keeps the dragged thumb to itself";
  VScroll(SB_SLIDERPOSITION, 50);
  VScroll(SB_ENDSCROLL, 50);
  EXPECT_EQ(view.topLine.value(), 50);
  EXPECT_EQ(BarPos(view.hwndVScroll), 50);
}

TEST_F(ViewStateTest, ScaledThumbShowsItsUnitsFirstLineAndTheEndAtItsMaximum) {
  LoadText(100000, 10);
  VScroll(SB_SLIDERTRACK, 1000);
  EXPECT_EQ(view.topLine.value(), 4000);
  VScroll(SB_SLIDERPOSITION, 1000);
  VScroll(SB_LINEDOWN);
  VScroll(SB_LINEDOWN);
  EXPECT_EQ(view.topLine.value(), 4002);
  EXPECT_EQ(view.vScrollPos, 1000);
  // Letting go of the thumb where it stands does not snap the view back.
  VScroll(SB_SLIDERPOSITION, 1000);
  EXPECT_EQ(view.topLine.value(), 4002);
  // 100,000 - 25 is not a whole number of units: the last unit still shows the end.
  VScroll(SB_SLIDERTRACK, 24993);
  VScroll(SB_SLIDERPOSITION, 24993);
  // 24,993 * 4 is 99,972, three lines short of the end; at its maximum the thumb leads to the last
  // top line, 99,975, instead.
  EXPECT_EQ(view.topLine.value(), 100000 - 25);
  EXPECT_EQ(BarPos(view.hwndVScroll), 24993);
  VScroll(SB_PAGEDOWN);
  EXPECT_EQ(view.topLine.value(), 100000 - 25);
}

TEST_F(ViewStateTest, WideLineEnablesHorizontalScrolling) {
  LoadText(100, 100);  // 800 pixels in a 320-pixel window
  EXPECT_EQ(view.docWidth, 800);
  EXPECT_EQ(view.hScrollMax, 480);
  EXPECT_TRUE(WinIsWindowEnabled(view.hwndHScroll));
  EXPECT_EQ(BarMax(view.hwndHScroll), 480);
  // The steps run on from one another, so their order matters. A line is 8 pixels and a page is
  // the window's 320: 8 + 320 = 328, then 648 is cut to the limit of 480, and a page left from
  // there gives 160.
  struct Step {
    USHORT command;
    SHORT position;
    SHORT left;
  } steps[] = {
      {SB_LINERIGHT, 0, 8},          {SB_PAGERIGHT, 0, 328}, {SB_PAGERIGHT, 0, 480},
      {SB_LINERIGHT, 0, 480},        {HSCROLL_HOME, 0, 0},   {SB_LINELEFT, 0, 0},
      {HSCROLL_END, 0, 480},         {SB_PAGELEFT, 0, 160},  {SB_SLIDERPOSITION, 100, 100},
      {SB_SLIDERPOSITION, 900, 480},
  };
  for (const Step& s : steps) {
    HScroll(s.command, s.position);
    EXPECT_EQ(view.hScrollPos, s.left) << "command " << s.command;
    EXPECT_EQ(BarPos(view.hwndHScroll), s.left) << "command " << s.command;
  }
  EXPECT_EQ(view.topLine.value(), 0);

  // 30 columns are 240 pixels and fit into 320, so the range falls to 0 and a scroll command has
  // no effect.
  LoadText(100, 30);
  EXPECT_EQ(view.hScrollMax, 0);
  EXPECT_FALSE(WinIsWindowEnabled(view.hwndHScroll));
  HScroll(SB_LINERIGHT);
  EXPECT_EQ(view.hScrollPos, 0);
}

TEST_F(ViewStateTest, HexDumpCountsRowsFromTheFileSize) {
  struct Case {
    std::int64_t size;
    // The small sizes give one row for each 16 bytes begun, plus one: 40 bytes make 3 + 1 = 4. The
    // count is not that division alone, though: 1,600,000 bytes need three rows more than it
    // yields.
    std::int64_t rows;
  } cases[] = {{0, 1}, {32, 3}, {40, 4}, {1600000, 100004}};
  for (const Case& c : cases) {
    LoadHex(c.size);
    EXPECT_EQ(view.lineCount.value(), c.rows) << c.size;
    EXPECT_EQ(view.docWidth, 60 * TEST_CHAR_WIDTH) << c.size;
    EXPECT_EQ(view.hScrollMax, 60 * TEST_CHAR_WIDTH - 320) << c.size;
    EXPECT_EQ(view.docSize, c.size);
  }
}

// A one-line or one-step move shifts the pixels and repaints only the band it
// uncovers; what is left on the screen is what a full repaint draws.
TEST_F(ViewStateTest, ScrollingRepaintsOnlyTheUncoveredBand) {
  // The cases share one view and build on each other: the line up needs the lines down before it,
  // and the step left needs the step right. y runs upward, so a line down uncovers the bottom 16
  // pixels and a line up the top 16, from 384 to 400. A page moves all 25 rows and leaves no
  // pixels to keep.
  struct Case {
    bool vertical;
    USHORT command;
    RECTL band;
  } cases[] = {
      {true, SB_LINEDOWN, {0, 0, 320, 16}},  {true, SB_LINEDOWN, {0, 0, 320, 16}},
      {true, SB_LINEUP, {0, 384, 320, 400}}, {false, SB_LINERIGHT, {312, 0, 320, 400}},
      {false, SB_LINELEFT, {0, 0, 8, 400}},  {true, SB_PAGEDOWN, {0, 0, 320, 400}},
  };
  LoadText(100, 100);
  for (const Case& c : cases) {
    if (c.vertical)
      VScroll(c.command);
    else
      HScroll(c.command);
    RECTL update;
    // Read before the queue runs, because painting empties the update rectangle.
    WinQueryUpdateRect(client, &update);
    EXPECT_TRUE(SameRect(update, c.band))
        << "command " << c.command << " invalidated " << Text(update);
    int paints = paintCount;
    PlatformRunUntilIdle();
    // One command brings exactly one paint, confined to the band just checked.
    EXPECT_EQ(paintCount, paints + 1);
    EXPECT_TRUE(SameRect(lastPaintRect, c.band))
        << "command " << c.command << " painted " << Text(lastPaintRect);
    ExpectSameAsFullRepaint();
  }
}

TEST_F(ViewStateTest, ShrunkenRangesBringTheViewBackWithTheThumb) {
  LoadText(100, 100);
  VScroll(SB_SLIDERPOSITION, 75);
  HScroll(HSCROLL_END);
  ASSERT_EQ(view.topLine.value(), 75);
  ASSERT_EQ(view.hScrollPos, 480);

  // Both limits shrink below the current position: 100 - 35 = 65 rows and 800 - 640 = 160 pixels.
  // The view and both thumbs have to come back together.
  SizeClient(640, 560);  // 35 rows: the end is now at line 65; 160 pixels to the right
  EXPECT_EQ(view.vScrollMax, 65);
  EXPECT_EQ(view.topLine.value(), 65);
  EXPECT_EQ(BarPos(view.hwndVScroll), 65);
  EXPECT_EQ(view.hScrollPos, 160);
  EXPECT_EQ(BarPos(view.hwndHScroll), 160);
  ExpectSameAsFullRepaint();
  VScroll(SB_LINEUP);
  EXPECT_EQ(view.topLine.value(), 64);

  // The exact count of a finished read may be below the first estimate; the view
  // moves, so the window is repainted even without a redraw request.
  PlatformRunUntilIdle();
  UpdateScrollBars(view, LineCount{50}, FALSE, FALSE);
  // 50 lines less 35 rows leave 15 as the last top line, so the view comes up from 64.
  EXPECT_EQ(view.topLine.value(), 15);
  EXPECT_EQ(BarPos(view.hwndVScroll), 15);
  RECTL update;
  WinQueryUpdateRect(client, &update);
  // Pending paints were done before the call, so this whole-window rectangle comes from
  // UpdateScrollBars alone.
  EXPECT_TRUE(SameRect(update, RECTL{0, 0, 640, 560})) << Text(update);
}

TEST_F(ViewStateTest, ResetEmptiesTheViewAndDisablesBothBars) {
  LoadText(1000, 100);
  VScroll(SB_PAGEDOWN);
  HScroll(SB_PAGERIGHT);
  UpdateScrollBars(view, LineCount{0}, TRUE, TRUE);
  EXPECT_EQ(view.topLine.value(), 0);
  EXPECT_EQ(view.hScrollPos, 0);
  EXPECT_EQ(view.lineCount.value(), 0);
  EXPECT_EQ(view.docWidth, 0);
  EXPECT_FALSE(WinIsWindowEnabled(view.hwndVScroll));
  EXPECT_FALSE(WinIsWindowEnabled(view.hwndHScroll));
  EXPECT_EQ(BarPos(view.hwndVScroll), 0);
}

TEST_F(ViewStateTest, EveryLineOfAHundredMillionIsReachable) {
  constexpr std::int64_t LINES = 100000000;
  constexpr std::int64_t LAST_TOP = LINES - 25;
  LoadText(LINES, 10);
  // Read from the view once, so that the lines below are picked around the true unit limits;
  // 99,999,975 / 3,052 makes thumbMax 32,765.
  const std::int64_t scale = view.vScrollScale;
  const SHORT thumbMax = view.vScrollMax;
  ASSERT_EQ(scale, 3052);

  // Thumb and Page Down together: the thumb to the line's unit, then pages.
  for (std::int64_t line : {std::int64_t{0}, std::int64_t{1234567}, thumbMax * scale - 1,
                            thumbMax * scale + 600, LAST_TOP - 1, LINES - 1}) {
    SHORT unit = static_cast<SHORT>(std::min<std::int64_t>(line / scale, thumbMax - 1));
    SetTopLine(view, ViewRow{0}, Placement::TOP);
    VScroll(SB_SLIDERTRACK, unit);
    VScroll(SB_SLIDERPOSITION, unit);
    ASSERT_EQ(view.topLine.value(), unit * scale);
    int pages = 0;
    while (view.topLine.value() + 25 <= line && pages++ < 200) VScroll(SB_PAGEDOWN);
    EXPECT_LE(view.topLine.value(), line) << line;
    EXPECT_GT(view.topLine.value() + 25, line) << line;
    // The bar shows the unit the top line is in, so it can stand at its maximum before the end is
    // reached, as it does 600 lines into the final unit.
    EXPECT_EQ(BarPos(view.hwndVScroll), view.topLine.value() / scale) << line;
  }
  // Paging on from there stops with the last line in the bottom row.
  VScroll(SB_PAGEDOWN);
  EXPECT_EQ(view.topLine.value(), LAST_TOP);

  // The thumb at its maximum shows the end, though it is not a whole unit away.
  VScroll(SB_SLIDERPOSITION, 0);
  VScroll(SB_SLIDERTRACK, thumbMax);
  EXPECT_EQ(view.topLine.value(), LAST_TOP);
  VScroll(SB_SLIDERPOSITION, thumbMax);
  EXPECT_EQ(BarPos(view.hwndVScroll), thumbMax);
  ExpectSameAsFullRepaint();
}

}  // namespace

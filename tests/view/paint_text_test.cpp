// What the main window shows, read from its backing image: text lines with their
// advances and tabs, hex rows with their colours, the search hit and Select All.
#include "view/paint_text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/shell.h"
#include "app/view_state.h"
#include "document/document_loader.h"
#include "document/file_buffer.h"
#include "document/search.h"
#include "document/search_hit.h"
#include "platform/graphics.h"
#include "platform/resources.h"
#include "platform/testing.h"
#include "resources/ids.h"
#include "resources/resources.h"
#include "settings/options.h"
#include "tests/app/main_window_fixture.h"
#include "view/display_metrics.h"
#include "view/selection_state.h"

namespace {

class PaintTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    WinSetWindowPos(hwndFrame, nullptr, 0, 0, 700, 400, SWP_SIZE | SWP_MOVE);
    PlatformRunUntilIdle();
  }
  void Open(const std::string& bytes) {
    MainWindowTest::Open(bytes);
    Repaint();
  }
  void Repaint(const RECTL* rect = nullptr) {
    WinInvalidateRect(hwndClient, rect, FALSE);
    PlatformRunUntilIdle();
  }

  LONG Width() { return View().cxClient; }
  LONG Height() { return View().cyClient; }
  LONG H() { return displayMetrics.lineHeight; }
  LONG W(char c) { return displayMetrics.widthTable[static_cast<unsigned char>(c)]; }
  // The pixels of text row k from x on, from its top to its bottom.
  std::vector<COLOR> Row(int k, LONG from = 0) {
    std::vector<COLOR> pixels;
    for (LONG y = Height() - k * H() - 1; y >= Height() - (k + 1) * H(); --y)
      for (LONG x = from; x < Width(); ++x) pixels.push_back(PlatformQueryPixel(hwndClient, x, y));
    return pixels;
  }
  // Whether any pixel of row k between x0 and x1 differs from colour.
  bool Inked(int k, LONG x0, LONG x1, COLOR background) {
    for (LONG y = Height() - k * H() - 1; y >= Height() - (k + 1) * H(); --y)
      for (LONG x = std::max<LONG>(x0, 0); x < std::min(x1, Width()); ++x)
        if (PlatformQueryPixel(hwndClient, x, y) != background) return true;
    return false;
  }
  // The colour at x on the top line of row k's cell, above the letters.
  COLOR Background(int k, LONG x) {
    return PlatformQueryPixel(hwndClient, x, Height() - k * H() - 1);
  }
};

TEST_F(PaintTest, WithoutDocumentOnlyTheWindowColour) {
  Repaint();
  for (int k = 0; k < 3; ++k) EXPECT_FALSE(Inked(k, 0, Width(), Window().windowColor));
}

TEST_F(PaintTest, TextStartsAtMinusTheHorizontalOffsetWithTheMeasuredAdvances) {
  Open("MMMM X\n");
  EXPECT_TRUE(Inked(0, 0, 4 * W('M'), Window().windowColor));
  // The X stands after four M and a space.
  LONG xStart = 4 * W('M') + W(' ');
  EXPECT_FALSE(Inked(0, 4 * W('M') + 1, xStart, Window().windowColor));
  EXPECT_TRUE(Inked(0, xStart, xStart + W('X'), Window().windowColor));
  // Shifted left by the offset: what stood at 2·M now stands at 0.
  std::vector<COLOR> before = Row(0);
  View().hScrollPos = static_cast<SHORT>(2 * W('M'));
  Repaint();
  std::vector<COLOR> after = Row(0);
  LONG shift = 2 * W('M');
  int mismatches = 0;
  for (LONG y = 0; y < H(); ++y)
    for (LONG x = 0; x + shift < Width(); ++x)
      mismatches += after[y * Width() + x] != before[y * Width() + x + shift];
  EXPECT_EQ(mismatches, 0);
  View().hScrollPos = 0;
}

TEST_F(PaintTest, TabsReachTheNextStopCountedFromTheLineStart) {
  // Each pair of lines must look alike: a tab and the blanks it stands for.
  struct Case {
    int interval;
    int numbers;
    std::string tabbed;
    std::string spaced;
  } cases[] = {
      {0, 0, "\tX", "X"},
      {8, 0, "12345678\tX", "12345678        X"},
      {8, 0, "123\tX", "123     X"},
      {4, 0, "\t\tX", "        X"},
      // The line-number field counts: after its 10 characters the stop is 16.
      {8, 1, "\tX", "      X"},
  };
  for (const Case& c : cases) {
    displayOptions.tabInterval = static_cast<std::uint8_t>(c.interval);
    displayOptions.lineNumbers = static_cast<std::uint8_t>(c.numbers);
    Open(c.tabbed + "\n" + c.spaced + "\n");
    // The numbers themselves differ from line to line: compare what follows them.
    LONG from = c.numbers ? 10 * W('0') : 0;
    EXPECT_EQ(Row(0, from), Row(1, from)) << c.tabbed;
    CloseDocument(Doc());
  }
}

TEST_F(PaintTest, ALineOf255CharactersIsDrawnWhole) {
  Open(std::string(255, 'M') + "\n");
  View().hScrollPos = static_cast<SHORT>(255 * W('M') - Width());
  Repaint();
  EXPECT_TRUE(Inked(0, Width() - W('M'), Width(), Window().windowColor));
  View().hScrollPos = 0;
}

TEST_F(PaintTest, HexRowsStandWhereTheirColumnsAreAndTheLastRowEndsTheLoop) {
  displayOptions.displayMode = DISPLAY_HEX;
  Open(std::string(40, 'A'));  // rows 0 to 2
  LONG d = W('D');
  LONG blank = displayMetrics.averageCharWidth;
  LONG digits = 9 * d - d + W(':') + blank;  // start of the first byte group
  auto hasColour = [&](int k, LONG x0, LONG x1, COLOR colour) {
    for (LONG y = Height() - k * H() - 1; y >= Height() - (k + 1) * H(); --y)
      for (LONG x = x0; x < x1; ++x)
        if (PlatformQueryPixel(hwndClient, x, y) == colour) return true;
    return false;
  };
  // 1st byte of the group in the static text colour, 2nd in the text colour.
  EXPECT_TRUE(hasColour(0, digits, digits + 2 * d, Window().staticTextColor));
  EXPECT_FALSE(hasColour(0, digits, digits + 2 * d, Window().windowTextColor));
  EXPECT_TRUE(hasColour(0, digits + 2 * d, digits + 4 * d, Window().windowTextColor));
  EXPECT_FALSE(hasColour(0, digits + 2 * d, digits + 4 * d, Window().staticTextColor));
  // The character block follows the second group and its blank.
  LONG block = digits + 32 * d + 2 * blank;
  EXPECT_TRUE(Inked(0, block, block + 16 * W('A'), Window().windowColor));
  EXPECT_FALSE(Inked(0, block - blank + 1, block, Window().windowColor));
  EXPECT_EQ(View().hexRowWidth, 60 * d);
  // Rows 0 to 2 are drawn; the row after the last is empty.
  EXPECT_TRUE(Inked(2, 0, Width(), Window().windowColor));
  EXPECT_FALSE(Inked(3, 0, Width(), Window().windowColor));
}

TEST_F(PaintTest, ASearchHitAcrossLinesIsHighlightedFromItsColumn) {
  Open("abcdefgh\nijklmnop\nqrstuvwx\n");
  Window().document.searchHit = SearchHit{1, ViewRow{0}, ViewRow{2}, Column{3}, 4};
  Repaint();
  LONG c = W('a');
  COLOR hit = Window().staticTextColor;
  EXPECT_EQ(Background(0, 3 * c - 1), Window().windowColor);  // before startColumn
  EXPECT_EQ(Background(0, 3 * c + 1), hit);
  EXPECT_EQ(Background(0, 8 * c - 1), hit);  // to the end of the first line
  EXPECT_EQ(Background(1, 1), hit);          // the middle line whole
  EXPECT_EQ(Background(1, 8 * c - 1), hit);
  EXPECT_EQ(Background(2, 4 * c - 1), hit);  // lastLineCount characters
  EXPECT_EQ(Background(2, 4 * c + 1), Window().windowColor);

  // In the dump only the character block is highlighted.
  displayOptions.displayMode = DISPLAY_HEX;
  UpdateScrollBars(View(), LineCount{0}, FALSE, FALSE);
  Window().document.searchHit = SearchHit{1, ViewRow{0}, ViewRow{0}, Column{46}, 3};
  Repaint();
  LONG d = W('D');
  LONG block = 8 * d + W(':') + 32 * d + 3 * displayMetrics.averageCharWidth;
  EXPECT_EQ(Background(0, block + 1), Window().windowColor);
  EXPECT_EQ(Background(0, block + 2 * W('c') + 1), hit);
  EXPECT_EQ(Background(0, block + 5 * W('c') + 1), Window().windowColor);
  EXPECT_EQ(Background(0, 5), Window().windowColor);
}

TEST_F(PaintTest, EveryMatchOnScreenIsMarkedLightlyUntilEsc) {
  Open("ab ab\nxxab\nab\n");
  ASSERT_EQ(StartSearch(Doc(), "ab", 1, 1, hwndClient), SearchResult::FOUND);
  ShowScreenMatches(Doc(), true);
  Repaint();
  LONG c = W('a');
  COLOR window = Window().windowColor, hit = Window().staticTextColor;
  COLOR mark = Background(0, 3 * c + 1);
  EXPECT_NE(mark, window);
  EXPECT_NE(mark, hit);
  EXPECT_EQ(Background(0, 1), hit);  // the hit as before
  EXPECT_EQ(Background(0, 2 * c + 1), window);
  EXPECT_EQ(Background(0, 5 * c - 1), mark);
  EXPECT_EQ(Background(1, 2 * c - 1), window);
  EXPECT_EQ(Background(1, 2 * c + 1), mark);
  EXPECT_EQ(Background(2, 1), mark);
  EXPECT_EQ(Background(2, 2 * c + 1), window);

  // Next moves the hit; what it leaves is a mark like the others.
  WinSendMsg(hwndClient, WM_COMMAND, MPFROMSHORT(IDM_NEXT), MPFROM2SHORT(CMDSRC_MENU, FALSE));
  PlatformRunUntilIdle();
  Repaint();
  EXPECT_EQ(Background(0, 1), mark);
  EXPECT_EQ(Background(0, 3 * c + 1), hit);

  EXPECT_TRUE(PlatformPressKeyWith(hwndClient, VK_ESC, 0));
  Repaint();
  EXPECT_EQ(Background(0, 1), window);
  EXPECT_EQ(Background(2, 1), window);
  EXPECT_EQ(Background(0, 3 * c + 1), hit);  // Esc leaves the hit
}

TEST_F(PaintTest, APartialRepaintOfASelectAllAreaLooksAsBefore) {
  std::string text;
  for (int i = 0; i < 30; ++i) text += "line " + std::to_string(i) + " of the selected text\n";
  Open(text);
  View().selection.selectAll = 0xFFFF;
  Repaint();
  std::vector<COLOR> whole;
  for (int k = 0; k < 5; ++k) {
    std::vector<COLOR> r = Row(k);
    whole.insert(whole.end(), r.begin(), r.end());
  }
  EXPECT_NE(Background(0, Width() - 2), Window().windowColor);  // inverted
  RECTL part{30, Height() - 3 * H() - 5, 200, Height() - H() + 3};
  Repaint(&part);
  std::vector<COLOR> again;
  for (int k = 0; k < 5; ++k) {
    std::vector<COLOR> r = Row(k);
    again.insert(again.end(), r.begin(), r.end());
  }
  EXPECT_EQ(again, whole);
}

}  // namespace

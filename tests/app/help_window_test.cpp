// The help window: one window however often it is asked for, its keys, its
// place on the screen, and what it draws, read from its backing image.
#include "app/help_window.h"

#include <gtest/gtest.h>

#include <string>

#include "app/shell.h"
#include "app/view_state.h"
#include "platform/graphics.h"
#include "platform/resources.h"
#include "platform/testing.h"
#include "resources/ids.h"
#include "resources/resources.h"
#include "tests/app/main_window_fixture.h"
#include "view/display_metrics.h"
#include "view/fonts.h"

namespace {

class HelpWindowTest : public MainWindowTest {
 protected:
  void TearDown() override {
    MainWindowTest::TearDown();
    DosRegisterResources(&ProgramResources());
  }

  // The program's resources with text in place of the help text.
  void UseHelpText(const std::string& text) {
    fixtureText = text;
    fixtureRaw = RawResource{RT_MARKUPTEXT, IDT_HELP, fixtureText.data(), fixtureText.size()};
    fixtureModule = ProgramResources();
    fixtureModule.raw = &fixtureRaw;
    fixtureModule.rawCount = 1;
    DosRegisterResources(&fixtureModule);
  }

  void Open() {
    ASSERT_EQ(OpenHelp(), 1);
    PlatformRunUntilIdle();
  }

  LONG H() { return displayMetrics.lineHeight; }
  // Whether any pixel of help row k between x0 and x1 differs from the background.
  bool Inked(int k, LONG x0, LONG x1) {
    LONG top = help.helpView.cyClient;
    for (LONG y = top - k * H() - 1; y >= top - (k + 1) * H(); --y)
      for (LONG x = std::max<LONG>(x0, 0); x < std::min<LONG>(x1, help.helpView.cxClient); ++x)
        if (PlatformQueryPixel(help.client, x, y) != help.background) return true;
    return false;
  }
  bool HasColour(int k, COLOR colour) {
    LONG top = help.helpView.cyClient;
    for (LONG y = top - k * H() - 1; y >= top - (k + 1) * H(); --y)
      for (LONG x = 0; x < help.helpView.cxClient; ++x)
        if (PlatformQueryPixel(help.client, x, y) == colour) return true;
    return false;
  }
  LONG Width(const std::string& s) {
    LONG w = 0;
    for (char c : s) w += displayMetrics.widthTable[static_cast<unsigned char>(c)];
    return w;
  }

  std::string fixtureText;
  RawResource fixtureRaw{};
  ResourceModule fixtureModule{};
};

TEST_F(HelpWindowTest, F1ExtendedHelpAndWmHelpShowOneWindowThatEscCloses) {
  PlatformPressKeyWith(hwndClient, VK_F1, 0);
  PlatformRunUntilIdle();
  HWND first = help.frame;
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(WinIsWindowVisible(first));
  EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), first);

  // Asked again from the main window, in each of the three ways: the same window.
  WinSetActiveWindow(HWND_DESKTOP, hwndFrame);
  PlatformRunUntilIdle();
  PlatformPressKeyWith(hwndClient, VK_F1, 0);
  WinPostMsg(hwndClient, WM_COMMAND, MPFROMSHORT(IDM_EXTENDEDHELP), 0);
  WinPostMsg(hwndFrame, WM_HELP, 0, 0);
  PlatformRunUntilIdle();
  EXPECT_EQ(help.frame, first);
  EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), first);

  PlatformPressKeyWith(help.client, VK_ESC, 0);
  PlatformRunUntilIdle();
  EXPECT_EQ(help.frame, nullptr);
  EXPECT_FALSE(WinIsWindow(hab, first));

  // Opened again, the text is still loaded and the window comes back.
  ASSERT_EQ(OpenHelp(), 1);
  EXPECT_TRUE(help.loaded);
  EXPECT_GT(help.lineCount, 100);
}

TEST_F(HelpWindowTest, PageAndArrowKeysScrollTheText) {
  std::string text;
  for (int i = 0; i < 100; ++i) text += "Lline " + std::to_string(i) + "\r\n";
  UseHelpText(text);
  Open();
  LONG page = VisibleLines(&help.helpView);
  ASSERT_GT(page, 2);
  ASSERT_TRUE(WinIsWindowEnabled(help.helpView.hwndVScroll));
  struct Step {
    USHORT key;
    std::int64_t top;
  } steps[] = {
      {VK_PAGEDOWN, page}, {VK_DOWN, page + 1}, {VK_DOWN, page + 2},
      {VK_UP, page + 1},   {VK_PAGEUP, 1},      {VK_PAGEUP, 0},
  };
  for (const Step& s : steps) {
    PlatformPressKeyWith(help.client, s.key, 0);
    PlatformRunUntilIdle();
    EXPECT_EQ(help.helpView.topLine.value(), s.top) << "key " << s.key;
    EXPECT_EQ(WinSendMsg(help.helpView.hwndVScroll, SBM_QUERYPOS, 0, 0), s.top);
  }
  // The last line can come no higher than the bottom row.
  for (int i = 0; i < 20; ++i) PlatformPressKeyWith(help.client, VK_PAGEDOWN, 0);
  PlatformRunUntilIdle();
  EXPECT_EQ(help.helpView.topLine.value(), 100 - page);
}

TEST_F(HelpWindowTest, DrawnInTheHelpColoursWithOneKeyColumn) {
  UseHelpText("TTITLE\r\nKF1\tAlpha\r\nKCtrl+PgDown\tBeta\r\nB\r\n\tbody\r\n");
  Open();
  EXPECT_EQ(help.background, WinQuerySysColor(HWND_DESKTOP, SYSCLR_HELPBACKGROUND, 0));
  EXPECT_NE(help.background, help.text);
  EXPECT_NE(help.background, help.highlight);
  EXPECT_TRUE(HasColour(0, help.highlight));
  EXPECT_FALSE(HasColour(0, help.text));
  EXPECT_FALSE(Inked(3, 0, help.helpView.cxClient));
  LONG avg = displayMetrics.averageCharWidth;
  EXPECT_FALSE(Inked(4, 0, 10 * avg));
  EXPECT_TRUE(Inked(4, 10 * avg, 10 * avg + Width("body")));

  // Both descriptions start one average character right of the widest key name.
  LONG column = Width("KCtrl+PgDown") + avg;
  for (int row : {1, 2}) {
    EXPECT_TRUE(Inked(row, column, column + avg)) << row;
    EXPECT_FALSE(Inked(row, avg + Width(row == 1 ? "F1" : "Ctrl+PgDown"), column)) << row;
  }

  // The title is centred in the window.
  LONG left = help.helpView.cxClient / 2 - Width("TITLE") / 2;
  EXPECT_FALSE(Inked(0, 0, left));
  EXPECT_TRUE(Inked(0, left, left + avg));
}

TEST_F(HelpWindowTest, ANewFontShowsAtTheNextPaint) {
  UseHelpText("KF1\tAlpha\r\nKCtrl+PgDown\tBeta\r\n");
  Open();
  SHORT face = -1, size = -1;
  for (USHORT f = 0; f < fontTable.faceCount && face < 0; ++f)
    // The smallest such size: the window must stay wide enough for a key.
    for (SHORT s = 1; s < LISTED_SIZE_SLOTS; ++s)
      if (fontTable.faces[f].pointSize[s] >= 240) {
        face = static_cast<SHORT>(f);
        size = s;
        break;
      }
  if (face < 0) GTEST_SKIP() << "no font of 24 points or more";
  LONG oldColumn = Width("KCtrl+PgDown") + displayMetrics.averageCharWidth;
  ASSERT_EQ(SelectFont(hwndClient, face, size, 0), 1);
  // Wide enough for the larger font: the window keeps the width it was given.
  SWP pos{};
  WinQueryWindowPos(help.frame, &pos);
  WinSetWindowPos(help.frame, nullptr, 0, 0, 700, pos.cy, SWP_SIZE | SWP_MOVE);
  WinInvalidateRect(help.client, nullptr, FALSE);
  PlatformRunUntilIdle();
  LONG column = Width("KCtrl+PgDown") + displayMetrics.averageCharWidth;
  ASSERT_GT(column, oldColumn + 4);
  EXPECT_TRUE(Inked(1, column, column + displayMetrics.averageCharWidth));
  EXPECT_FALSE(Inked(1, displayMetrics.averageCharWidth + Width("Ctrl+PgDown"), column));
}

TEST_F(HelpWindowTest, PlacedAboveTheMainWindowsTopRightAndKeptOnTheScreen) {
  LONG cxScreen = WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN);
  LONG cyScreen = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
  // The main window keeps its menu bar whole: it may be wider than asked.
  WinSetWindowPos(hwndFrame, nullptr, 0, 0, 100, 200, SWP_SIZE);
  SWP sized{};
  WinQueryWindowPos(hwndFrame, &sized);
  LONG frameWidth = sized.cx;
  struct Case {
    const char* name;
    LONG x, y;                      // of a 100 x 200 main frame, or as wide as its menu bar
    bool right, top, left, bottom;  // which screen edge the help window meets
  } cases[] = {
      {"in the middle", cxScreen - 30 - frameWidth, 100, false, false, false, false},
      {"beyond the right and top", cxScreen - 50, cyScreen - 150, true, true, false, false},
      {"beyond the left and bottom", -2000, -2000, false, false, true, true},
  };
  for (const Case& c : cases) {
    DestroyHelpWindow();
    WinSetWindowPos(hwndFrame, nullptr, c.x, c.y, 100, 200, SWP_SIZE | SWP_MOVE);
    PlatformRunUntilIdle();
    Open();
    SWP main{}, pos{};
    WinQueryWindowPos(hwndFrame, &main);
    WinQueryWindowPos(help.frame, &pos);
    LONG lineHeight = displayMetrics.lineHeight;
    EXPECT_EQ(pos.cy, 15 * lineHeight + displayMetrics.maxDescender) << c.name;
    LONG right = c.right  ? cxScreen
                 : c.left ? pos.cx
                          : main.x + main.cx + 2 * displayMetrics.averageCharWidth;
    LONG top = c.top ? cyScreen : c.bottom ? pos.cy : main.y + main.cy + 2 * lineHeight;
    // The desktop may keep a window's own border on the screen too.
    EXPECT_NEAR(pos.x + pos.cx, right, 2) << c.name;
    EXPECT_NEAR(pos.y + pos.cy, top, 2) << c.name;
  }
}

TEST_F(HelpWindowTest, ReopensAsWideAsTheUserLeftIt) {
  Open();
  SWP pos{};
  WinQueryWindowPos(help.frame, &pos);
  WinSetWindowPos(help.frame, nullptr, pos.x, pos.y, pos.cx - 40, pos.cy, SWP_SIZE | SWP_MOVE);
  PlatformRunUntilIdle();
  WinSendMsg(help.client, WM_CLOSE, 0, 0);
  EXPECT_EQ(help.frame, nullptr);
  Open();
  SWP again{};
  WinQueryWindowPos(help.frame, &again);
  EXPECT_EQ(again.cx, pos.cx - 40);
}

TEST_F(HelpWindowTest, MinimizingOrClosingTheMainWindowClosesHelp) {
  Open();
  HWND frame = help.frame;
  SWP swp{};
  swp.fl = SWP_MINIMIZE;
  WinSendMsg(hwndClient, WM_MINMAXFRAME, MPFROMP(&swp), 0);
  EXPECT_FALSE(WinIsWindow(hab, frame));
  EXPECT_FALSE(help.loaded);
  Open();
  frame = help.frame;
  WinSendMsg(hwndClient, WM_CLOSE, 0, 0);
  EXPECT_FALSE(WinIsWindow(hab, frame));
  PlatformRunUntilIdle();
  EXPECT_TRUE(PlatformQuitSeen());
}

}  // namespace

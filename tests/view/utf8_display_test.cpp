// The UTF-8 display on the program's main window: each character drawn in its
// cells at the baseline, the band and the copy covering whole characters, a
// click never landing inside one, and the form chosen by itself on opening.
#include <gtest/gtest.h>

#include <string>

#include "app/commands.h"
#include "platform/graphics.h"
#include "platform/testing.h"
#include "resources/ids.h"
#include "settings/options.h"
#include "tests/app/main_window_fixture.h"
#include "view/display_metrics.h"
#include "view/measure_text.h"
#include "view/selection_state.h"

namespace {

const std::string CYRILLIC = "\xD0\x96";  // Ж
const std::string CJK = "\xE4\xB8\xAD";   // 中, two cells
const std::string INVALID = "\xFF";       // one replacement mark

class Utf8DisplayTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    SizeAndActivate(600, 300);
  }

  LONG H() { return displayMetrics.lineHeight; }
  LONG Cy() { return View().cyClient; }
  LONG Cell() { return CharWidth(displayMetrics.widthTable, '0'); }
  LONG W(char c) { return displayMetrics.widthTable[static_cast<unsigned char>(c)]; }
  COLOR Paper() { return Window().windowColor; }

  // The lowest and highest inked pixel rows of row 0 between x0 and x1 (window
  // coordinates, y up); {0, -1} when nothing there is inked.
  std::pair<LONG, LONG> Ink(LONG x0, LONG x1) {
    LONG low = 0, high = -1;
    for (LONG y = Cy() - H(); y < Cy(); ++y)
      for (LONG x = x0; x < x1; ++x)
        if (PlatformQueryPixel(hwndClient, x, y) != Paper()) {
          if (high < low) low = y;
          high = y;
        }
    return {low, high};
  }
  bool Inverted(LONG x) { return PlatformQueryPixel(hwndClient, x, Cy() - 1) != Paper(); }

  void PointAt(LONG x) {
    POINTL p{x, Cy() - H() / 2};
    WinMapWindowPoints(hwndClient, HWND_DESKTOP, &p, 1);
    WinSetPointerPos(HWND_DESKTOP, p.x, p.y);
  }
  // What the desktop's clipboard holds, without the line end the copy may add.
  std::string Copied() {
    std::string text = PlatformDesktopClipboardText();
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  }
  void Drag(LONG x0, LONG x1) {
    PointAt(x0);
    WinSendMsg(hwndClient, WM_BUTTON1DOWN, 0, 0);
    PointAt(x1);
    WinSendMsg(hwndClient, WM_MOUSEMOVE, 0, 0);
    WinSendMsg(hwndClient, WM_BUTTON1UP, 0, 0);
    PlatformRunUntilIdle();
  }
};

TEST_F(Utf8DisplayTest, EachCharacterIsDrawnInItsCellsAtTheBaseline) {
  displayOptions.displayMode = DISPLAY_TEXT | DISPLAY_UTF8;
  Open("a" + CYRILLIC + CJK + INVALID + "\n");
  ASSERT_EQ(displayOptions.displayMode, DISPLAY_TEXT | DISPLAY_UTF8);  // not UTF-8: kept
  const LONG a = W('a');
  const struct {
    const char* name;
    LONG from, to;
  } cells[] = {{"ASCII", 0, a},
               {"Cyrillic", a, a + Cell()},
               {"CJK", a + Cell(), a + 3 * Cell()},
               {"invalid byte", a + 3 * Cell(), a + 4 * Cell()}};
  auto [aLow, aHigh] = Ink(0, a);
  ASSERT_LE(aLow, aHigh);
  const LONG baseline = Cy() - H() + displayMetrics.maxDescender;
  for (const auto& c : cells) {
    SCOPED_TRACE(c.name);
    auto [low, high] = Ink(c.from, c.to);
    ASSERT_LE(low, high) << "no glyph";
    // On the baseline, as the ASCII letter stands: a fallback glyph drawn at
    // another size or place would stand above it or reach into the next row.
    EXPECT_LE(low, baseline + 1);
    EXPECT_GE(low, Cy() - H());
    EXPECT_GT(high, baseline + (aHigh - baseline) / 2);
  }
  EXPECT_GT(Ink(a + 4 * Cell(), View().cxClient).first,
            Ink(a + 4 * Cell(), View().cxClient).second);  // nothing after the line

  // A drag from inside the Cyrillic letter to inside the mark selects the two
  // characters between, and the band covers exactly their cells.
  Drag(a + 1, a + 3 * Cell() + 1);
  EXPECT_FALSE(Inverted(a - 1));
  EXPECT_TRUE(Inverted(a));
  EXPECT_TRUE(Inverted(a + 3 * Cell() - 1));
  EXPECT_FALSE(Inverted(a + 3 * Cell()));
  DoCommand(Window(), hwndClient, IDM_COPY);
  EXPECT_EQ(Copied(), CYRILLIC + CJK);
}

TEST_F(Utf8DisplayTest, AClickNeverLandsInsideACharacter) {
  Open(CJK + CJK + "e\xCC\x81" + "x\n");
  ASSERT_EQ(displayOptions.displayMode & DISPLAY_UTF8, DISPLAY_UTF8);
  // On the boundaries themselves (where the Mark cursor stands) and inside the
  // cells, every drag copies whole characters: the combining mark goes with its
  // letter.
  const LONG c = Cell();
  const struct {
    LONG from, to;
    std::string copied;
  } drags[] = {
      {2 * c, 4 * c, CJK},
      {3 * c + 1, 4 * c + 1, CJK},  // from the second half: the boundary left of it
      {4 * c, 5 * c, "e\xCC\x81"},
      {0, 5 * c + 1, CJK + CJK + "e\xCC\x81"},
  };
  for (const auto& d : drags) {
    SCOPED_TRACE(d.copied);
    Drag(d.from, d.to);
    DoCommand(Window(), hwndClient, IDM_COPY);
    EXPECT_EQ(Copied(), d.copied);
  }
}

TEST_F(Utf8DisplayTest, TheFormIsChosenOnOpeningAndTheViewMenuWins) {
  auto mode = [] { return displayOptions.displayMode; };
  Open("plain ASCII\n");
  EXPECT_EQ(mode(), DISPLAY_TEXT);  // as today
  Open("caf\xC3\xA9\n");
  EXPECT_EQ(mode(), DISPLAY_TEXT | DISPLAY_UTF8);
  Open("latin-1 caf\xE9\n");
  EXPECT_EQ(mode(), DISPLAY_TEXT | DISPLAY_UTF8);  // not UTF-8: the form stays
  DoCommand(Window(), hwndClient, IDM_ASCIIDISPLAY);
  EXPECT_EQ(mode(), DISPLAY_TEXT);
  Open("\xEF\xBB\xBFonly a byte-order mark\n");
  EXPECT_EQ(mode(), DISPLAY_TEXT | DISPLAY_UTF8);

  // Hex display and back keep the form; 7 bits are a form of the ASCII display.
  DoCommand(Window(), hwndClient, IDM_HEXDISPLAY);
  EXPECT_EQ(mode(), DISPLAY_HEX | DISPLAY_UTF8);
  WinSendMsg(hwndClient, WM_INITMENU, MPFROMSHORT(IDM_VIEWMENU), 0);
  auto checked = [&](USHORT id) {
    return WinSendMsg(hwndMenu, MM_QUERYITEMATTR, MPFROM2SHORT(id, TRUE),
                      MPFROMSHORT(MIA_CHECKED)) != 0;
  };
  EXPECT_FALSE(checked(IDM_UTF8DISPLAY));
  EXPECT_TRUE(checked(IDM_HEXDISPLAY));
  DoCommand(Window(), hwndClient, IDM_HEXDISPLAY);
  EXPECT_EQ(mode(), DISPLAY_TEXT | DISPLAY_UTF8);
  WinSendMsg(hwndClient, WM_INITMENU, MPFROMSHORT(IDM_VIEWMENU), 0);
  EXPECT_TRUE(checked(IDM_UTF8DISPLAY));
  EXPECT_FALSE(checked(IDM_ASCIIDISPLAY));
  DoCommand(Window(), hwndClient, IDM_7BITDISPLAY);
  EXPECT_EQ(mode(), DISPLAY_TEXT | DISPLAY_7BIT);
  Open("caf\xC3\xA9\n");
  EXPECT_EQ(mode(), DISPLAY_TEXT | DISPLAY_7BIT);  // a 7-bit display stays one
  DoCommand(Window(), hwndClient, IDM_UTF8DISPLAY);
  EXPECT_EQ(mode(), DISPLAY_TEXT | DISPLAY_UTF8);
}

}  // namespace

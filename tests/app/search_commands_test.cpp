// Find, Next and Reverse on the real main window: the Search dialog driven as
// the user drives it, the hit and the view, the messages, the menu items, and a
// long search cancelled from its progress window.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/view_state.h"
#include "dialogs/find_dialog.h"
#include "dialogs/search_status_dialog.h"
#include "document/formatting.h"
#include "document/search.h"
#include "document/search_hit.h"
#include "platform/dialog.h"
#include "platform/dialog_testing.h"
#include "resources/dialog_templates_search.h"
#include "resources/ids.h"
#include "settings/status_message.h"
#include "tests/app/main_window_fixture.h"
#include "tests/support/dialog_script.h"

namespace {

class SearchCommandsTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    SetStatusMessage(nullptr);
  }
  void TearDown() override {
    SetStatusMessage(nullptr);  // the next test's status line starts bare
    searchProgressDelayMs = 500;
    searchHooks.showProgress = ShowSearchProgress;
    MainWindowTest::TearDown();
  }

  // Runs the Search dialog with the script; returns how it was dismissed.
  ULONG RunSearchDialog(std::function<void(HWND)> s) {
    ULONG result = RunDialog(FINDDLG, IDD_FIND, hwndClient, std::move(s), &Window().document);
    PlatformRunUntilIdle();
    return result;
  }

  // Types the text in a fresh dialog, chooses forward and match, and presses OK
  // (then Cancel, should the dialog stay).
  // kind: 0 for text, or the box of a regular expression or of hex bytes.
  void Find(const std::string& text, bool forward = true, USHORT kind = 0) {
    RunSearchDialog([&](HWND dlg) {
      WinSetDlgItemText(dlg, IDE_SEARCHTEXT, "");
      WinSetFocus(HWND_DESKTOP, WinWindowFromID(dlg, IDE_SEARCHTEXT));
      PlatformTypeText(dlg, text.c_str());
      WinSendDlgItemMsg(dlg, forward ? IDB_FORWARD : IDB_BACKWARD, BM_CLICK, 0, 0);
      WinSendDlgItemMsg(dlg, IDB_MATCHCASE, BM_CLICK, 0, 0);
      for (USHORT box : {IDC_REGEX, IDC_HEXBYTES})
        if ((box == kind) != (IsChecked(dlg, box) != 0))
          WinSendDlgItemMsg(dlg, box, BM_CLICK, 0, 0);
      PlatformRunUntilIdle();
      PressButton(dlg, DID_OK);
      PlatformRunUntilIdle();
      if (WinIsWindowVisible(dlg)) PressButton(dlg, DID_CANCEL);
    });
  }

  void Command(USHORT id) {
    WinSendMsg(hwndClient, WM_COMMAND, MPFROMSHORT(id), MPFROM2SHORT(CMDSRC_MENU, FALSE));
    PlatformRunUntilIdle();
  }

  std::string Hit() {
    if (!Window().document.searchHit.active) return "none";
    return std::to_string(Window().document.searchHit.startLine.value()) + ":" +
           std::to_string(Window().document.searchHit.startColumn.value());
  }

  USHORT Attribute(USHORT item, USHORT mask) {
    return static_cast<USHORT>(
        WinSendMsg(hwndMenu, MM_QUERYITEMATTR, MPFROM2SHORT(item, TRUE), MPFROMSHORT(mask)));
  }
};

TEST_F(SearchCommandsTest, TheDialogShowsTheLastChoicesAndTakesAPatternOfItsLength) {
  Open("abc\n");
  Window().document.searchState.dialogForward = 0;
  Window().document.searchState.dialogMatchCase = 0;
  std::strcpy(Window().document.searchState.dialogText, "abc");
  std::string shown, typed;
  bool backward = false, ignore = false;
  ULONG result = RunSearchDialog([&](HWND dlg) {
    shown = ItemText(dlg, IDE_SEARCHTEXT);
    backward = IsChecked(dlg, IDB_BACKWARD) && !IsChecked(dlg, IDB_FORWARD);
    ignore = IsChecked(dlg, IDB_IGNORECASE) && !IsChecked(dlg, IDB_MATCHCASE);
    WinSetDlgItemText(dlg, IDE_SEARCHTEXT, "");
    WinSetFocus(HWND_DESKTOP, WinWindowFromID(dlg, IDE_SEARCHTEXT));
    PlatformTypeText(dlg, std::string(SEARCH_PATTERN_MAX + 9, 'q').c_str());
    typed = ItemText(dlg, IDE_SEARCHTEXT);
    PressButton(dlg, DID_CANCEL);
  });
  EXPECT_EQ(result, DID_CANCEL);
  EXPECT_EQ(shown, "abc");
  EXPECT_TRUE(backward);
  EXPECT_TRUE(ignore);
  EXPECT_EQ(typed, std::string(SEARCH_PATTERN_MAX, 'q'));         // the field refuses the rest
  EXPECT_STREQ(Window().document.searchState.dialogText, "abc");  // Cancel keeps what was there
}

TEST_F(SearchCommandsTest, FindScrollsToTheHitAndEnablesNextAndReverse) {
  std::string bytes;
  for (int i = 0; i < 500; ++i) bytes += "line\n";
  Open(bytes + "the needle\n");
  WinSendMsg(hwndMenu, MM_SETITEMATTR, MPFROM2SHORT(IDM_NEXT, TRUE),
             MPFROM2SHORT(MIA_DISABLED, MIA_DISABLED));
  Find("needle");
  EXPECT_EQ(Hit(), "500:4");
  EXPECT_EQ(Window().document.searchHit.lastLineCount, 6);
  EXPECT_TRUE(boxes.empty());
  EXPECT_LE(View().topLine, ViewRow{500});
  EXPECT_GT(View().topLine + ViewRowCount{VisibleLines(&View())}, ViewRow{500});
  EXPECT_EQ(Attribute(IDM_NEXT, MIA_DISABLED), 0);
}

// A hit is rows and columns of the display it was found in: after a change of
// display it is gone, and Next searches from the view, finding the same text
// where the new display shows it.
TEST_F(SearchCommandsTest, NextAfterAChangeOfDisplaySearchesFromTheView) {
  std::string bytes;
  for (int i = 0; i < 28; ++i) bytes += "ab\n";
  Open(bytes + "the needle\n");
  Find("needle");
  ASSERT_EQ(Hit(), "28:4");
  Command(IDM_HEXDISPLAY);
  EXPECT_EQ(Hit(), "none");
  Command(IDM_NEXT);
  EXPECT_TRUE(boxes.empty());
  // Offset 88: dump row 5, the ninth character of its character block.
  EXPECT_EQ(Hit(), "5:" + std::to_string(HEX_ROW_LENGTH - 16 + 8));
  // Back in text display it is the line's again.
  Command(IDM_ASCIIDISPLAY);
  Command(IDM_NEXT);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(Hit(), "28:4");
}

TEST_F(SearchCommandsTest, NotFoundSaysSoAndKeepsTheDialogOpen) {
  Open("abc\nabc\n");
  Find("abc");
  ASSERT_EQ(Hit(), "0:0");
  bool stillOpen = false;
  RunSearchDialog([&](HWND dlg) {
    WinSetDlgItemText(dlg, IDE_SEARCHTEXT, "zebra");
    PressButton(dlg, DID_OK);
    PlatformRunUntilIdle();
    stillOpen = WinIsWindowVisible(dlg);
    PressButton(dlg, DID_CANCEL);
  });
  EXPECT_TRUE(stillOpen);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Cannot find zebra");
  EXPECT_EQ(boxes[0].caption, "Scanlet");
  EXPECT_EQ(boxes[0].style, MB_OK | MB_ICONASTERISK);
  EXPECT_EQ(Hit(), "none");  // the earlier highlight is gone
}

TEST_F(SearchCommandsTest, NextAndReverseWalkTheHits) {
  Open("x abc abc\nabc\nx\n");
  Find("abc");
  EXPECT_EQ(Hit(), "0:2");
  Command(IDM_NEXT);
  EXPECT_EQ(Hit(), "0:6");
  Command(IDM_NEXT);
  EXPECT_EQ(Hit(), "1:0");
  Command(IDM_REVERSE);  // backward from just before the hit
  EXPECT_EQ(Hit(), "0:6");
  Command(IDM_NEXT);  // and on backward
  EXPECT_EQ(Hit(), "0:2");
  Command(IDM_REVERSE);  // forward again
  EXPECT_EQ(Hit(), "0:6");
  EXPECT_TRUE(boxes.empty());
  Command(IDM_NEXT);
  Command(IDM_NEXT);  // the last hit: nothing after it
  EXPECT_EQ(Hit(), "none");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "No more to find");
  EXPECT_EQ(boxes[0].owner, hwndClient);
  Command(IDM_NEXT);  // does nothing now
  Command(IDM_REVERSE);
  EXPECT_EQ(boxes.size(), 1u);
  EXPECT_EQ(Hit(), "none");
}

TEST_F(SearchCommandsTest, ARegularExpressionIsFoundAndNextAndReverseWalkItsHits) {
  Open("x1\nab 12 cd 345\nq 6789\n");
  Find("\\d{3,}", true, IDC_REGEX);
  EXPECT_EQ(Hit(), "1:9");
  EXPECT_TRUE(Window().document.screenMatches.shown);  // and the other matches marked
  EXPECT_EQ(Window().document.searchHit.lastLineCount, 3);
  Command(IDM_NEXT);
  EXPECT_EQ(Hit(), "2:2");
  Command(IDM_NEXT);
  EXPECT_EQ(Hit(), "2:3");  // every place a match starts, as for text
  Command(IDM_REVERSE);
  EXPECT_EQ(Hit(), "2:2");
  Command(IDM_NEXT);
  EXPECT_EQ(Hit(), "1:9");
  EXPECT_TRUE(boxes.empty());
  // The dialog shows the choice again.
  bool regex = false, hex = true;
  RunSearchDialog([&](HWND dlg) {
    regex = IsChecked(dlg, IDC_REGEX);
    hex = IsChecked(dlg, IDC_HEXBYTES);
    PressButton(dlg, DID_CANCEL);
  });
  EXPECT_TRUE(regex);
  EXPECT_FALSE(hex);
}

// In the UTF-8 display a regular expression matches characters, in the others
// bytes: Next after a change of display takes the pattern in the new one's way.
TEST_F(SearchCommandsTest, ARegularExpressionMatchesAsTheDisplayShows) {
  Open("x\n\xD0\xB6!\nq!\n");  // opens in the UTF-8 display
  Find("^.!$", true, IDC_REGEX);
  EXPECT_EQ(Hit(), "1:0");
  EXPECT_EQ(Window().document.searchHit.lastLineCount, 3);
  Command(IDM_ASCIIDISPLAY);
  Command(IDM_NEXT);
  EXPECT_EQ(Hit(), "2:0");  // a dot takes one byte of the two
  Command(IDM_UTF8DISPLAY);
  Command(IDM_NEXT);
  EXPECT_EQ(Hit(), "1:0");
  EXPECT_TRUE(boxes.empty());
}

// Lines a regular expression cannot settle within its work limit may hold what
// was sought: the hit beyond them says so on the status line.
TEST_F(SearchCommandsTest, LinesPassedOverByARegularExpressionAreCounted) {
  std::string bad = std::string(3000, 'a') + "!\n";
  Open(bad + bad + bad + "the needle\n");
  Find("\\A(?:(a+)+$|.*needle)", true, IDC_REGEX);
  EXPECT_EQ(Hit(), "36:0");  // each long line shows as 12 pieces
  EXPECT_STREQ(QueryStatusMessage(), "Too long for the regular expression, lines passed over: 3");
}

TEST_F(SearchCommandsTest, AWrongPatternSaysWhatAndWhereAndKeepsTheDialogOpen) {
  Open("abc\n");
  struct {
    USHORT kind;
    const char* text;
    const char* message;
  } cases[] = {
      {IDC_REGEX, "a(b",
       "The regular expression is wrong at character 4: missing closing parenthesis"},
      {IDC_HEXBYTES, "DE AD BG",
       "Hex bytes are pairs of hex digits, such as DE AD be ef; not so at character 8"},
  };
  for (const auto& c : cases) {
    boxes.clear();
    bool stillOpen = false;
    RunSearchDialog([&](HWND dlg) {
      WinSetDlgItemText(dlg, IDE_SEARCHTEXT, c.text);
      WinSendDlgItemMsg(dlg, c.kind, BM_CLICK, 0, 0);
      PlatformRunUntilIdle();
      PressButton(dlg, DID_OK);
      PlatformRunUntilIdle();
      stillOpen = WinIsWindowVisible(dlg);
      PressButton(dlg, DID_CANCEL);
    });
    EXPECT_TRUE(stillOpen) << c.text;
    ASSERT_EQ(boxes.size(), 1u) << c.text;
    EXPECT_EQ(boxes[0].text, c.message);
    EXPECT_EQ(boxes[0].style, MB_OK | MB_ICONEXCLAMATION);
  }
}

TEST_F(SearchCommandsTest, HexBytesAreFoundAcrossRowsInTheDump) {
  Open(std::string(14, '.') + "\xDE\xAD\xBE\xEF" + std::string(30, '.') + "\xDE\xAD\xBE\xEF\n");
  Command(IDM_HEXDISPLAY);
  Find("de ad BEEF", true, IDC_HEXBYTES);
  EXPECT_EQ(Hit(), "0:58");
  EXPECT_EQ(Window().document.searchHit.endLine, ViewRow{1});
  Command(IDM_NEXT);
  EXPECT_EQ(Hit(), "3:44");
  Command(IDM_REVERSE);
  EXPECT_EQ(Hit(), "0:58");
  EXPECT_TRUE(boxes.empty());
  // One kind at a time: ticking hex bytes clears the regular expression.
  bool regex = true, hex = false;
  RunSearchDialog([&](HWND dlg) {
    WinSendDlgItemMsg(dlg, IDC_REGEX, BM_CLICK, 0, 0);
    PlatformRunUntilIdle();
    WinSendDlgItemMsg(dlg, IDC_HEXBYTES, BM_CLICK, 0, 0);
    PlatformRunUntilIdle();
    regex = IsChecked(dlg, IDC_REGEX);
    hex = IsChecked(dlg, IDC_HEXBYTES);
    PressButton(dlg, DID_CANCEL);
  });
  EXPECT_FALSE(regex);
  EXPECT_TRUE(hex);
}

TEST_F(SearchCommandsTest, NothingBeforeColumnZeroOfLineZero) {
  Open("abc\nabc\n");
  Find("abc");
  ASSERT_EQ(Hit(), "0:0");
  Command(IDM_REVERSE);
  EXPECT_EQ(Hit(), "none");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "No more to find");
}

// A window of the test's own whose timer runs a step of the test, while a modal
// window runs its own loop, until the step says it is done.
std::function<bool()> tick;

MRESULT TickProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_TIMER && tick && tick()) {
    WinStopTimer(0, hwnd, 1);
    return 0;
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

HWND StartTicking(HAB hab, std::function<bool()> step) {
  tick = std::move(step);
  WinRegisterClass(hab, "SearchTicker", TickProc, 0, 0);
  HWND ticker = WinCreateWindow(HWND_DESKTOP, "SearchTicker", "", 0, 0, 0, 0, 0, nullptr, HWND_TOP,
                                0, nullptr, nullptr);
  WinStartTimer(0, ticker, 1, 5);
  return ticker;
}

// Types text and Enter into the dialog a key opens over frame, as a user does
// once it is up; the caller destroys the ticker that waits for it.
HWND TypeWhenADialogIsUp(HAB hab, HWND frame, const char* text) {
  return StartTicking(hab, [frame, text] {
    HWND dlg = WinQueryActiveWindow(HWND_DESKTOP);
    if (dlg == frame || !dlg) return false;
    PlatformTypeText(dlg, text);
    PlatformPressKey(dlg, VK_NEWLINE);
    return true;
  });
}

// The search as its progress window sees it, held open until the window has
// taken the user's Esc: however soon the search itself ends, the window is still
// up when the Esc reaches it (its own timer would otherwise close it first
// whenever both timers come due in one pass).
struct HeldSearch {
  RunningSearch* search = nullptr;
  RamSemaphore open;  // the window's "done": set while held
};
HeldSearch held;

bool ShowHeldProgress(HWND owner, RunningSearch& search) {
  DosSemSet(&held.open);
  held.search = &search;
  RunningSearch shown{search.pattern, &held.open, search.control};
  bool result = ShowSearchProgress(owner, shown);
  held.search = nullptr;
  return result;
}

// Presses Esc in the progress window as soon as it shows (after look has seen
// the window), and lets the search end once the window has taken the Esc.
HWND CancelWhenShown(HAB hab, std::function<void()> look = {}) {
  searchHooks.showProgress = ShowHeldProgress;
  return StartTicking(hab, [look, pressed = false]() mutable {
    if (!searchingWindow || !held.search) return false;
    if (!pressed) {
      if (look) look();
      pressed = PlatformPressKey(searchingWindow, VK_ESC) != FALSE;
      return false;
    }
    if (!held.search->control->cancel.load()) return false;
    DosSemClear(&held.open);
    return true;
  });
}

TEST_F(SearchCommandsTest, F7TheWordAndEnterFindIt) {
  Open("one\ntwo\nthree two\n");
  WinSetFocus(HWND_DESKTOP, hwndClient);
  HWND ticker = TypeWhenADialogIsUp(hab, hwndFrame, "two");
  EXPECT_TRUE(PlatformPressKeyWith(hwndClient, VK_F7, 0));
  PlatformRunUntilIdle();
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(Hit(), "1:0");
  EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), hwndClient);  // F8 and F9 go to the view
  WinDestroyWindow(ticker);
}

// The keys users of less know: / opens Find, n goes on, N turns round, as F7, F8
// and F9 do; with Ctrl they are not these keys.
TEST_F(SearchCommandsTest, TheKeysOfLessFindGoOnAndTurnRound) {
  Open("one two\ntwo\nthree two\n");
  WinSetFocus(HWND_DESKTOP, hwndClient);
  HWND ticker = TypeWhenADialogIsUp(hab, hwndFrame, "two");
  EXPECT_TRUE(PlatformPressKeyWith(hwndClient, 0, 0, '/'));
  PlatformRunUntilIdle();
  WinDestroyWindow(ticker);
  EXPECT_EQ(Hit(), "0:4");
  struct Step {
    char key;
    USHORT flags;
    const char* hit;
  } steps[] = {
      {'n', 0, "1:0"},
      {'n', 0, "2:6"},
      {'N', KC_SHIFT, "1:0"},
      {'n', KC_CTRL, "1:0"},
  };
  for (const Step& s : steps) {
    EXPECT_TRUE(PlatformPressKeyWith(hwndClient, 0, s.flags, s.key));
    PlatformRunUntilIdle();
    EXPECT_EQ(Hit(), s.hit) << s.key << " " << s.flags;
  }
  EXPECT_TRUE(boxes.empty());
}

TEST_F(SearchCommandsTest, EscapeCancelsALongSearchAndChangesNothing) {
  std::string bytes = "abc\n";
  for (int i = 0; i < 200; ++i) bytes += "line\n";
  Open(bytes + "abc\n");
  Find("abc");
  ASSERT_EQ(Hit(), "0:0");
  SearchHit before = Window().document.searchHit;
  ViewRow top = View().topLine;
  HWND presser = CancelWhenShown(hab);
  searchProgressDelayMs = 0;  // every search shows its progress window
  Command(IDM_REVERSE);
  WinDestroyWindow(presser);
  EXPECT_EQ(searchingWindow, nullptr);
  EXPECT_TRUE(boxes.empty());  // the user knows: nothing to click away
  EXPECT_STREQ(QueryStatusMessage(), "Search cancelled");
  EXPECT_EQ(Hit(), "0:0");
  EXPECT_EQ(Window().document.searchHit.endLine, before.endLine);
  EXPECT_EQ(View().topLine, top);
  // The direction is as before: Next goes on forward.
  searchProgressDelayMs = 500;
  Command(IDM_NEXT);
  EXPECT_EQ(Hit(), "201:0");
}

TEST_F(SearchCommandsTest, TheProgressOfAFindStandsBelowTheSearchDialog) {
  Open("abc\n");
  searchProgressDelayMs = 0;
  SWP dialog{}, progress{};
  HWND ticker = CancelWhenShown(hab, [&] {
    WinQueryWindowPos(WinQueryWindow(searchingWindow, QW_OWNER), &dialog);
    WinQueryWindowPos(searchingWindow, &progress);
  });
  Find("abc");
  WinDestroyWindow(ticker);
  ASSERT_GT(dialog.cy, 0);
  EXPECT_TRUE(progress.y + progress.cy <= dialog.y || progress.y >= dialog.y + dialog.cy);
  EXPECT_TRUE(boxes.empty());
  EXPECT_STREQ(QueryStatusMessage(), "Search cancelled");
}

}  // namespace

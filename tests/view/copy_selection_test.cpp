// Copy: the gathered text as the window shows it, the 64K limit, and what the
// desktop's clipboard receives through Edit > Copy and Ctrl+Insert.
#include "view/copy_selection.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "app/commands.h"
#include "app/shell.h"
#include "document/file_buffer.h"
#include "platform/clipboard.h"
#include "platform/testing.h"
#include "resources/ids.h"
#include "settings/options.h"
#include "tests/app/main_window_fixture.h"
#include "view/selection_state.h"
#include "view/track_selection.h"

namespace {

SelectionRange R(std::int64_t startLine, std::int64_t endLine, int startColumn, int endColumn) {
  return SelectionRange{ViewRow{startLine}, ViewRow{endLine}, Column{startColumn},
                        Column{endColumn}};
}

class CopyTest : public MainWindowTest {
 protected:
  std::string Gather(const SelectionRange& range, bool* cut = nullptr) {
    std::vector<char> block(CLIPBOARD_LIMIT);
    bool wasCut = false;
    ULONG n =
        GatherSelection(Doc().fileBuffer, range, (displayOptions.displayMode & DISPLAY_HEX) != 0,
                        block.data(), CLIPBOARD_LIMIT, &wasCut);
    if (cut) *cut = wasCut;
    EXPECT_EQ(block[n], 0);
    return std::string(block.data(), n);
  }
  // The clipboard's text in the program's form.
  std::string ClipboardBlock() {
    ULONG sel = WinQueryClipbrdData(hab, CF_TEXT);
    return sel ? std::string(reinterpret_cast<const char*>(MAKEP(sel))) : std::string();
  }
  void PutOnClipboard(const std::string& text) {
    SEL sel;
    ASSERT_TRUE(DosAllocSeg(static_cast<ULONG>(text.size() + 1), &sel, SEG_GIVEABLE));
    std::memcpy(MAKEP(sel), text.c_str(), text.size() + 1);
    WinOpenClipbrd(hab);
    WinEmptyClipbrd(hab);
    WinSetClipbrdData(hab, sel, CF_TEXT, CFI_SELECTOR);
    WinCloseClipbrd(hab);
  }
  void Show(const SelectionRange& range) {
    View().selection.range = range;
    View().selection.shown = 1;
  }
};

TEST_F(CopyTest, LinesAreCopiedAsDisplayedEachWithCrLf) {
  Open(
      "first line\nsecond\tline\nthird\x01\x7F"
      "x\nfourth\n");
  struct Case {
    const char* what;
    int numbers;
    SelectionRange range;
    std::string text;
  } cases[] = {
      {"within one line", 0, R(0, 0, 2, 7), "rst l\r\n"},
      {"start, middle and end cut", 0, R(0, 2, 6, 3), "line\r\nsecond\tline\r\nthi\r\n"},
      {"up to the start of a line", 0, R(1, 3, 0, 0), "second\tline\r\nthird  x\r\n"},
      {"whole lines to their ends", 0, R(2, 3, 0, 6), "third  x\r\nfourth\r\n"},
      {"line numbers", 1, R(0, 1, 10, 13), "first line\r\n2         sec\r\n"},
      {"start cut inside the number", 1, R(2, 2, 5, 12), "     th\r\n"},
  };
  for (const Case& c : cases) {
    displayOptions.lineNumbers = static_cast<std::uint8_t>(c.numbers);
    EXPECT_EQ(Gather(c.range), c.text) << c.what;
  }
}

TEST_F(CopyTest, HexRowsAreCopiedWholeWhateverTheColumns) {
  Open("0123456789abcdefGHIJKLMNOPQRSTUV!");
  displayOptions.displayMode = DISPLAY_HEX;
  std::string text = Gather(R(0, 2, 50, 45));
  ASSERT_EQ(text.size(), 3u * 62);
  EXPECT_EQ(text.substr(0, 62), "0000:0000 3031323334353637 3839616263646566 0123456789abcdef\r\n");
  // The last row holds only the byte the file has.
  EXPECT_EQ(text.substr(62 * 2 + 44, 16), "!               ");
  // Rows beyond the file's last byte are not there to copy.
  EXPECT_EQ(Gather(R(0, 40, 0, 0)).size(), 3u * 62);
}

TEST_F(CopyTest, TheLimitCutsAtTheLastWholeLineBelow64K) {
  // 98 characters and CR LF: 100 bytes a line.
  std::string line(98, 'x');
  std::string file;
  for (int i = 0; i < 700; ++i) file += line + "\n";
  Open(file);
  struct Case {
    const char* what;
    SelectionRange range;
    ULONG bytes;
    bool cut;
  } cases[] = {
      {"below the limit", R(0, 9, 0, 98), 1000, false},
      // 655 lines are 65,500 bytes; one more would reach 65,600.
      {"the whole file", R(0, 699, 0, 98), 65500, true},
      // 65,500 + 32 + 2 = 65,534 leaves room for the zero; 33 would not.
      {"fits exactly", R(0, 655, 0, 32), 65534, false},
      {"one byte over", R(0, 655, 0, 33), 65500, true},
  };
  for (const Case& c : cases) {
    bool cut = false;
    std::string text = Gather(c.range, &cut);
    EXPECT_EQ(text.size(), c.bytes) << c.what;
    EXPECT_EQ(cut, c.cut) << c.what;
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n") << c.what;
  }
}

TEST_F(CopyTest, GatheringStopsAtTheLimitWithoutWalkingTheRestOfTheRange) {
  std::string file;
  for (int i = 0; i < 20000; ++i) file += "line " + std::to_string(i) + "\n";
  Open(file);
  auto start = std::chrono::steady_clock::now();
  bool cut = false;
  std::string text = Gather(R(0, 3'000'000'000LL, 0, 0), &cut);
  EXPECT_TRUE(cut);
  EXPECT_LT(text.size(), CLIPBOARD_LIMIT);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  // A range beyond what has been read ends where the lines end.
  EXPECT_EQ(Gather(R(19999, 3'000'000'000LL, 0, 0), &cut), "line 19999\r\n");
  EXPECT_FALSE(cut);
}

TEST_F(CopyTest, EditCopyPutsTheSelectionOnTheDesktopClipboardWithLfEnds) {
  Open("alpha\nbeta\ngamma\ndelta\n");
  Show(R(0, 2, 2, 3));
  DoCommand(Window(), hwndClient, IDM_COPY);
  EXPECT_EQ(PlatformDesktopClipboardText(), "pha\nbeta\ngam\n");
  EXPECT_EQ(ClipboardBlock(), "pha\r\nbeta\r\ngam\r\n");
  EXPECT_TRUE(boxes.empty());
  // The copy takes the selection away.
  EXPECT_EQ(View().selection.shown, 0);

  // Ctrl+Insert with nothing selected leaves another program's text alone.
  PutOnClipboard("kept\r\n");
  WinSetFocus(HWND_DESKTOP, hwndClient);
  EXPECT_TRUE(PlatformPressKeyWith(hwndClient, VK_INSERT, KC_CTRL));
  PlatformRunUntilIdle();
  EXPECT_EQ(PlatformDesktopClipboardText(), "kept\n");
  // With a selection it copies.
  Show(R(3, 3, 1, 4));
  EXPECT_TRUE(PlatformPressKeyWith(hwndClient, VK_INSERT, KC_CTRL));
  PlatformRunUntilIdle();
  EXPECT_EQ(PlatformDesktopClipboardText(), "elt\n");
}

TEST_F(CopyTest, SelectAllCopiesUpToTheLimitAndSaysSo) {
  std::string file;
  for (int i = 0; i < 3000; ++i) file += std::string(40, static_cast<char>('a' + i % 26)) + "\n";
  Open(file);
  DoCommand(Window(), hwndClient, IDM_SELECTALL);
  DoCommand(Window(), hwndClient, IDM_COPY);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Selected area exceeds clipboard limit (64K).Copy operation truncated");
  EXPECT_EQ(boxes[0].caption, "Scanlet");
  EXPECT_EQ(boxes[0].style, MB_OK | MB_ICONASTERISK);
  // 1,560 lines of 42 bytes are 65,520; one more would reach 65,562.
  std::string text = ClipboardBlock();
  EXPECT_EQ(text.size(), 65534u / 42 * 42);
  EXPECT_EQ(text.substr(0, 42), std::string(40, 'a') + "\r\n");
  EXPECT_EQ(View().selection.selectAll, 0);

  // A small document goes whole.
  boxes.clear();
  Open("x\ny\n");
  DoCommand(Window(), hwndClient, IDM_SELECTALL);
  DoCommand(Window(), hwndClient, IDM_COPY);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(PlatformDesktopClipboardText(), "x\ny\n");
}

// Select All made in one display covers the whole document in the next, just as
// a Select All made there: shorter lines than dump rows once left most lines out.
TEST_F(CopyTest, SelectAllCopiesWhatTheDisplayShowsAfterAChangeOfDisplay) {
  std::string file, whole;
  for (int i = 0; i < 40; ++i) {
    file += "line " + std::to_string(i) + "\n";
    whole += "line " + std::to_string(i) + "\r\n";
  }
  Open(file);
  auto copyAll = [this](bool changeBetween) {
    DoCommand(Window(), hwndClient, IDM_SELECTALL);
    if (changeBetween) DoCommand(Window(), hwndClient, IDM_HEXDISPLAY);
    DoCommand(Window(), hwndClient, IDM_COPY);
    return ClipboardBlock();
  };
  DoCommand(Window(), hwndClient, IDM_HEXDISPLAY);
  EXPECT_EQ(copyAll(true), whole) << "made in hex, copied in text";
  std::string dump = copyAll(true);
  EXPECT_EQ(copyAll(false), dump) << "made in text, copied in hex";
  EXPECT_TRUE(boxes.empty());
}

// A band stands for rows and columns of the display it was made in: a change of
// display takes it away, and Copy has nothing to copy.
TEST_F(CopyTest, AChangeOfDisplayTakesTheBandAway) {
  Open("alpha\nbeta\ngamma\ndelta\nepsilon\n");
  for (USHORT command : {IDM_HEXDISPLAY, IDM_HEXDISPLAY, IDM_LINENUMBERS}) {
    Show(R(0, 2, 1, 3));
    DoCommand(Window(), hwndClient, command);
    EXPECT_EQ(View().selection.shown, 0) << command;
    PutOnClipboard("kept\r\n");
    DoCommand(Window(), hwndClient, IDM_COPY);
    EXPECT_EQ(ClipboardBlock(), "kept\r\n") << command;
  }
}

}  // namespace

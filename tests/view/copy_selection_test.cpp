// Copy: the gathered text as the window shows it, the 16 MiB limit, and what the
// desktop's clipboard receives through Edit > Copy and Ctrl+Insert.
#include "view/copy_selection.h"

#include <gtest/gtest.h>

#include <algorithm>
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
  std::string Gather(const SelectionRange& range, bool* cut = nullptr, ULONG size = CLIPBOARD_LIMIT,
                     std::int64_t* rows = nullptr) {
    std::vector<char> block(size);
    Gathered gathered =
        GatherSelection(Doc().fileBuffer, range, (displayOptions.displayMode & DISPLAY_HEX) != 0,
                        block.data(), size);
    if (cut) *cut = gathered.cut;
    if (rows) *rows = gathered.rows;
    EXPECT_EQ(block[gathered.bytes], 0);
    return std::string(block.data(), gathered.bytes);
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
  // A selection of the open file, copied with line numbers on or off.
  struct CopyCase {
    const char* what;
    int numbers;
    SelectionRange range;
    std::string text;
  };
  void ExpectCopies(const std::vector<CopyCase>& cases) {
    for (const CopyCase& c : cases) {
      displayOptions.lineNumbers = static_cast<std::uint8_t>(c.numbers);
      EXPECT_EQ(Gather(c.range), c.text) << c.what;
    }
  }
};

// A line end is copied only where the selection runs past the end of a line, as
// an editor copies: a selection inside a line, or up to its end, pastes into a
// shell without running it.
TEST_F(CopyTest, LinesAreCopiedAsDisplayedWithLineEndsWhereTheSelectionRunsOn) {
  Open(
      "first line\nsecond\tline\nthird\x01\x7F"
      "x\nfourth\n");
  ExpectCopies({
      {"within one line", 0, R(0, 0, 2, 7), "rst l"},
      {"to the end of its line", 0, R(1, 1, 7, 11), "line"},
      {"over three lines", 0, R(0, 2, 6, 3), "line\r\nsecond\tline\r\nthi"},
      {"up to the start of a line", 0, R(1, 3, 0, 0), "second\tline\r\nthird  x\r\n"},
      {"whole lines to their ends", 0, R(2, 3, 0, 6), "third  x\r\nfourth"},
      {"line numbers", 1, R(0, 1, 10, 13), "first line\r\n2         sec"},
      {"start cut inside the number", 1, R(2, 2, 5, 12), "     th"},
  });
}

// A line longer than a piece is shown in pieces but copied as the one line the
// file has: no line end between its pieces, and no blank number field inside it.
TEST_F(CopyTest, ALineCutIntoPiecesIsCopiedAsOneLine) {
  std::string longLine;
  for (int i = 0; i < 600; ++i) longLine += static_cast<char>('a' + i % 26);
  Open("short\n" + longLine + "\nlast\n");
  ExpectCopies({
      {"all of it and beyond", 0, R(0, 4, 0, 4), "short\r\n" + longLine + "\r\nlast"},
      {"from inside its second piece", 0, R(2, 4, 5, 2), longLine.substr(260) + "\r\nla"},
      {"ending inside its last piece", 0, R(1, 3, 0, 3), longLine.substr(0, 513)},
      // Each piece shows what fits beside the field, as on screen.
      {"with line numbers", 1, R(1, 4, 0, 14),
       "2         " + longLine.substr(0, 245) + longLine.substr(255, 245) + longLine.substr(510) +
           "\r\n3         last"},
  });
}

TEST_F(CopyTest, HexRowsAreCopiedWholeWhateverTheColumns) {
  Open("0123456789abcdefGHIJKLMNOPQRSTUV!");
  displayOptions.displayMode = DISPLAY_HEX;
  std::string text = Gather(R(0, 2, 50, 45));
  ASSERT_EQ(text.size(), 3u * 62 - 2);
  EXPECT_EQ(text.substr(0, 62), "0000:0000 3031323334353637 3839616263646566 0123456789abcdef\r\n");
  // The last row holds only the byte the file has.
  EXPECT_EQ(text.substr(62 * 2), "0000:0020 21                                !               ");
  // Rows beyond the file's last byte are not there to copy.
  EXPECT_EQ(Gather(R(0, 40, 0, 0)).size(), 3u * 62);
}

TEST_F(CopyTest, TheLimitCutsAtTheLastWholeLineBelowIt) {
  // 98 characters and CR LF: 100 bytes a line, in a block of 1,000.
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
      {"below the limit", R(0, 4, 0, 98), 498, false},
      // 9 lines are 900 bytes; one more would reach 1,000 and leave no room for the zero.
      {"the whole file", R(0, 699, 0, 98), 900, true},
      // 900 + 99 = 999 leaves room for the zero: the end line needs no line end.
      {"fits exactly", R(0, 9, 0, 98), 998, false},
      {"ends on the next line's start", R(0, 10, 0, 0), 900, true},
  };
  for (const Case& c : cases) {
    bool cut = false;
    std::string text = Gather(c.range, &cut, 1000);
    EXPECT_EQ(text.size(), c.bytes) << c.what;
    EXPECT_EQ(cut, c.cut) << c.what;
  }
}

TEST_F(CopyTest, GatheringStopsAtTheLimitWithoutWalkingTheRestOfTheRange) {
  std::string file;
  for (int i = 0; i < 20000; ++i) file += "line " + std::to_string(i) + "\n";
  Open(file);
  bool cut = false;
  std::int64_t rows = 0;
  std::string text = Gather(R(0, 3'000'000'000LL, 0, 0), &cut, 65535, &rows);
  EXPECT_TRUE(cut);
  EXPECT_LT(text.size(), 65535u);
  // The lines copied and the one that did not fit: none after it looked at.
  const auto copied = static_cast<std::int64_t>(std::count(text.begin(), text.end(), '\n'));
  EXPECT_GT(copied, 1000);
  EXPECT_EQ(rows, copied + 1);
  // A range beyond what has been read ends where the lines end: the last line
  // and the first one not there.
  EXPECT_EQ(Gather(R(19999, 3'000'000'000LL, 0, 0), &cut, CLIPBOARD_LIMIT, &rows),
            "line 19999\r\n");
  EXPECT_FALSE(cut);
  EXPECT_EQ(rows, 2);
}

TEST_F(CopyTest, EditCopyPutsTheSelectionOnTheDesktopClipboardWithLfEnds) {
  Open("alpha\nbeta\ngamma\ndelta\n");
  Show(R(0, 2, 2, 3));
  DoCommand(Window(), hwndClient, IDM_COPY);
  EXPECT_EQ(PlatformDesktopClipboardText(), "pha\nbeta\ngam");
  EXPECT_EQ(ClipboardBlock(), "pha\r\nbeta\r\ngam");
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
  EXPECT_EQ(PlatformDesktopClipboardText(), "elt");
}

TEST_F(CopyTest, SelectAllCopiesUpToTheLimitAndSaysSo) {
  // 90,000 lines of 200 characters: 18 MB, beyond the limit.
  std::string file;
  for (int i = 0; i < 90000; ++i) file += std::string(200, static_cast<char>('a' + i % 26)) + "\n";
  Open(file);
  DoCommand(Window(), hwndClient, IDM_SELECTALL);
  DoCommand(Window(), hwndClient, IDM_COPY);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text,
            "Selected area exceeds the clipboard limit of 16 MiB. Copy operation truncated");
  EXPECT_EQ(boxes[0].caption, "Scanlet");
  EXPECT_EQ(boxes[0].style, MB_OK | MB_ICONASTERISK);
  // The whole lines of 202 bytes (with CR LF) that leave room for the zero.
  std::string text = ClipboardBlock();
  EXPECT_EQ(text.size(), (16u * 1024 * 1024 - 1) / 202 * 202);
  EXPECT_EQ(text.substr(0, 202), std::string(200, 'a') + "\r\n");
  EXPECT_EQ(View().selection.selectAll, 0);

  // A small document goes whole.
  boxes.clear();
  Open("x\ny\n");
  DoCommand(Window(), hwndClient, IDM_SELECTALL);
  DoCommand(Window(), hwndClient, IDM_COPY);
  EXPECT_TRUE(boxes.empty());
  // Select All takes the document whole, the last line's end included.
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

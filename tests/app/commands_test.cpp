// Menu commands and menu state, on the real main window: display switches that
// keep the place in the file, item states, Mark, Clear and the accelerators.
#include "app/commands.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "app/shell.h"
#include "app/view_state.h"
#include "document/document_loader.h"
#include "document/file_buffer.h"
#include "document/formatting.h"
#include "platform/resources.h"
#include "platform/testing.h"
#include "resources/resources.h"
#include "settings/options.h"
#include "settings/status_message.h"
#include "tests/app/main_window_fixture.h"
#include "view/display_metrics.h"
#include "view/selection_state.h"

namespace {

// Asks the menu window itself for item attributes. Those are only as fresh as the last update of
// their pull-down, so a test calls SetMenuState, or sends WM_INITMENU, before it reads them.
class CommandsTest : public MainWindowTest {
 protected:
  // TRUE makes the menu bar look through its pull-downs for the item as well. The result holds
  // only the bits of mask that are set.
  USHORT Attribute(USHORT item, USHORT mask) {
    return static_cast<USHORT>(
        WinSendMsg(hwndMenu, MM_QUERYITEMATTR, MPFROM2SHORT(item, TRUE), MPFROMSHORT(mask)));
  }
  bool Enabled(USHORT item) { return !Attribute(item, MIA_DISABLED); }
  bool Checked(USHORT item) { return Attribute(item, MIA_CHECKED) != 0; }
};

// Lines of varying length, so that text lines and hex rows do not line up.
std::string VaryingLines(int count) {
  std::string s;
  for (int i = 0; i < count; ++i)
    s += std::string(static_cast<std::size_t>(i % 37), 'a' + i % 26) + "\n";
  return s;
}

// The steps form a chain: each starts from the mode that the one before it left, so their order
// matters.
TEST_F(CommandsTest, DisplayCommandsSwitchModesAndChecks) {
  Open(VaryingLines(50));
  struct Step {
    USHORT command;
    USHORT mode;
  } steps[] = {
      {IDM_ASCIIDISPLAY, DISPLAY_TEXT},                 // already text: nothing
      {IDM_7BITDISPLAY, DISPLAY_TEXT | DISPLAY_7BIT},   // 3
      {IDM_ASCIIDISPLAY, DISPLAY_TEXT | DISPLAY_7BIT},  // still nothing with 7 bit on
      {IDM_HEXDISPLAY, DISPLAY_HEX},                    // hex clears 7 bit
      {IDM_7BITDISPLAY, DISPLAY_HEX | DISPLAY_7BIT},    // 6
      {IDM_HEXDISPLAY, DISPLAY_TEXT},                   // back to text, 7 bit cleared
  };
  for (const Step& s : steps) {
    DoCommand(Window(), hwndClient, s.command);
    EXPECT_EQ(displayOptions.displayMode, s.mode) << "after command " << s.command;
  }
  // The table ended in plain text, so these two commands give hex with 7 bit. The View pull-down
  // must then check both items and grey Line Numbers.
  DoCommand(Window(), hwndClient, IDM_HEXDISPLAY);
  DoCommand(Window(), hwndClient, IDM_7BITDISPLAY);
  SetMenuState(Window(), IDM_VIEWMENU);
  EXPECT_TRUE(Checked(IDM_HEXDISPLAY));
  EXPECT_TRUE(Checked(IDM_7BITDISPLAY));
  EXPECT_FALSE(Checked(IDM_ASCIIDISPLAY));
  EXPECT_FALSE(Enabled(IDM_LINENUMBERS));

  // The character column of the dump shows the bytes with the eighth bit cleared.
  char row[HEX_ROW_BUFFER_SIZE];
  // The display is still hex with 7 bit, and opening a file must not reset it. 0xC1 without its
  // top bit is 0x41, 'A'. A full row is 60 characters: 44 before the character column and 16 in
  // it.
  std::string high(16, static_cast<char>(0xC1));
  Open(high);
  ASSERT_EQ(GetHexRow(Doc().fileBuffer, HexRow{0}, row), 60);
  EXPECT_EQ(std::string(row + 44), std::string(16, 'A'));
}

// No line is longer than 36 characters, so here a view row in text display has the same number as
// its line.
TEST_F(CommandsTest, SwitchingKeepsThePlaceInTheFile) {
  Open(VaryingLines(400));
  SetTopLine(View(), ViewRow{120}, Placement::TOP);
  FileOffset offset = LineOffset(Doc().fileBuffer, Line{120});
  DoCommand(Window(), hwndClient, IDM_HEXDISPLAY);
  EXPECT_EQ(View().topLine.value(), static_cast<std::int64_t>(offset.value() / 16));
  SetTopLine(View(), ViewRow{77}, Placement::TOP);
  DoCommand(Window(), hwndClient, IDM_HEXDISPLAY);
  EXPECT_EQ(displayOptions.displayMode, DISPLAY_TEXT);
  const Line top{View().topLine.value()};
  EXPECT_EQ(top, LineAtOffset(Doc().fileBuffer, FileOffset{77 * 16}));
  // These two checks bracket the offset without relying on LineAtOffset: the top line starts at or
  // before it and the next line starts after it.
  EXPECT_LE(LineOffset(Doc().fileBuffer, top), FileOffset{77 * 16});
  EXPECT_GT(LineOffset(Doc().fileBuffer, top + LineCount{1}), FileOffset{77 * 16});
}

TEST_F(CommandsTest, ItemsFollowTheDocumentSelectionAndMark) {
  const USHORT documentItems[] = {IDM_CLEAR, IDM_FILEPRINT, IDM_FILEINFO, IDM_FIND,
                                  IDM_NEXT,  IDM_REVERSE,   IDM_MARK,     IDM_SELECTALL};
  // Without this update the items would still carry the state they were created with, which is
  // enabled.
  for (USHORT pulldown : {IDM_FILEMENU, IDM_EDITMENU, IDM_SEARCHMENU})
    SetMenuState(Window(), pulldown);
  for (USHORT item : documentItems) EXPECT_FALSE(Enabled(item)) << item;
  EXPECT_FALSE(Checked(IDM_MARK));
  EXPECT_FALSE(Enabled(IDM_COPY));
  EXPECT_TRUE(Enabled(IDM_OPEN));
  EXPECT_TRUE(Enabled(IDM_EXIT));

  Open(VaryingLines(10));
  for (USHORT pulldown : {IDM_FILEMENU, IDM_EDITMENU, IDM_SEARCHMENU})
    SetMenuState(Window(), pulldown);
  for (USHORT item : documentItems) EXPECT_TRUE(Enabled(item)) << item;
  EXPECT_FALSE(Enabled(IDM_COPY));
  EXPECT_FALSE(Enabled(IDM_EDITPRINT));

  // The selection is written straight into the view's record and Mark is switched on before the
  // pull-down is updated, so a single update has to show both.
  View().selection.selectAll = 0xFFFF;
  DoCommand(Window(), hwndClient, IDM_MARK);
  SetMenuState(Window(), IDM_EDITMENU);
  EXPECT_TRUE(Enabled(IDM_COPY));
  EXPECT_TRUE(Enabled(IDM_EDITPRINT));
  EXPECT_TRUE(Checked(IDM_MARK));
  // The same command switches Mark off again.
  DoCommand(Window(), hwndClient, IDM_MARK);
  SetMenuState(Window(), IDM_EDITMENU);
  EXPECT_FALSE(Checked(IDM_MARK));

  SetMenuState(Window(), IDM_VIEWMENU);
  EXPECT_TRUE(Enabled(IDM_LINENUMBERS));
  DoCommand(Window(), hwndClient, IDM_LINENUMBERS);
  SetMenuState(Window(), IDM_VIEWMENU);
  EXPECT_TRUE(Checked(IDM_LINENUMBERS));
  EXPECT_EQ(displayOptions.lineNumbers, 1);
}

TEST_F(CommandsTest, MarkShowsAFlashingCursorAtTheTopLeft) {
  Open(VaryingLines(10));
  // The cursor belongs to the window with the focus, so the client gets the focus before Mark
  // creates one.
  WinSetFocus(HWND_DESKTOP, hwndClient);
  DoCommand(Window(), hwndClient, IDM_MARK);
  CURSORINFO info;
  ASSERT_TRUE(WinQueryCursorInfo(HWND_DESKTOP, &info));
  SWP swp;
  WinQueryWindowPos(hwndClient, &swp);
  EXPECT_EQ(info.hwnd, hwndClient);
  EXPECT_EQ(info.x, 0);
  // Window coordinates start at the bottom left, so the top row's cursor stands one line height
  // below the upper edge: with a height of 400 and lines of 16, y is 384.
  EXPECT_EQ(info.y, swp.cy - displayMetrics.lineHeight);
  EXPECT_EQ(info.cy, displayMetrics.lineHeight);
  EXPECT_TRUE(info.fs & CURSOR_FLASH);
  DoCommand(Window(), hwndClient, IDM_MARK);
  EXPECT_FALSE(WinQueryCursorInfo(HWND_DESKTOP, &info));
}

TEST_F(CommandsTest, ClearWhileReadingStopsTheReaderAndLeavesAnUntitledWindow) {
  // 400,000 lines of 30 bytes make 12,000,000 bytes, enough to keep the reader busy when Clear
  // comes.
  std::string big;
  for (int i = 0; i < 400000; ++i) big += "a line of some length to read\n";
  ASSERT_EQ(OpenDocument(Doc(), hwndFrame, MakeFile(big).c_str()), 1);
  DoCommand(Window(), hwndClient, IDM_CLEAR);
  // No message is handled between the command and this check, so Clear itself must have ended the
  // reader before returning.
  EXPECT_FALSE(Doc().ReaderActive.IsSet());
  EXPECT_EQ(Doc().fileBuffer.documentName[0], 0);
  EXPECT_EQ(View().lineCount.value(), 0);
  char title[100];
  WinQueryWindowText(hwndTitleBar, sizeof title, title);
  EXPECT_STREQ(title, "Scanlet (untitled)");
  // Messages still queued from the reading are handled only now, with no document left, and must
  // not raise a box.
  PlatformRunUntilIdle();
  EXPECT_TRUE(boxes.empty());
}

TEST_F(CommandsTest, AcceleratorsFireBeforeAnyPullDownAndDoNoHarmWithoutADocument) {
  WinSetFocus(HWND_DESKTOP, hwndClient);
  struct Key {
    USHORT vk;
    USHORT flags;
  } keys[] = {{VK_F8, 0}, {VK_F9, 0}, {VK_INSERT, KC_CTRL}};  // F7 opens the Search dialog
  for (const Key& k : keys) {
    EXPECT_TRUE(PlatformPressKeyWith(hwndClient, k.vk, k.flags));
    PlatformRunUntilIdle();
  }
  EXPECT_TRUE(boxes.empty());
  EXPECT_FALSE(PlatformQuitSeen());
  // F3 comes last because it ends the program; the check before it shows that no earlier key did.
  EXPECT_TRUE(PlatformPressKeyWith(hwndClient, VK_F3, 0));
  PlatformRunUntilIdle();
  EXPECT_TRUE(PlatformQuitSeen());
}

TEST_F(CommandsTest, DesktopKeysReachTheirCommandsOnlyWhileTheItemCouldBeChosen) {
  WinSetFocus(HWND_DESKTOP, hwndClient);
  // Before any pull-down has opened the items carry no state; a key brings its
  // pull-down up to date first, so without a document Next is greyed and ignored.
  ASSERT_TRUE(Enabled(IDM_NEXT));
  EXPECT_TRUE(PlatformPressKeyWith(hwndClient, 0, KC_CTRL, 'g'));
  PlatformRunUntilIdle();
  // The key belongs to Next, but Reverse turns grey too: the pull-down is updated as a whole.
  EXPECT_FALSE(Enabled(IDM_NEXT));
  EXPECT_FALSE(Enabled(IDM_REVERSE));
  EXPECT_TRUE(boxes.empty());

  // Select All is greyed without a document: Ctrl+A does nothing; with one it
  // selects everything, as the menu item does.
  EXPECT_TRUE(PlatformPressKeyWith(hwndClient, 0, KC_CTRL, 'a'));
  PlatformRunUntilIdle();
  EXPECT_EQ(View().selection.selectAll, 0);

  Open(VaryingLines(5));
  // Opening a document does not touch the greyed items by itself here; the key has to update its
  // pull-down again, which enables Reverse.
  EXPECT_TRUE(PlatformPressKeyWith(hwndClient, 0, KC_CTRL | KC_SHIFT, 'g'));
  PlatformRunUntilIdle();
  EXPECT_TRUE(Enabled(IDM_REVERSE));
  EXPECT_TRUE(PlatformPressKeyWith(hwndClient, 0, KC_CTRL, 'a'));
  PlatformRunUntilIdle();
  EXPECT_NE(View().selection.selectAll, 0);

  EXPECT_FALSE(PlatformQuitSeen());
  EXPECT_TRUE(PlatformPressKeyWith(hwndClient, 0, KC_CTRL, 'q'));
  PlatformRunUntilIdle();
  EXPECT_TRUE(PlatformQuitSeen());
}

}  // namespace

// A gzip file through the real window: the title names the compression, Raw
// Bytes shows the compressed bytes and back, and a cut-off copy says once where
// decoding stopped.
class CompressedCommandsTest : public CommandsTest {
 protected:
  // gzopen writes over the empty file that MakeFile made. gzclose must run before the file is
  // read, since it flushes the remaining data and writes the gzip trailer.
  std::string Gzip(const std::string& content) {
    std::string path = MakeFile("");
    gzFile out = gzopen(path.c_str(), "wb");
    gzwrite(out, content.data(), static_cast<unsigned>(content.size()));
    gzclose(out);
    return path;
  }
  std::string Title() {
    // The 40 extra bytes hold the program name, the longest suffix used here, " (gzip, raw
    // bytes)", and the terminating null.
    char title[CCHMAXPATH + 40];
    WinQueryWindowText(hwndTitleBar, sizeof title, title);
    return title;
  }
  // Counts from 0, so Line(1) is the second line. Within this class the method hides the type of
  // the same name, hence ::Line.
  std::string Line(std::int64_t n) {
    char text[LINE_TEXT_BUFFER_SIZE];
    return std::string(text,
                       static_cast<std::size_t>(GetLineText(Doc().fileBuffer, ::Line{n}, text)));
  }
  // Waits for the reader to end, then handles the messages it left, so that title and view are up
  // to date. A failed ASSERT leaves only this method; the calling test goes on.
  void Read(const std::string& path) {
    ASSERT_EQ(OpenDocument(Doc(), hwndFrame, path.c_str()), 1);
    PlatformRunUntil([this] { return !Doc().ReaderActive.IsSet(); });
    PlatformRunUntilIdle();
  }
};

TEST_F(CompressedCommandsTest, RawBytesSwitchesBetweenTheContentAndTheCompressedBytes) {
  std::string path = Gzip(VaryingLines(3000));
  Read(path);
  EXPECT_EQ(Title(), "Scanlet - " + path + " (gzip)");
  EXPECT_EQ(Line(1), "b");
  WinSendMsg(hwndClient, WM_INITMENU, MPFROMSHORT(IDM_VIEWMENU), 0);
  EXPECT_TRUE(Enabled(IDM_RAWBYTES));
  EXPECT_FALSE(Checked(IDM_RAWBYTES));

  DoCommand(Window(), hwndClient, IDM_RAWBYTES);
  // Switching reads the file again from disk, so the title and size are checked only once the
  // reader has ended.
  PlatformRunUntil([this] { return !Doc().ReaderActive.IsSet(); });
  EXPECT_EQ(Title(), "Scanlet - " + path + " (gzip, raw bytes)");
  EXPECT_EQ(Doc().compressed, nullptr);
  FILE* f = std::fopen(path.c_str(), "rb");
  std::fseek(f, 0, SEEK_END);
  // With raw bytes the document is exactly as long as the file on disk, not as long as its
  // unpacked content.
  EXPECT_EQ(Doc().fileBuffer.fileSize.load().value(), static_cast<std::uint64_t>(std::ftell(f)));
  std::fclose(f);
  WinSendMsg(hwndClient, WM_INITMENU, MPFROMSHORT(IDM_VIEWMENU), 0);
  EXPECT_TRUE(Checked(IDM_RAWBYTES));

  DoCommand(Window(), hwndClient, IDM_RAWBYTES);
  PlatformRunUntil([this] { return !Doc().ReaderActive.IsSet(); });
  EXPECT_EQ(Title(), "Scanlet - " + path + " (gzip)");
  EXPECT_EQ(Line(1), "b");

  Open("plain\n");
  WinSendMsg(hwndClient, WM_INITMENU, MPFROMSHORT(IDM_VIEWMENU), 0);
  EXPECT_FALSE(Enabled(IDM_RAWBYTES));
  EXPECT_TRUE(boxes.empty());
}

// Unpacked content is never followed: Follow End is off in the menu, and F,
// Ctrl+End and -f show the end without saying Following.
TEST_F(CompressedCommandsTest, ContentIsShownToItsEndButNeverFollowed) {
  Read(Gzip(VaryingLines(3000)));
  WinSendMsg(hwndClient, WM_INITMENU, MPFROMSHORT(IDM_VIEWMENU), 0);
  EXPECT_FALSE(Enabled(IDM_FOLLOW));
  for (auto [vk, flags, character] :
       {std::tuple<USHORT, USHORT, char>{0, 0, 'F'}, {VK_END, KC_CTRL, 0}}) {
    SCOPED_TRACE(vk);
    // Each round goes back to the top first; otherwise the second key would find the view already
    // at the end and prove nothing.
    PlatformPressKeyWith(hwndClient, 0, 0, 'g');
    PlatformRunUntilIdle();
    ASSERT_EQ(View().topLine, ViewRow{0});
    PlatformPressKeyWith(hwndClient, vk, flags, character);
    PlatformRunUntilIdle();
    EXPECT_GT(View().topLine, ViewRow{0});
    EXPECT_FALSE(Window().followMode);
    EXPECT_STREQ(QueryStatusMessage(), "");
  }
}

TEST_F(CompressedCommandsTest, ACutOffFileSaysOnceWhereDecodingStopped) {
  std::string whole = Gzip(VaryingLines(200000));
  std::string bytes;
  {
    FILE* f = std::fopen(whole.c_str(), "rb");
    char buffer[65536];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.append(buffer, n);
    std::fclose(f);
  }
  // Half the file loses the trailer and much of the packed data, yet leaves plenty to decode, so
  // opening succeeds and the error comes up during reading.
  bytes.resize(bytes.size() / 2);
  Read(MakeFile(bytes));
  ASSERT_TRUE(PlatformRunUntil([this] { return !boxes.empty(); }));
  // Handles whatever is still queued, so that a second box would be counted below.
  PlatformRunUntilIdle();
  ASSERT_EQ(boxes.size(), 1u);
  // rfind with position 0 matches only at the start of the text, so a result of 0 means that the
  // message begins with these words.
  EXPECT_EQ(boxes[0].text.rfind("Decoding stopped at byte ", 0), 0u) << boxes[0].text;
  EXPECT_NE(boxes[0].text.find("the compressed file ends before its content does"),
            std::string::npos)
      << boxes[0].text;
}

// A file damaged before any of its content: one box says where and why, and no
// document is left (the reader's own word of it finds none).
TEST_F(CompressedCommandsTest, AFileThatGivesNoContentSaysWhyOnce) {
  std::string whole = Gzip(VaryingLines(1000));
  FILE* f = std::fopen(whole.c_str(), "rb");
  // A gzip header without a file name takes 10 bytes, so only 2 bytes of packed data follow it.
  char head[12];
  ASSERT_EQ(std::fread(head, 1, sizeof head, f), sizeof head);
  std::fclose(f);
  // Unlike the file cut in half, this one makes OpenDocument itself fail.
  EXPECT_EQ(OpenDocument(Doc(), hwndFrame, MakeFile(std::string(head, sizeof head)).c_str()), 0);
  PlatformRunUntil([this] { return !Doc().ReaderActive.IsSet(); });
  PlatformRunUntilIdle();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text.rfind("Decoding stopped at byte ", 0), 0u) << boxes[0].text;
  EXPECT_EQ(Doc().compressed, nullptr);
}

// The status line under the main view: its text, its place in the frame, its
// menu item and its message.
#include "app/status_line.h"

#include <gtest/gtest.h>

#include <string>

#include "app/commands.h"
#include "app/view_state.h"
#include "platform/testing.h"
#include "resources/ids.h"
#include "settings/options.h"
#include "settings/status_message.h"
#include "tests/app/main_window_fixture.h"
#include "view/display_metrics.h"

namespace {

// Checks the status line at two levels: FormatStatusLine alone, on StatusFacts filled in by hand,
// and the real line in a main window. The window tests act through DoCommand, messages and key
// presses, then compare the text or position the line has afterwards. The status message and the
// view flags live outside the window, so each test ends by putting them back before the fixture is
// torn down.
class StatusLineTest : public MainWindowTest {
 protected:
  void TearDown() override {
    SetStatusMessage(nullptr);
    displayOptions.viewFlags = 0;
    MainWindowTest::TearDown();
  }
  // Runs the queue until idle before reading, so that updates still pending from a command or key
  // are in the text.
  std::string Shown() {
    PlatformRunUntilIdle();
    return StatusLineText(hwndFrame);
  }
  SWP PosOf(HWND hwnd) {
    SWP swp{};
    WinQueryWindowPos(hwnd, &swp);
    return swp;
  }
};

TEST(StatusLineText, SaysWhereTheViewIsInWhatForm) {
  struct Case {
    StatusFacts facts;
    const char* text;
  };
  // The view at the start of a 4,000-byte file; reading, hex, end and utf8 are copies with a few
  // fields changed. Piece 1 is not named in the text, while piece 3 is.
  StatusFacts top;
  top.loaded = true;
  top.fileLine = 1;
  top.piece = 1;
  top.lineCount = 34070089;
  top.fileSize = 4000;
  top.displayMode = DISPLAY_TEXT;
  top.tabInterval = 8;
  StatusFacts reading = top;
  reading.reading = true;
  reading.fileLine = 2071;
  reading.piece = 3;
  reading.offset = 1000;
  StatusFacts hex = top;
  hex.displayMode = DISPLAY_HEX | DISPLAY_7BIT;
  hex.offset = 0x12345670;
  // One byte short of the end reads 99%, because the percentage is rounded down; 100% appears in
  // the case whose offset equals the size.
  hex.fileSize = 0x12345671;
  // A file of 4 GiB or more shows the dump's wider address.
  StatusFacts wide = hex;
  wide.offset = 0x100000010;
  wide.fileSize = 0x200000000;
  StatusFacts end = top;
  end.offset = end.fileSize;
  end.message = "Following";
  StatusFacts utf8 = top;
  utf8.displayMode = DISPLAY_TEXT | DISPLAY_UTF8;
  // With loaded left at its default, the text has no line, offset or percentage, just the form and
  // the tabs.
  StatusFacts none;
  none.displayMode = DISPLAY_TEXT;
  none.tabInterval = 0;
  const Case cases[] = {
      {top, "Line 1 of 34,070,089   Offset 0   0%   ASCII   Tab 8"},
      {reading,
       "Line 2,071 (piece 3) of 34,070,089 reading...   Offset 1,000   25%   ASCII   Tab 8"},
      {hex, "Line 1 of 34,070,089   Offset 1234:5670   99%   Hex 7-bit   Tab 8"},
      {wide, "Line 1 of 34,070,089   Offset 0001:0000:0010   50%   Hex 7-bit   Tab 8"},
      {end, "Line 1 of 34,070,089   Offset 4,000   100%   ASCII   Tab 8   Following"},
      {none, "ASCII   Tab 0"},
      {utf8, "Line 1 of 34,070,089   Offset 0   0%   UTF-8   Tab 8"},
  };
  // A plain TEST has no fixture to prepare the program, so the resources are registered here
  // before the first text is formatted.
  DosRegisterResources(&ProgramResources());
  for (const Case& c : cases) {
    char text[STATUS_TEXT_SIZE];
    // The result is the length without the terminating zero.
    EXPECT_EQ(FormatStatusLine(c.facts, text), static_cast<int>(std::string(c.text).size()));
    EXPECT_STREQ(text, c.text);
  }
}

TEST_F(StatusLineTest, StandsUnderTheViewUntilTheMenuTurnsItOff) {
  HWND line = StatusLineOf(hwndFrame);
  ASSERT_NE(line, nullptr);
  ASSERT_TRUE(WinIsWindowVisible(line));
  SWP status = PosOf(line), client = PosOf(hwndClient), frame = PosOf(hwndFrame);
  EXPECT_EQ(status.cx, frame.cx);
  EXPECT_GE(status.cy, displayMetrics.lineHeight / 2);
  // Window coordinates run upward: the view starts above the horizontal bar,
  // which stands on the status line.
  EXPECT_GT(client.y, status.y + status.cy - 1);
  EXPECT_EQ(Shown(), "ASCII   Tab 8");

  Open("one\ntwo\n");
  EXPECT_EQ(Shown(), "Line 1 of 2   Offset 0   0%   ASCII   Tab 8");
  LONG rows = VisibleLines(&View());

  DoCommand(Window(), hwndClient, IDM_STATUSLINE);
  PlatformRunUntilIdle();
  EXPECT_FALSE(WinIsWindowVisible(line));
  EXPECT_EQ(displayOptions.viewFlags, VIEW_NO_STATUS_LINE);
  // The view gains exactly the height the hidden line gives up. That may be less than a whole text
  // row, so the next check lets the row count stay as it was.
  EXPECT_EQ(PosOf(hwndClient).cy, client.cy + status.cy);
  EXPECT_GE(VisibleLines(&View()), rows);

  DoCommand(Window(), hwndClient, IDM_STATUSLINE);
  PlatformRunUntilIdle();
  EXPECT_TRUE(WinIsWindowVisible(line));
  EXPECT_EQ(PosOf(hwndClient).cy, client.cy);
}

TEST_F(StatusLineTest, FollowsTheTopRowAndTheMarkCursor) {
  std::string text;
  for (int i = 0; i < 200; ++i) text += "line " + std::to_string(i) + "\n";
  Open(text);
  WinSendMsg(hwndClient, WM_VSCROLL, 0, MPFROM2SHORT(0, SB_PAGEDOWN));
  LONG rows = VisibleLines(&View());
  std::string offset = std::to_string(LineOffset(Doc().fileBuffer, Line{rows}).value());
  EXPECT_EQ(Shown().rfind("Line " + std::to_string(rows + 1) + " of 200   Offset " + offset, 0), 0u)
      << Shown();

  DoCommand(Window(), hwndClient, IDM_MARK);
  WinSetFocus(HWND_DESKTOP, hwndClient);
  for (int i = 0; i < 3; ++i) PlatformPressKeyWith(hwndClient, VK_DOWN, 0);
  // In mark mode the line reports the cursor, not the top row: it starts on line rows + 1, and
  // three Downs make that rows + 4. Searching with rfind from position 0 tests for a prefix.
  EXPECT_EQ(Shown().rfind("Line " + std::to_string(rows + 4) + " of 200", 0), 0u) << Shown();
  DoCommand(Window(), hwndClient, IDM_MARK);

  DoCommand(Window(), hwndClient, IDM_HEXDISPLAY);
  // The whole text is 1,690 bytes, or 0x69A, so the last four digits of any address in it begin
  // with 0.
  EXPECT_NE(Shown().find("Offset 0000:0"), std::string::npos) << Shown();
  EXPECT_NE(Shown().find("Hex   Tab 8"), std::string::npos) << Shown();
}

TEST_F(StatusLineTest, CountsTheFilesLinesAndTellsThePieceOfALongOne) {
  Open("x\n" + std::string(600, 'y') + "\nz");
  DoCommand(Window(), hwndClient, IDM_MARK);
  WinSetFocus(HWND_DESKTOP, hwndClient);
  for (int i = 0; i < 2; ++i) PlatformPressKeyWith(hwndClient, VK_DOWN, 0);
  // Two Downs pass "x" and the first piece of the long line. That line starts at offset 2 and its
  // first piece holds 255 bytes, so the second begins at 257. The total stays 3, since pieces are
  // not counted as lines and "z" counts without a newline.
  EXPECT_EQ(Shown().rfind("Line 2 (piece 2) of 3   Offset 257", 0), 0u) << Shown();
}

TEST_F(StatusLineTest, AMessageStandsForItsTimeOrUntilReplaced) {
  SetStatusMessage("Search cancelled", STATUS_MESSAGE_KEPT);
  EXPECT_EQ(Shown(), "ASCII   Tab 8   Search cancelled");
  SetStatusMessage(std::string(200, 'x').c_str(), STATUS_MESSAGE_KEPT);
  // Text too long for the buffer is cut to leave room for the terminating zero.
  EXPECT_EQ(QueryStatusMessage(), std::string(STATUS_MESSAGE_SIZE - 1, 'x'));
  SetStatusMessage("");
  EXPECT_EQ(Shown(), "ASCII   Tab 8");
  SetStatusMessage("Following", 1);
  // An expired message reads back as an empty string, not as null, so its first character can be
  // tested directly.
  EXPECT_TRUE(PlatformRunUntil([] { return QueryStatusMessage()[0] == '\0'; }));
  EXPECT_EQ(Shown(), "ASCII   Tab 8");
}

}  // namespace

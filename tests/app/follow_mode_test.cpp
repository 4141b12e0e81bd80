// Follow mode in the real main window while a writer appends: the end stays in
// view in text and hex display, a key or scroll that moves the view stops it
// and F or Ctrl+End starts it again; a replaced file is read again in follow
// mode and only told of otherwise, on the status line; Reload keeps the line
// in view.
#include "app/follow_mode.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/commands.h"
#include "app/view_state.h"
#include "document/file_buffer.h"
#include "platform/window.h"
#include "resources/ids.h"
#include "settings/status_message.h"
#include "tests/app/main_window_fixture.h"

namespace {

constexpr int LIMIT_MS = 60000;

std::string Numbered(int from, int count) {
  std::string s;
  for (int i = from; i < from + count; ++i) s += "line " + std::to_string(i) + "\n";
  return s;
}

class FollowModeTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    WinSetWindowPos(hwndFrame, nullptr, 0, 0, 600, 400, SWP_SIZE | SWP_MOVE | SWP_SHOW);
    PlatformRunUntilIdle();
  }
  void TearDown() override {
    displayOptions.displayMode = DISPLAY_TEXT;
    MainWindowTest::TearDown();
  }
  void OpenFollowed(const std::string& bytes) {
    path = MakeFile(bytes);
    ASSERT_EQ(OpenDocument(Doc(), hwndFrame, path.c_str()), 1);
    ASSERT_TRUE(PlatformRunUntil([this] { return !Doc().ReaderActive.IsSet(); }, LIMIT_MS));
    PlatformRunUntilIdle();
  }
  // Another thread appends, as a program writing a log does.
  void Append(const std::string& bytes) {
    std::thread([&] { std::ofstream(path, std::ios::binary | std::ios::app) << bytes; }).join();
  }
  // Until the document holds the whole file as it is now, the follower has
  // ended its step and the view has taken every line or row: the bytes are in
  // before the step ends, and the window hears of them after.
  bool WaitForFileEnd() {
    std::uintmax_t size = std::filesystem::file_size(path);
    const FileBuffer& fb = Doc().fileBuffer;
    return PlatformRunUntil(
        [&] {
          PlatformRunUntilIdle(0);
          ViewRowCount all = (displayOptions.displayMode & DISPLAY_HEX)
                                 ? ViewRowsOf(AvailableHexRows(fb))
                                 : ViewRowsOf(fb.linesAvailable.load());
          return AvailableBytes(fb).value() == size &&
                 fb.totalLines.load() == fb.linesAvailable.load() && View().linesWithContent == all;
        },
        LIMIT_MS);
  }
  void Key(USHORT key, USHORT flags = 0, char character = 0) {
    PlatformPressKeyWith(hwndClient, key, flags, character);
    PlatformRunUntilIdle();
  }
  // Whether the last line or dump row read is on screen.
  bool EndInView() {
    ViewRow last = ViewRow{0} + View().linesWithContent - ViewRowCount{1};
    return last >= View().topLine && last < View().topLine + ViewRowCount(VisibleLines(&View()));
  }
  std::string path;
};

// What a step that shifts the window and draws only its new rows leaves on
// screen is what drawing the whole window gives.
TEST_F(FollowModeTest, TheEndStaysInViewAsLinesArriveInTextAndHex) {
  auto pixels = [&] {
    std::vector<COLOR> all;
    for (LONG y = View().cyClient - 1; y >= 0; --y)
      for (LONG x = 0; x < View().cxClient; ++x)
        all.push_back(PlatformQueryPixel(hwndClient, x, y));
    return all;
  };
  for (USHORT mode : {DISPLAY_TEXT, DISPLAY_HEX}) {
    SCOPED_TRACE(mode);
    displayOptions.displayMode = mode;
    OpenFollowed(Numbered(0, 10));
    DoCommand(Window(), hwndClient, IDM_FOLLOW);
    EXPECT_TRUE(Window().followMode);
    EXPECT_STREQ(QueryStatusMessage(), "Following");
    // More than a window, then less: a partial line, its end and a few lines.
    const std::string appends[] = {Numbered(10, 300), Numbered(310, 300), "partial",
                                   " line\n" + Numbered(610, 3), Numbered(613, 7)};
    for (const std::string& bytes : appends) {
      SCOPED_TRACE(bytes.size());
      Append(bytes);
      ASSERT_TRUE(WaitForFileEnd());
      PlatformRunUntilIdle();
      EXPECT_TRUE(EndInView());
      std::vector<COLOR> followed = pixels();
      WinInvalidateRect(hwndClient, nullptr, FALSE);
      PlatformRunUntilIdle();
      EXPECT_TRUE(followed == pixels());
    }
    DoCommand(Window(), hwndClient, IDM_FOLLOW);
    EXPECT_FALSE(Window().followMode);
    EXPECT_STREQ(QueryStatusMessage(), "");
    CloseDocument(Doc());
  }
}

// Up stops following, and the view stays while lines arrive; F follows again,
// and so does Ctrl+End after a scroll-bar move up.
TEST_F(FollowModeTest, MovingTheViewStopsFollowingAndFOrCtrlEndResumes) {
  OpenFollowed(Numbered(0, 200));
  Key(0, 0, 'F');
  ASSERT_TRUE(Window().followMode);
  ASSERT_TRUE(EndInView());
  Key(VK_UP);
  EXPECT_FALSE(Window().followMode);
  ViewRow top = View().topLine;
  Append(Numbered(200, 500));
  ASSERT_TRUE(WaitForFileEnd());
  PlatformRunUntilIdle();
  EXPECT_EQ(View().topLine, top);
  EXPECT_FALSE(EndInView());
  Key(0, 0, 'F');
  EXPECT_TRUE(Window().followMode);
  EXPECT_TRUE(EndInView());

  WinSendMsg(hwndClient, WM_VSCROLL, 0, MPFROM2SHORT(0, SB_PAGEUP));
  EXPECT_FALSE(Window().followMode);
  Key(VK_END, KC_CTRL);
  EXPECT_TRUE(Window().followMode);
  Append(Numbered(700, 500));
  ASSERT_TRUE(WaitForFileEnd());
  PlatformRunUntilIdle();
  EXPECT_TRUE(EndInView());
}

// In follow mode a replaced file is read from its start, and the status line
// says so; without it, it tells of the change and Reload reads the new file.
TEST_F(FollowModeTest, AReplacedFileIsReadAgainWhenFollowedAndOfferedForReloadOtherwise) {
  OpenFollowed(Numbered(0, 50));
  SetFollowMode(Window(), hwndClient, true);
  std::filesystem::rename(path, path + ".1");
  files.push_back(path + ".1");
  std::ofstream(path) << "new 0\nnew 1\n";
  ASSERT_TRUE(PlatformRunUntil([&] { return Doc().fileBuffer.linesAvailable.load().value() == 2; },
                               LIMIT_MS));
  PlatformRunUntilIdle();
  char text[LINE_TEXT_BUFFER_SIZE];
  GetLineText(Doc().fileBuffer, Line{0}, text);
  EXPECT_STREQ(text, "new 0");
  EXPECT_STREQ(QueryStatusMessage(), "Following: replaced, read again from its start");
  EXPECT_TRUE(Window().followMode);
  // Followed on: the new file grows as the old one did.
  Append("new 2\n");
  ASSERT_TRUE(WaitForFileEnd());

  SetFollowMode(Window(), hwndClient, false);
  std::filesystem::resize_file(path, 0);
  ASSERT_TRUE(PlatformRunUntil([&] { return Window().fileChanged; }, LIMIT_MS));
  EXPECT_STREQ(QueryStatusMessage(), "changed: File > Reload (F5) reads it again");
  EXPECT_EQ(Doc().fileBuffer.linesAvailable.load().value(), 3);
  Append("after 0\n");
  Key(VK_F5);
  ASSERT_TRUE(WaitForFileEnd());
  GetLineText(Doc().fileBuffer, Line{0}, text);
  EXPECT_STREQ(text, "after 0");
  EXPECT_STREQ(QueryStatusMessage(), "");
  EXPECT_TRUE(boxes.empty());
}

// A file written over at the same size is read again in follow mode: its new
// last line is shown.
TEST_F(FollowModeTest, AFileWrittenOverAtTheSameSizeIsReadAgainWhenFollowed) {
  OpenFollowed(Numbered(0, 50));
  SetFollowMode(Window(), hwndClient, true);
  std::thread([&] {
    std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(-8, std::ios::end);
    file << "LINE 49\n";
  }).join();
  char text[LINE_TEXT_BUFFER_SIZE] = "";
  ASSERT_TRUE(PlatformRunUntil(
      [&] {
        GetLineText(Doc().fileBuffer, Line{49}, text);
        return std::string(text) == "LINE 49";
      },
      LIMIT_MS));
  EXPECT_TRUE(Window().followMode);
  EXPECT_TRUE(EndInView());
}

// Reload keeps the line at the top where the file still has it, and shows the
// end where the file has become shorter than that.
TEST_F(FollowModeTest, ReloadKeepsTheLineInViewOrTheEnd) {
  OpenFollowed(Numbered(0, 5000));
  SetTopLine(View(), ViewRow{1234}, Placement::TOP);
  DoCommand(Window(), hwndClient, IDM_RELOAD);
  PlatformRunUntil([this] { return !Doc().ReaderActive.IsSet(); }, LIMIT_MS);
  PlatformRunUntilIdle();
  EXPECT_EQ(View().topLine, ViewRow{1234});

  std::ofstream(path, std::ios::binary | std::ios::trunc) << Numbered(0, 100);
  ASSERT_TRUE(PlatformRunUntil([&] { return Window().fileChanged; }, LIMIT_MS));
  Key(0, KC_CTRL, 'r');
  PlatformRunUntil([this] { return !Doc().ReaderActive.IsSet(); }, LIMIT_MS);
  PlatformRunUntilIdle();
  EXPECT_EQ(Doc().fileBuffer.linesAvailable.load().value(), 100);
  EXPECT_TRUE(EndInView());
  EXPECT_FALSE(Window().fileChanged);
}

}  // namespace

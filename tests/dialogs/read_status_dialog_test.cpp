// The Reading window of a file read in the background, in the program's main window.
#include "dialogs/read_status_dialog.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/directories.h"
#include "platform/threads.h"
#include "tests/app/main_window_fixture.h"

namespace {

using ReadingWindowTest = MainWindowTest;

TEST_F(ReadingWindowTest, StandsAtTheLowerRightWhileReadingAndNamesTheFile) {
  std::string bytes;
  while (bytes.size() < (8u << 20)) bytes += std::string(63, 'x') + "\n";
  std::string path = MakeFile(bytes);
  // Held before the reader starts, so that however soon it could end, it is still
  // reading when the test looks: it cannot publish a block meanwhile.
  std::optional<CriticalSection> heldReader(std::in_place);
  ASSERT_EQ(OpenDocument(Doc(), hwndFrame, path.c_str()), 1);
  HWND reading = Doc().readingWindow;
  ASSERT_TRUE(WinIsWindow(1, reading));
  char text[CCHMAXPATH];
  WinQueryWindowText(WinWindowFromID(reading, 111), sizeof text, text);
  EXPECT_STREQ(text, path.c_str());
  SWP c, r;
  WinQueryWindowPos(hwndClient, &c);
  WinQueryWindowPos(reading, &r);
  EXPECT_EQ(r.x + r.cx, c.x + c.cx);
  EXPECT_EQ(r.y, c.y);
  heldReader.reset();
  ASSERT_TRUE(PlatformRunUntil([this] { return !Doc().ReaderActive.IsSet(); }, 20000));
  ASSERT_TRUE(PlatformRunUntil([&] { return !WinIsWindow(1, reading); }, 20000));
}

}  // namespace

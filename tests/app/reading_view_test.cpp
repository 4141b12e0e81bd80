// The main view while a file is still being read: the end keys, the thumb and
// the picture as more blocks arrive, in the text and the hex view.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>

#include "app/go_to.h"
#include "app/main_window.h"
#include "app/shell.h"
#include "app/status_line.h"
#include "app/view_state.h"
#include "document/document_loader.h"
#include "document/file_buffer.h"
#include "document/messages.h"
#include "platform/clock_testing.h"
#include "platform/dialog.h"
#include "platform/testing.h"
#include "platform/threads.h"
#include "settings/options.h"
#include "settings/status_message.h"
#include "tests/app/main_window_fixture.h"
#include "view/display_metrics.h"

namespace {

std::string Grouped(std::int64_t value) {
  std::string digits = std::to_string(value), out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

class ReadingViewTest : public MainWindowTest {
 protected:
  void TearDown() override {
    heldReader.reset();
    MainWindowTest::TearDown();
  }

  // "line N\n" lines up to size bytes: far more blocks than a reader gets
  // through before the test holds it.
  std::string BigFile(std::size_t size) {
    std::string s;
    s.reserve(size + 32);
    for (lines = 0; s.size() < size; ++lines) s += "line " + std::to_string(lines) + "\n";
    return MakeFile(s);
  }

  // Opens the file and keeps the reader from publishing more blocks: it waits
  // at its next publication, which takes the critical section.
  // Held before the reader starts, so that however soon it could end, it is still
  // reading when the test looks.
  void OpenAndHoldReader(const std::string& path) {
    heldReader.emplace();
    ASSERT_EQ(OpenDocument(Doc(), hwndFrame, path.c_str()), 1);
    ASSERT_TRUE(Doc().ReaderActive.IsSet());
  }

  // The reader posts its end and its count after it lets the counts go: the
  // thread itself is waited for before the view's count is looked at.
  void ReleaseReaderAndWait() {
    heldReader.reset();
    ASSERT_TRUE(PlatformRunUntil([this] { return !Doc().ReaderActive.IsSet(); }, 30000));
    StopReader(Doc());
    PlatformRunUntilIdle();
  }

  // Whether row r of the window (from the top) shows anything but the window colour.
  bool RowShowsText(LONG row) {
    SHORT h = displayMetrics.lineHeight;
    LONG top = View().cyClient - row * h;
    for (LONG y = top - h; y < top; ++y)
      for (LONG x = 0; x < View().cxClient; x += 1)
        if (PlatformQueryPixel(hwndClient, x, y) != Window().windowColor) return true;
    return false;
  }

  bool EveryRowShowsText() {
    for (LONG row = 0; row < VisibleLines(&View()); ++row)
      if (!RowShowsText(row)) return false;
    return true;
  }

  void CtrlEnd() {
    WinSetFocus(HWND_DESKTOP, hwndClient);
    ASSERT_TRUE(PlatformPressKeyWith(hwndClient, VK_END, KC_CTRL));
    PlatformRunUntilIdle();
  }

  std::int64_t lines = 0;
  std::optional<CriticalSection> heldReader;  // while set, the reader cannot publish
};

TEST_F(ReadingViewTest, CtrlEndDuringReadingShowsTheLinesReadAndThenTheEnd) {
  OpenAndHoldReader(BigFile(16 << 20));
  CtrlEnd();
  // The last lines read so far fill the window, the last of them in the bottom row.
  std::int64_t available = Doc().fileBuffer.linesAvailable.load().value();
  ASSERT_LT(available, lines);
  EXPECT_EQ(View().topLine.value() + VisibleLines(&View()), available);
  EXPECT_TRUE(EveryRowShowsText());
  // So does the thumb let go at the bottom of the bar, after a trip to the top.
  WinSetFocus(HWND_DESKTOP, hwndClient);
  PlatformPressKeyWith(hwndClient, VK_HOME, KC_CTRL);
  PlatformRunUntilIdle();
  WinSendMsg(hwndClient, WM_VSCROLL, 0, MPFROM2SHORT(View().vScrollMax, SB_SLIDERPOSITION));
  PlatformRunUntilIdle();
  EXPECT_EQ(View().topLine.value() + VisibleLines(&View()), available);
  EXPECT_TRUE(EveryRowShowsText());

  ReleaseReaderAndWait();
  // The view stays on the lines it showed, and they are still drawn.
  EXPECT_EQ(View().topLine.value() + VisibleLines(&View()), available);
  EXPECT_TRUE(EveryRowShowsText());
  EXPECT_EQ(View().lineCount.value(), lines);

  CtrlEnd();
  std::int64_t bottom = View().topLine.value() + VisibleLines(&View()) - 1;
  EXPECT_EQ(bottom, lines - 1);
  char text[LINE_TEXT_BUFFER_SIZE];
  GetLineText(Doc().fileBuffer, Line{bottom}, text);
  EXPECT_EQ(std::string(text), "line " + std::to_string(lines - 1));
  EXPECT_TRUE(EveryRowShowsText());
}

// Rows past the bytes read stay empty until they arrive, and are then drawn
// without a key press.
TEST_F(ReadingViewTest, HexCtrlEndDuringReadingShowsTheRowsReadAndThoseThatFollow) {
  displayOptions.displayMode = DISPLAY_HEX;
  OpenAndHoldReader(BigFile(16 << 20));
  CtrlEnd();
  // The last whole row read so far stands in the middle.
  FileOffset inMemory = NextBlockOffset(Doc().fileBuffer, Doc().fileBuffer.availableBlocks);
  LONG visible = VisibleLines(&View());
  EXPECT_EQ(View().topLine.value() + visible / 2, RowOfOffset(inMemory).value());
  for (LONG row = 0; row < visible / 2; ++row) EXPECT_TRUE(RowShowsText(row)) << row;
  EXPECT_FALSE(RowShowsText(visible - 1));

  // Ctrl+End follows the file: once it is read, its end is in view.
  ReleaseReaderAndWait();
  FileOffset size = Doc().fileBuffer.fileSize;
  EXPECT_EQ(View().topLine.value() + visible / 2, RowOfOffset(size).value());
  CtrlEnd();
  EXPECT_EQ(View().topLine.value() + visible / 2, RowOfOffset(size).value());
  LONG lastRow = static_cast<LONG>(RowOfOffset(size - 1).value() - View().topLine.value());
  EXPECT_TRUE(RowShowsText(lastRow));
  EXPECT_FALSE(RowShowsText(lastRow + 1));
}

// Reading that has taken a second shows in the Reading window how far it got.
TEST_F(ReadingViewTest, ALongReadShowsHowFarItGot) {
  std::string path = BigFile(16 << 20);
  OpenAndHoldReader(path);
  HWND reading = Doc().readingWindow;
  auto text = [&] {
    char buffer[CCHMAXPATH + 16];
    WinQueryWindowText(WinWindowFromID(reading, 111), sizeof buffer, buffer);
    return std::string(buffer);
  };
  WinPostMsg(hwndClient, UM_READPROGRESS, 0, 0);
  PlatformRunUntilIdle();
  EXPECT_EQ(text(), path);
  PlatformAdvanceClock(std::chrono::milliseconds(1050));
  WinPostMsg(hwndClient, UM_READPROGRESS, 0, 0);
  PlatformRunUntilIdle();
  int percent = static_cast<int>(AvailableBytes(Doc().fileBuffer).value() * 100 /
                                 Doc().fileBuffer.fileSize.load().value());
  EXPECT_LT(percent, 100);
  EXPECT_EQ(text(), std::to_string(percent) + "%  " + path);
}

// The status line counts the lines read so far while it says so, and all of
// them once reading ends.
TEST_F(ReadingViewTest, TheStatusLineCountsWhileReading) {
  OpenAndHoldReader(BigFile(16 << 20));
  WinPostMsg(hwndClient, UM_READPROGRESS, 0, 0);
  PlatformRunUntilIdle();
  std::string shown = StatusLineText(hwndFrame);
  EXPECT_NE(shown.find(" reading..."), std::string::npos) << shown;
  ReleaseReaderAndWait();
  shown = StatusLineText(hwndFrame);
  EXPECT_EQ(shown.find(" reading..."), std::string::npos) << shown;
  EXPECT_EQ(shown.rfind("Line 1 of " + Grouped(lines), 0), 0u) << shown;
}

// Resizing the main window takes the Reading window along to the client's lower
// right corner, so that it does not float over the text.
TEST_F(ReadingViewTest, TheReadingWindowKeepsToTheLowerRightAsTheWindowIsResized) {
  OpenAndHoldReader(BigFile(4 << 20));
  ExpectAtLowerRightAsTheWindowIsResized(Doc().readingWindow);
  ReleaseReaderAndWait();
}

// A file whose first read does not return (a stalled mount, a device): the
// window goes on answering, the Reading window says it waits, and the text
// appears once the file gives it. F3 still ends the program.
TEST_F(ReadingViewTest, AFirstReadThatDoesNotReturnLeavesTheWindowAnswering) {
  auto stalled = [this](const char* name) {
    std::string path = "/tmp/scanlet-stall-" + std::to_string(getpid()) + "-" + name;
    std::remove(path.c_str());
    files.push_back(path);
    EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
    int writer = open(path.c_str(), O_RDWR);  // a writer that has not written yet
    PlatformOpenFifosAsFiles(true);
    EXPECT_EQ(OpenDocument(Doc(), hwndFrame, path.c_str()), 1);
    PlatformOpenFifosAsFiles(false);
    return std::make_pair(path, writer);
  };
  auto readingText = [this] {
    char text[300] = "";
    WinQueryDlgItemText(Doc().readingWindow, 111, sizeof text, text);
    return std::string(text);
  };

  auto [path, writer] = stalled("late");
  ASSERT_NE(Doc().readingWindow, nullptr);
  // Not path itself: clang before 16 cannot capture a structured binding.
  const std::string waiting = "Waiting  " + path;
  EXPECT_TRUE(PlatformRunUntil([&] { return readingText() == waiting; }));
  ASSERT_EQ(write(writer, "at last\n", 8), 8);
  close(writer);
  ASSERT_TRUE(PlatformRunUntil([this] { return !Doc().ReaderActive.IsSet(); }));
  PlatformRunUntilIdle();
  char text[LINE_TEXT_BUFFER_SIZE];
  EXPECT_EQ(
      std::string(text, static_cast<std::size_t>(GetLineText(Doc().fileBuffer, Line{0}, text))),
      "at last");
  EXPECT_FALSE(WinIsWindow(0, Doc().readingWindow));

  auto [never, silent] = stalled("never");
  EXPECT_FALSE(PlatformQuitSeen());
  EXPECT_TRUE(PlatformPressKeyWith(hwndClient, VK_F3, 0));
  EXPECT_TRUE(PlatformRunUntil([] { return PlatformQuitSeen(false); }));
  // The reader given up ends by itself once its read returns.
  close(silent);
}

}  // namespace

namespace {

// A line beyond those read is reached once the reader gets there, and one the
// whole file does not hold gets its message with the view left where it was.
TEST_F(ReadingViewTest, GoToALineNotReadYetWaitsForTheReader) {
  OpenAndHoldReader(BigFile(16 << 20));
  std::uint64_t target = static_cast<std::uint64_t>(lines) / 2;
  ASSERT_LT(Doc().fileBuffer.fileLinesAvailable.load().value(), static_cast<std::int64_t>(target));
  GoToPlace(Window(), hwndClient, {GoToKind::LINE, target});
  EXPECT_EQ(View().topLine, ViewRow{0});
  EXPECT_EQ(std::string(QueryStatusMessage()),
            "Going there once it is read: Line " + std::to_string(target));
  ReleaseReaderAndWait();
  EXPECT_EQ(Window().pendingGoTo.kind, GoToKind::NONE);
  EXPECT_EQ(std::string(QueryStatusMessage()), "");
  char text[LINE_TEXT_BUFFER_SIZE];
  GetLineText(Doc().fileBuffer, LineOf(View().topLine + ViewRowCount{VisibleLines(&View()) / 2}),
              text);
  EXPECT_EQ(std::string(text), "line " + std::to_string(target - 1));
  EXPECT_TRUE(boxes.empty());

  ViewRow before = View().topLine;
  CloseDocument(Doc());
  OpenAndHoldReader(BigFile(16 << 20));
  GoToPlace(Window(), hwndClient, {GoToKind::LINE, static_cast<std::uint64_t>(lines) + 1});
  ReleaseReaderAndWait();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text,
            "There is no such line: the lines go from 1 to " + std::to_string(lines));
  EXPECT_EQ(View().topLine, ViewRow{0});
  EXPECT_NE(before, ViewRow{0});
}

}  // namespace

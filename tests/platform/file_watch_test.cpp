// File watches: every kind of change to the file and to its name ends a wait,
// in both kinds of watch; a wake-up from another thread ends it; an unchanged
// file, or another file of the folder, does not.
#include "platform/file_watch.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "platform/testing.h"
#include "platform/threads.h"

namespace {

// Longer than any wait a change needs, also under load; a wait that times out
// fails the test instead of hanging it.
constexpr LONG CHANGE_LIMIT_MS = 20000;

class FileWatchTest : public testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/scanlet-watch-XXXXXX";
    directory = mkdtemp(pattern);
    path = directory + "/app.log";
    Write(path, "first\n");
    PlatformForceFileWatchPolling(GetParam());
    ULONG action = 0;
    ASSERT_TRUE(DosOpen(path.c_str(), &file, &action, 0, 0,
                        OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW,
                        OPEN_FLAGS_FAIL_ON_ERROR | OPEN_SHARE_DENYNONE | OPEN_ACCESS_READONLY));
    watch = DosStartFileWatch(path.c_str(), file);
    ASSERT_NE(watch, nullptr);
  }
  void TearDown() override {
    DosEndFileWatch(watch);
    DosClose(file);
    PlatformForceFileWatchPolling(false);
    std::filesystem::remove_all(directory);
  }
  static void Write(const std::string& to, const std::string& bytes,
                    std::ios::openmode mode = std::ios::trunc) {
    std::ofstream(to, std::ios::binary | mode) << bytes;
  }
  std::string directory;
  std::string path;
  HFILE file = 0;
  FileWatch* watch = nullptr;
};

TEST_P(FileWatchTest, TheKindIsWhatTheFileSystemAllows) {
  // The tests' folder is on a local file system, where notice works.
  EXPECT_EQ(DosQueryWatchKind(watch), GetParam() ? WatchKind::POLL : WatchKind::NOTIFY);
}

TEST_P(FileWatchTest, EveryChangeOfTheFileOrItsNameEndsAWait) {
  const std::string moved = directory + "/app.log.1";
  const struct {
    const char* change;
    std::function<void()> make;
  } cases[] = {
      {"append", [&] { Write(path, "more\n", std::ios::app); }},
      {"truncation", [&] { std::filesystem::resize_file(path, 2); }},
      {"rename", [&] { std::filesystem::rename(path, moved); }},
      {"a new file under the name", [&] { Write(path, "new\n"); }},
      {"deletion", [&] { std::filesystem::remove(path); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.change);
    c.make();
    EXPECT_EQ(DosWaitFileWatch(watch, CHANGE_LIMIT_MS), WatchEvent::CHANGED);
  }
}

// With notice, the file open is watched through its handle: appends to it are
// seen after its name has gone, the watch made after that too.
TEST_P(FileWatchTest, AFileWhoseNameHasGoneIsWatchedThroughItsHandle) {
  if (GetParam()) GTEST_SKIP() << "a look finds the file by its name";
  std::ofstream writer(path, std::ios::binary | std::ios::app);
  std::filesystem::remove(path);
  DosEndFileWatch(watch);
  watch = DosStartFileWatch(path.c_str(), file);
  EXPECT_EQ(DosQueryWatchKind(watch), WatchKind::NOTIFY);
  writer << "more\n" << std::flush;
  EXPECT_EQ(DosWaitFileWatch(watch, CHANGE_LIMIT_MS), WatchEvent::CHANGED);
}

TEST_P(FileWatchTest, AChangeMadeWhileNobodyWaitsIsKept) {
  Write(path, "more\n", std::ios::app);
  EXPECT_EQ(DosPauseFileWatch(watch, 1), WatchEvent::TIMEOUT);
  EXPECT_EQ(DosWaitFileWatch(watch, CHANGE_LIMIT_MS), WatchEvent::CHANGED);
}

TEST_P(FileWatchTest, AWakeUpFromAnotherThreadEndsTheWait) {
  std::thread waker([&] { DosWakeFileWatch(watch); });
  EXPECT_EQ(DosWaitFileWatch(watch, SEM_INDEFINITE_WAIT), WatchEvent::WOKEN);
  waker.join();
  // Given before the wait, it ends the next one at once, a pause too.
  DosWakeFileWatch(watch);
  EXPECT_EQ(DosPauseFileWatch(watch, CHANGE_LIMIT_MS), WatchEvent::WOKEN);
}

// What does not change the file ends no wait: the other files of its folder
// included. The wait is longer than a poll's interval.
TEST_P(FileWatchTest, OtherFilesOfTheFolderAndReadsAreNoChange) {
  Write(directory + "/other.log", "x\n");
  std::ifstream(path).get();
  EXPECT_EQ(DosWaitFileWatch(watch, 1500), WatchEvent::TIMEOUT);
}

INSTANTIATE_TEST_SUITE_P(NotifyAndPoll, FileWatchTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? "Poll" : "Notify";
                         });

}  // namespace

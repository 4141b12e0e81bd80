// Following a file that another thread or process writes while it is viewed:
// whatever is appended, in whatever pieces, the document ends with the lines a
// fresh reading of the file gives, and lines already in memory never change; a
// file cut shorter, renamed, replaced or deleted is told once; the same through
// the once-a-second look of file systems without notice.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "document/document.h"
#include "document/document_loader.h"
#include "document/file_buffer.h"
#include "document/file_follow.h"
#include "document/messages.h"
#include "document/search.h"
#include "platform/graphics.h"
#include "platform/memory.h"
#include "platform/resources.h"
#include "platform/testing.h"
#include "resources/resources.h"
#include "settings/options.h"

namespace {

constexpr int LIMIT_MS = 60000;

Document* followed = nullptr;
std::vector<FileChange> changes;

// As the main window does: growth is taken, changes recorded.
MRESULT FollowClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == UM_FILEGREW && followed) {
    TakeFileGrowth(*followed);
    return 0;
  }
  if (msg == UM_FILECHANGED && followed && FromPresentReader(*followed, mp2)) {
    changes.push_back(static_cast<FileChange>(LONGFROMMP(mp1)));
    return 0;
  }
  if (msg == UM_CLOSESTATUS) WinDestroyWindow(HWNDFROMMP(mp1));
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

void Append(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::app) << bytes;
}

class FollowTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(WinInitialize(0), 0u);
    WinCreateMsgQueue(1, 0);
    DosRegisterResources(&ProgramResources());
    WinRegisterClass(1, "FollowTestClient", FollowClientProc, 0, 0);
    ULONG flags = FCF_TITLEBAR;
    frame = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, "FollowTestClient", "t", 0,
                               NULLHANDLE, 0, &client);
    SetDocumentWindows(document, frame, client);
    displayOptions = DisplayOptions{};
    displayOptions.displayMode = DISPLAY_TEXT;
    PlatformSetMessageBoxResponder([](const MessageBoxRequest&) { return MBID_OK; });
    char pattern[] = "/tmp/scanlet-follow-XXXXXX";
    dir = mkdtemp(pattern);
    path = dir + "/app.log";
    followed = &document;
    changes.clear();
  }
  void TearDown() override {
    CloseDocument(document);
    PlatformRunUntilIdle();
    followed = nullptr;
    PlatformSetMessageBoxResponder({});
    PlatformForceFileWatchPolling(false);
    WinDestroyWindow(frame);
    std::filesystem::remove_all(dir);
  }

  void Open(const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
    ASSERT_EQ(OpenDocument(document, frame, path.c_str()), 1);
    ASSERT_TRUE(PlatformRunUntil([&] { return !document.ReaderActive.IsSet(); }, LIMIT_MS));
  }

  static std::vector<std::string> Lines(FileBuffer& fb) {
    std::vector<std::string> lines;
    char text[LINE_TEXT_BUFFER_SIZE];
    for (std::int64_t n = 0; n < fb.linesAvailable.load().value(); ++n) {
      GetLineText(fb, Line{n}, text);
      lines.emplace_back(text);
    }
    return lines;
  }

  // Until the document holds the whole file as it is now and the follower has
  // ended its step: a last block read again is in place before the step's end
  // sets the line count.
  bool WaitForFileEnd() {
    std::uintmax_t size = std::filesystem::file_size(path);
    FileBuffer& fb = document.fileBuffer;
    return PlatformRunUntil(
        [&] {
          return AvailableBytes(fb).value() == size &&
                 fb.totalLines.load() == fb.linesAvailable.load();
        },
        LIMIT_MS);
  }

  // The lines of the file read afresh, as another document.
  std::vector<std::string> FreshLines() {
    Document fresh;
    SetDocumentWindows(fresh, nullptr, nullptr);
    EXPECT_EQ(OpenDocument(fresh, frame, path.c_str()), 1);
    EXPECT_TRUE(PlatformRunUntil([&] { return !fresh.ReaderActive.IsSet(); }, LIMIT_MS));
    std::vector<std::string> lines = Lines(fresh.fileBuffer);
    CloseDocument(fresh);
    return lines;
  }

  bool WaitForChange(FileChange change) {
    return PlatformRunUntil([&] { return !changes.empty() && changes.back() == change; }, LIMIT_MS);
  }

  Document document;
  HWND frame = nullptr;
  HWND client = nullptr;
  std::string dir;
  std::string path;
};

std::string NumberedLines(int from, int count, std::size_t width = 0) {
  std::string s;
  for (int i = from; i < from + count; ++i) {
    std::string line = "line " + std::to_string(i);
    if (line.size() < width) line.append(width - line.size(), '.');
    s += line + "\n";
  }
  return s;
}

struct GrowthCase {
  const char* name;
  std::string start;
  std::vector<std::string> appends;
};

// Each append is waited for; then every line before the last one seen is as it
// was, and at the end the lines are those of a fresh reading.
TEST_F(FollowTest, AppendsInAnyPiecesGiveTheLinesOfAFreshReading) {
  // 65500 bytes of lines and an unfinished one that the appends carry past the
  // chunk's end, so that the last block read again is cut before its old end.
  std::string nearlyFull = NumberedLines(0, 655, 99) + std::string(99, '-');
  nearlyFull.resize(65530, '-');
  const GrowthCase cases[] = {
      {"one byte at a time", "first\n", {"a", "b", "\n", "c"}},
      {"a partial line completed later", "abc", {"def", "\n", "ghi\n"}},
      {"CR LF split across two appends", "one\r", {"\ntwo\r", "\n", "\r"}},
      {"a lone CR then text", "one\r", {"two\n"}},
      {"a line beyond the length limit in pieces",
       std::string(200, 'x'),
       {std::string(100, 'y'), std::string(300, 'z') + "\n"}},
      {"an unfinished line carried past a full chunk",
       nearlyFull,
       {std::string(100, '+'), "\n" + NumberedLines(0, 10)}},
      {"several blocks at once", "start\n", {NumberedLines(0, 30000)}},
  };
  for (const GrowthCase& c : cases) {
    SCOPED_TRACE(c.name);
    changes.clear();
    Open(c.start);
    for (const std::string& bytes : c.appends) {
      std::vector<std::string> before = Lines(document.fileBuffer);
      std::thread writer(Append, path, bytes);
      writer.join();
      ASSERT_TRUE(WaitForFileEnd());
      std::vector<std::string> after = Lines(document.fileBuffer);
      ASSERT_GE(after.size(), before.size());
      for (std::size_t k = 0; k + 1 < before.size(); ++k) ASSERT_EQ(after[k], before[k]) << k;
    }
    EXPECT_EQ(Lines(document.fileBuffer), FreshLines());
    EXPECT_EQ(document.fileBuffer.totalLines.load(), document.fileBuffer.linesAvailable.load());
    EXPECT_TRUE(changes.empty());
    CloseDocument(document);
  }
}

// Another process writes 100 MB in one go: every line is read once, from the
// end of what was in memory.
TEST_F(FollowTest, AHundredMegabytesAppendedByAnotherProcessAreRead) {
  Open(NumberedLines(0, 10));
  const std::string line = "appended line of some fifty bytes, to be read once";
  const std::int64_t size = std::int64_t{100} << 20;
  std::string command =
      "yes '" + line + "' | head -c " + std::to_string(size) + " >> '" + path + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  ASSERT_TRUE(WaitForFileEnd());
  FileBuffer& fb = document.fileBuffer;
  const std::int64_t whole = size / static_cast<std::int64_t>(line.size() + 1);
  EXPECT_EQ(fb.linesAvailable.load().value(), 10 + whole + 1);
  char text[LINE_TEXT_BUFFER_SIZE];
  GetLineText(fb, Line{9}, text);
  EXPECT_STREQ(text, "line 9");
  GetLineText(fb, Line{10 + whole - 1}, text);
  EXPECT_EQ(std::string(text), line);
  // The rest of the 100 MB: an unfinished last line.
  GetLineText(fb, Line{10 + whole}, text);
  EXPECT_EQ(std::string(text), line.substr(0, size % (line.size() + 1)));
}

// A file cut shorter is told once, and the document keeps what it read: no
// line of the new content is mixed into it, whatever is written afterwards.
TEST_F(FollowTest, ATruncationIsToldOnceAndNothingIsMixedIn) {
  for (std::uintmax_t size : {std::uintmax_t{0}, std::uintmax_t{7}}) {
    SCOPED_TRACE(size);
    changes.clear();
    Open(NumberedLines(0, 100));
    std::vector<std::string> before = Lines(document.fileBuffer);
    std::filesystem::resize_file(path, size);
    ASSERT_TRUE(WaitForChange(FileChange::TRUNCATED));
    Append(path, NumberedLines(500, 200));
    // The follower has ended: a stop returns at once, and no change came since.
    StopReader(document);
    PlatformRunUntilIdle();
    EXPECT_EQ(changes.size(), 1u);
    EXPECT_EQ(Lines(document.fileBuffer), before);
    CloseDocument(document);
  }
}

// Bytes written over in place, rather than appended, are told once, the file
// at the same size or larger: where the document's first or last bytes differ
// at once, elsewhere once the file, modified without growing, stays so. Nothing
// of the new bytes is read in.
TEST_F(FollowTest, AFileWrittenOverInPlaceIsToldOnce) {
  const std::string start = NumberedLines(0, 2000);  // far more than the bytes compared
  struct RewriteCase {
    const char* name;
    std::uintmax_t at;
    std::string bytes;
    bool polling;
  };
  const RewriteCase cases[] = {
      {"its last line, at the same size", start.size() - 5, "XXXX\n", false},
      {"its last line, without notice", start.size() - 5, "XXXX\n", true},
      {"a line in the middle, at the same size", start.size() / 2, "XXXX", false},
      {"from its start, and longer", 0, NumberedLines(0, 3000, 12), false},
      {"the same bytes again", 0, start.substr(0, 100), false},
  };
  for (const RewriteCase& c : cases) {
    SCOPED_TRACE(c.name);
    changes.clear();
    PlatformForceFileWatchPolling(c.polling);
    Open(start);
    ASSERT_TRUE(PlatformRunUntil([&] { return FollowerWatches(document); }, LIMIT_MS));
    std::vector<std::string> before = Lines(document.fileBuffer);
    std::thread writer([&] {
      std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
      file.seekp(static_cast<std::streamoff>(c.at));
      file << c.bytes;
    });
    writer.join();
    ASSERT_TRUE(WaitForChange(FileChange::REWRITTEN));
    StopReader(document);
    PlatformRunUntilIdle();
    EXPECT_EQ(changes.size(), 1u);
    EXPECT_EQ(Lines(document.fileBuffer), before);
    CloseDocument(document);
  }
}

// A log rotated the way logrotate does it: lines the writer still puts in the
// old file before it moves on are read, then the new file under the name is told.
TEST_F(FollowTest, RenameAndRecreateReadsTheLastLinesThenTellsOfTheNewFile) {
  Open(NumberedLines(0, 5));
  std::filesystem::rename(path, path + ".1");
  ASSERT_TRUE(WaitForChange(FileChange::DELETED));
  Append(path + ".1", "last old line\n");
  ASSERT_TRUE(PlatformRunUntil(
      [&] { return document.fileBuffer.linesAvailable.load().value() == 6; }, LIMIT_MS));
  std::ofstream(path) << "new file\n";
  ASSERT_TRUE(WaitForChange(FileChange::REPLACED));
  EXPECT_EQ(changes.size(), 2u);
  EXPECT_EQ(Lines(document.fileBuffer).back(), "last old line");
}

// A deleted file is told once; its name coming back as another file is told too.
TEST_F(FollowTest, ADeletionIsToldOnceAndANewFileUnderTheNameAfterIt) {
  Open(NumberedLines(0, 5));
  std::filesystem::remove(path);
  ASSERT_TRUE(WaitForChange(FileChange::DELETED));
  std::ofstream(dir + "/other.log") << "x\n";
  std::ofstream(path) << "again\n";
  ASSERT_TRUE(WaitForChange(FileChange::REPLACED));
  EXPECT_EQ(changes, (std::vector<FileChange>{FileChange::DELETED, FileChange::REPLACED}));
  EXPECT_EQ(Lines(document.fileBuffer).size(), 5u);
}

// Without notice the file is looked at once a second: appends and a
// truncation are seen all the same.
TEST_F(FollowTest, WithoutNoticeTheLookOnceASecondSeesAppendsAndTruncation) {
  PlatformForceFileWatchPolling(true);
  Open("abc");
  Append(path, "def\nsecond\n");
  ASSERT_TRUE(WaitForFileEnd());
  EXPECT_EQ(Lines(document.fileBuffer), (std::vector<std::string>{"abcdef", "second"}));
  std::filesystem::resize_file(path, 1);
  ASSERT_TRUE(WaitForChange(FileChange::TRUNCATED));
}

// A search started while the file was read is fed the blocks the reader
// publishes; once reading has ended the follower may put two blocks in place of
// the last one (its unfinished line carried past a full chunk). The feed hands
// the search none of them: the blocks it has then follow each other without gap
// or overlap, as the file had them when it was read.
TEST_F(FollowTest, ASearchFedByTheReaderGetsNoBlockTheFollowerPutInPlace) {
  std::string nearlyFull = NumberedLines(0, 655, 99);
  nearlyFull.resize(65530, '-');
  Open(nearlyFull);
  FileBuffer& fb = document.fileBuffer;
  SearchDocument doc = SnapshotDocument(fb);
  ASSERT_EQ(doc.blocks.size(), 1u);
  std::thread writer(Append, path, std::string(100, '+') + "\nneedle\n");
  writer.join();
  ASSERT_TRUE(WaitForFileEnd());
  ASSERT_EQ(fb.availableBlocks.load(), 2u);
  SearchControl control;
  EXPECT_FALSE(AwaitReadBlocks(document, control, doc));
  for (std::size_t k = 1; k < doc.blocks.size(); ++k) {
    const SearchBlock& before = doc.blocks[k - 1];
    EXPECT_EQ(doc.blocks[k].fileOffset, before.fileOffset + before.byteCount) << k;
    EXPECT_EQ(doc.blocks[k].firstLine, before.firstLine + LineCount(before.lineCount)) << k;
  }
  EXPECT_EQ(doc.endOffset, FileOffset{65530});
}

// A writer thread appends while the view reads lines: the lines shown are
// always a prefix of what the writer wrote, and the end is reached.
TEST_F(FollowTest, LinesReadWhileAWriterAppendsAreAlwaysWhatWasWritten) {
  Open("line 0\n");
  constexpr int LINES = 20000;
  std::thread writer([&] {
    std::ofstream out(path, std::ios::binary | std::ios::app);
    for (int i = 1; i < LINES; ++i) {
      out << "line " << i;
      out.flush();
      out << "\n";
      if (i % 100 == 0) out.flush();
    }
  });
  char text[LINE_TEXT_BUFFER_SIZE];
  bool prefix = true;
  auto complete = [&] {
    LineCount lines = document.fileBuffer.linesAvailable.load();
    // Every line but the last is complete; the last may be cut.
    for (std::int64_t n = std::max<std::int64_t>(0, lines.value() - 50); n + 1 < lines.value();
         ++n) {
      GetLineText(document.fileBuffer, Line{n}, text);
      prefix = prefix && std::string(text) == "line " + std::to_string(n);
    }
    return lines.value() == LINES &&
           AvailableBytes(document.fileBuffer).value() == std::filesystem::file_size(path);
  };
  bool reached = PlatformRunUntil(complete, LIMIT_MS);
  writer.join();
  EXPECT_TRUE(reached || PlatformRunUntil(complete, LIMIT_MS));
  EXPECT_TRUE(prefix);
}

}  // namespace

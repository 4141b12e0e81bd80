// Opening documents and the reader thread: chunks, the final count, stopping,
// and the files that must not be opened.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "document/document.h"
#include "document/document_loader.h"
#include "document/file_buffer.h"
#include "document/messages.h"
#include "platform/graphics.h"
#include "platform/memory.h"
#include "platform/resources.h"
#include "platform/testing.h"
#include "resources/resources.h"
#include "settings/options.h"
#include "tests/document/document_window_fixture.h"

namespace {

class ReaderTest : public DocumentWindowTest {
 protected:
  ReaderTest() : DocumentWindowTest("reader") {}

  // Lines "line N\n" up to size bytes.
  static std::string Lines(std::size_t size, std::size_t* count) {
    std::string s;
    *count = 0;
    while (s.size() < size) {
      s += "line " + std::to_string(*count) + "\n";
      ++*count;
    }
    return s;
  }
};

TEST_F(ReaderTest, TwoChunksEndWithTheExactLineCount) {
  std::size_t lines;
  std::string path = MakeFile("two.txt", Lines(100000, &lines));
  ASSERT_EQ(OpenDocument(document, frame, path.c_str()), 1);
  EXPECT_STREQ(fileBuffer.documentName, path.c_str());
  ASSERT_TRUE(WaitUntilRead());
  PlatformRunUntilIdle();
  EXPECT_EQ(fileBuffer.availableBlocks.load(), 2u);
  EXPECT_EQ(fileBuffer.totalLines.load(), static_cast<LineCount>(lines));
  ASSERT_EQ(Count(UM_READDONE), 1);
  for (const Posted& p : received) {
    if (p.msg == UM_READDONE) {
      EXPECT_EQ(LONGFROMMP(p.mp1), static_cast<std::int64_t>(lines));
    }
  }
  EXPECT_EQ(Count(UM_CLOSESTATUS), 1);
  EXPECT_TRUE(boxes.empty());
}

// Two documents open at once, each read by its own reader: neither reading nor
// showing one moves the other's blocks, counts or current block.
TEST_F(ReaderTest, TwoDocumentsAreReadAndShownApart) {
  std::size_t linesA;
  std::string a = MakeFile("a.txt", Lines(300000, &linesA));
  std::string bytesB;
  std::size_t linesB = 0;
  for (; bytesB.size() < 200000; ++linesB) bytesB += "b " + std::to_string(linesB) + "\n";
  std::string b = MakeFile("b.txt", bytesB);
  Document other;
  SetDocumentWindows(other, frame, client);
  ASSERT_EQ(OpenDocument(document, frame, a.c_str()), 1);
  ASSERT_EQ(OpenDocument(other, frame, b.c_str()), 1);
  ASSERT_TRUE(PlatformRunUntil(
      [&] { return !document.ReaderActive.IsSet() && !other.ReaderActive.IsSet(); }, 20000));
  StopReader(document);
  StopReader(other);
  EXPECT_STREQ(fileBuffer.documentName, a.c_str());
  EXPECT_STREQ(other.fileBuffer.documentName, b.c_str());
  EXPECT_EQ(fileBuffer.totalLines.load(), static_cast<LineCount>(linesA));
  EXPECT_EQ(other.fileBuffer.totalLines.load(), static_cast<LineCount>(linesB));
  ASSERT_GT(fileBuffer.availableBlocks.load(), 2u);
  ASSERT_GT(other.fileBuffer.availableBlocks.load(), 2u);

  // Taken in turns and from far apart, so that every line is in another block
  // than the one its document had current.
  const std::size_t fromA[] = {0, linesA - 1, linesA / 2, 1};
  const std::size_t fromB[] = {linesB - 1, 0, linesB / 2, 2};
  char text[LINE_TEXT_BUFFER_SIZE];
  for (std::size_t k = 0; k < std::size(fromA); ++k) {
    GetLineText(fileBuffer, Line{static_cast<std::int64_t>(fromA[k])}, text);
    EXPECT_EQ(std::string(text), "line " + std::to_string(fromA[k]));
    GetLineText(other.fileBuffer, Line{static_cast<std::int64_t>(fromB[k])}, text);
    EXPECT_EQ(std::string(text), "b " + std::to_string(fromB[k]));
  }

  CloseDocument(other);
  EXPECT_EQ(other.fileBuffer.blockTable, nullptr);
  GetLineText(fileBuffer, Line{static_cast<std::int64_t>(linesA - 1)}, text);
  EXPECT_EQ(std::string(text), "line " + std::to_string(linesA - 1));
}

// A file of one chunk is read whole before the open returns: no reader, no
// Reading window, no final count.
TEST_F(ReaderTest, OneChunkIsReadAtOnce) {
  std::size_t lines;
  std::string path = MakeFile("one.txt", Lines(1000, &lines));
  ASSERT_EQ(OpenDocument(document, frame, path.c_str()), 1);
  EXPECT_EQ(fileBuffer.totalLines.load(), static_cast<LineCount>(lines));
  EXPECT_EQ(fileBuffer.linesAvailable.load(), static_cast<LineCount>(lines));
  EXPECT_FALSE(document.ReaderActive.IsSet());
  EXPECT_EQ(document.readingWindow, nullptr);
  PlatformRunUntilIdle();
  EXPECT_EQ(Count(UM_READDONE), 0);
  EXPECT_EQ(Count(UM_CLOSESTATUS), 0);
}

TEST_F(ReaderTest, TheTailBeyondThePlannedBlocksIsRead) {
  // 65535 bytes without a final line feed: the one planned chunk is cut back to
  // its last complete line, and the rest needs a block of its own.
  std::string bytes(65535, 'x');
  for (std::size_t i = 99; i < bytes.size(); i += 100) bytes[i] = '\n';
  bytes.back() = 'z';
  std::string path = MakeFile("tail.txt", bytes);
  ASSERT_EQ(OpenDocument(document, frame, path.c_str()), 1);
  ASSERT_TRUE(WaitUntilRead());
  EXPECT_EQ(fileBuffer.fileSize.load(), FileOffset{65535});
  Line last = Line{0} + fileBuffer.linesAvailable - LineCount{1};
  char text[LINE_TEXT_BUFFER_SIZE];
  int length = GetLineText(fileBuffer, last, text);
  ASSERT_GT(length, 0);
  EXPECT_EQ(text[length - 1], 'z');
}

TEST_F(ReaderTest, FilesThatCannotBeShownGiveTheirMessageAndKeepTheDocument) {
  std::size_t lines;
  std::string good = MakeFile("good.txt", Lines(500, &lines));
  ASSERT_EQ(OpenDocument(document, frame, good.c_str()), 1);
  std::string fifo = (dir / "fifo").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string missing = (dir / "missing.txt").string();
  // The name as the host writes it, then the system's reason on a line of its own.
  std::pair<std::string, const char*> cases[] = {
      {missing, "No such file or directory"},
      {dir.string(), "Is a directory"},
      {fifo, "Not a regular file"},
  };
  for (const auto& [name, reason] : cases) {
    boxes.clear();
    EXPECT_EQ(OpenDocument(document, frame, name.c_str()), 0) << name;
    ASSERT_EQ(boxes.size(), 1u) << name;
    EXPECT_EQ(boxes[0].text, ("Cannot open " + name).substr(0, 79) + "\n" + reason);
    EXPECT_EQ(boxes[0].style, MB_OKCANCEL | MB_ICONEXCLAMATION);
    EXPECT_EQ(boxes[0].owner, frame);
    EXPECT_STREQ(fileBuffer.documentName, good.c_str());
  }
}

TEST_F(ReaderTest, ALongPathOpensExactlyThatFileAndOneTooLongIsRefused) {
  // A file whose host path is 4094 characters long, and beside it one named
  // like it without its last character.
  std::string folder = dir.string();
  while (folder.size() < 4094 - 300) {
    folder += "/" + std::string(200, 'd');
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  }
  std::string path = folder + "/" + std::string(4094 - folder.size() - 2, 'f') + "x";
  ASSERT_EQ(path.size(), 4094u);
  std::ofstream(path) << "the file named\n";
  std::ofstream(path.substr(0, path.size() - 1)) << "the other file\n";
  std::string shown = "C:" + path;
  std::replace(shown.begin(), shown.end(), '/', '\\');

  ASSERT_EQ(OpenDocument(document, frame, shown.c_str()), 1);
  ASSERT_TRUE(WaitUntilRead());
  EXPECT_EQ(fileBuffer.documentName, shown);
  char text[LINE_TEXT_BUFFER_SIZE];
  GetLineText(fileBuffer, Line{0}, text);
  EXPECT_STREQ(text, "the file named");
  EXPECT_TRUE(boxes.empty());

  std::string tooLong = shown + "\\" + std::string(10, 'n');
  EXPECT_EQ(OpenDocument(document, frame, tooLong.c_str()), 0);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text.rfind("Cannot open C:\\", 0), 0u);
  EXPECT_EQ(fileBuffer.documentName, shown);
}

TEST_F(ReaderTest, AFileOfReportedSizeZeroIsReadUntilItGivesNoMore) {
  // /proc reports 0 bytes for files that hold many.
  ASSERT_EQ(OpenDocument(document, frame, "/proc/self/maps"), 1);
  ASSERT_TRUE(WaitUntilRead());
  PlatformRunUntilIdle();
  EXPECT_TRUE(boxes.empty());
  EXPECT_GT(fileBuffer.fileSize.load(), FileOffset{0});
  EXPECT_GT(fileBuffer.linesAvailable.load(), LineCount{2});
  char text[LINE_TEXT_BUFFER_SIZE];
  EXPECT_GT(GetLineText(fileBuffer, Line{0}, text), 0);
}

TEST_F(ReaderTest, AnEmptyFileClosesTheDocument) {
  std::size_t lines;
  ASSERT_EQ(OpenDocument(document, frame, MakeFile("a.txt", Lines(500, &lines)).c_str()), 1);
  EXPECT_EQ(OpenDocument(document, frame, MakeFile("empty.txt", "").c_str()), 0);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "File is empty ( 0 bytes )");
  EXPECT_EQ(boxes[0].style, MB_OK | MB_ICONASTERISK);
  EXPECT_EQ(fileBuffer.documentName[0], 0);
  EXPECT_EQ(fileBuffer.fileHandle, 0u);
}

TEST_F(ReaderTest, StoppingEndsWithinOneChunkAndASecondOpenStopsTheFirst) {
  std::size_t lines;
  // Far larger than what a reader gets through in the moment before the stop.
  std::string chunk = Lines(1 << 20, &lines);
  std::string big = (dir / "big.txt").string();
  {
    std::ofstream out(big, std::ios::binary);
    for (int i = 0; i < 32; ++i) out << chunk;
  }
  ASSERT_EQ(OpenDocument(document, frame, big.c_str()), 1);
  // The reader publishes inside the critical section: holding it, the stop is
  // requested at a known count, however the machine schedules the two threads.
  std::size_t atRequest;
  {
    CriticalSection guard;
    ASSERT_TRUE(document.ReaderActive.IsSet()) << "the whole file was read before the stop";
    atRequest = fileBuffer.availableBlocks;
    DosSemSet(&document.ReaderStopRequest);
  }
  StopReader(document);
  EXPECT_EQ(document.readerThreadId.load(), 0);
  EXPECT_FALSE(document.ReaderActive.IsSet());
  std::size_t blocks = fileBuffer.availableBlocks;
  // At most the block in hand is published after the request; the file has over
  // five hundred.
  EXPECT_LE(blocks, atRequest + 1);
  EXPECT_LT(blocks, 32u * (1 << 20) / CHUNK_SIZE);
  // Nothing more arrives after the stop.
  PlatformRunUntilIdle();
  EXPECT_EQ(fileBuffer.availableBlocks.load(), blocks);
  // The part read stays viewable.
  char text[LINE_TEXT_BUFFER_SIZE];
  EXPECT_GT(GetLineText(fileBuffer, Line{0}, text), 0);

  ASSERT_EQ(OpenDocument(document, frame, big.c_str()), 1);
  std::string small = MakeFile("small.txt", "one\ntwo\n");
  ASSERT_EQ(OpenDocument(document, frame, small.c_str()), 1);
  ASSERT_TRUE(WaitUntilRead());
  EXPECT_EQ(fileBuffer.totalLines.load(), LineCount{2});
  EXPECT_STREQ(fileBuffer.documentName, small.c_str());
}

TEST_F(ReaderTest, AFileFarLargerThanTheBudgetIsReadToItsEnd) {
  DosSetMemoryBudget(1 << 20);
  std::size_t lines;
  std::string path = MakeFile("large.txt", Lines(16 << 20, &lines));
  ASSERT_EQ(OpenDocument(document, frame, path.c_str()), 1);
  ASSERT_TRUE(WaitUntilRead());
  PlatformRunUntilIdle();
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(fileBuffer.totalLines.load(), static_cast<LineCount>(lines));
  char text[LINE_TEXT_BUFFER_SIZE];
  GetLineText(fileBuffer, static_cast<Line>(lines - 1), text);
  EXPECT_EQ(std::string(text), "line " + std::to_string(lines - 1));
}

}  // namespace

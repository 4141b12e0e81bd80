// Compressed files opened as documents: their content line for line, blocks
// read again from the nearest access point, and damaged, truncated, empty and
// tiny contents.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "document/compressed_content.h"
#include "document/document.h"
#include "document/document_loader.h"
#include "document/file_buffer.h"
#include "document/messages.h"
#include "platform/memory.h"
#include "platform/resources.h"
#include "platform/testing.h"
#include "resources/resources.h"
#include "settings/options.h"
#include "tests/document/compress_fixture.h"
#include "tests/document/document_window_fixture.h"

namespace {

const Compression FORMATS[] = {Compression::GZIP, Compression::XZ, Compression::ZSTD,
                               Compression::BZIP2};

std::vector<std::string> SplitLines(const std::string& content) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < content.size()) {
    std::size_t end = content.find('\n', start);
    if (end == std::string::npos) end = content.size();
    lines.push_back(content.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

class CompressedTest : public DocumentWindowTest {
 protected:
  CompressedTest() : DocumentWindowTest("compressed") {}

  // Opens the file and reads it to its end, its messages handled.
  bool OpenAndRead(const std::string& path) {
    if (OpenDocument(document, frame, path.c_str()) != 1 || !WaitUntilRead()) return false;
    PlatformRunUntilIdle();
    return true;
  }
  std::string Line(std::int64_t n) {
    char text[LINE_TEXT_BUFFER_SIZE];
    int length = GetLineText(fileBuffer, ::Line{n}, text);
    return std::string(text, static_cast<std::size_t>(length));
  }
  std::int64_t LineCountShown() { return fileBuffer.linesAvailable.load().value(); }
};

// One piece and several (concatenated gzip members, zstd frames, bzip2 streams,
// xz blocks), each read to its end through the reader.
TEST_F(CompressedTest, TheContentIsTheUnpackedFileLineForLine) {
  std::string content = LogLines(300000);
  std::vector<std::string> lines = SplitLines(content);
  for (Compression format : FORMATS) {
    for (int pieces : {1, 3}) {
      SCOPED_TRACE(std::string(CompressionName(format)) + " in " + std::to_string(pieces));
      ASSERT_TRUE(OpenAndRead(MakeFile(Compress(format, content, pieces))));
      EXPECT_EQ(document.compression, format);
      ASSERT_EQ(LineCountShown(), static_cast<std::int64_t>(lines.size()));
      for (std::size_t n = 0; n < lines.size(); ++n) ASSERT_EQ(Line(n), lines[n]) << n;
      EXPECT_EQ(document.fileBuffer.fileSize.load().value(), content.size());
      EXPECT_TRUE(boxes.empty());
      char stop[DECODE_STOP_TEXT_SIZE] = "";
      EXPECT_FALSE(FormatDecodeStop(document, stop, sizeof stop)) << stop;
    }
  }
}

// Under a budget of 1 MiB, a block near the end and one at the start are gone
// once the file is read; each comes back from the access point before it.
TEST_F(CompressedTest, ADiscardedBlockIsDecodedAgainFromTheNearestAccessPoint) {
  struct Case {
    Compression format;
    std::size_t size;
    int pieces;  // gzip and bzip2 keep points inside a single member or stream
  };
  const Case cases[] = {{Compression::GZIP, 13u << 20, 1},
                        {Compression::XZ, 6u << 20, 6},
                        {Compression::ZSTD, 6u << 20, 6},
                        {Compression::BZIP2, 13u << 20, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(CompressionName(c.format));
    std::string content = LogLines(c.size);
    std::vector<std::string> lines = SplitLines(content);
    DosSetMemoryBudget(1u << 20);
    ASSERT_TRUE(OpenAndRead(MakeFile(Compress(c.format, content, c.pieces))));
    ASSERT_EQ(LineCountShown(), static_cast<std::int64_t>(lines.size()));
    ASSERT_GE(document.compressed->Points().Count(), 3u);
    std::size_t late = lines.size() * 4 / 5;
    ASSERT_EQ(Line(static_cast<std::int64_t>(late)), lines[late]);
    std::uint64_t offset =
        LineOffset(document.fileBuffer, ::Line{static_cast<std::int64_t>(late)}).value();
    std::uint64_t from = document.compressed->LastRestart();
    EXPECT_GT(from, 0u);
    EXPECT_LE(from, offset);
    EXPECT_LT(offset - from, ACCESS_SPAN + 65536);
    EXPECT_EQ(Line(0), lines[0]);
    EXPECT_EQ(Line(1), lines[1]);
    ASSERT_EQ(Line(static_cast<std::int64_t>(late + 1)), lines[late + 1]);
    EXPECT_TRUE(boxes.empty());
  }
}

// Cut short, or one byte changed near the end: the content up to the damage
// is shown, and one box says where and why decoding stopped.
TEST_F(CompressedTest, ADamagedFileShowsWhatDecodedAndSaysOnceWhereAndWhy) {
  std::string content = LogLines(400000);
  std::vector<std::string> lines = SplitLines(content);
  for (Compression format : FORMATS) {
    for (bool truncated : {true, false}) {
      SCOPED_TRACE(std::string(CompressionName(format)) + (truncated ? " truncated" : " corrupt"));
      std::string packed = Compress(format, content);
      // Late enough that the block before the damage is whole in every format.
      std::size_t at = packed.size() * 3 / 4;
      if (truncated)
        packed.resize(at);
      else
        packed[at] = static_cast<char>(packed[at] ^ 0x55);
      boxes.clear();
      received.clear();
      ASSERT_TRUE(OpenAndRead(MakeFile(packed))) << (boxes.empty() ? "" : boxes[0].text);
      EXPECT_TRUE(boxes.empty());
      EXPECT_EQ(Count(UM_DECODESTOPPED), 1);
      char stop[DECODE_STOP_TEXT_SIZE];
      ASSERT_TRUE(FormatDecodeStop(document, stop, sizeof stop));
      std::string said = stop;
      EXPECT_EQ(said.rfind("at byte ", 0), 0u) << said;
      EXPECT_NE(said.find(" of the compressed file, after "), std::string::npos) << said;
      std::int64_t shown = LineCountShown();
      // A changed byte may decode to other bytes until a check finds it.
      EXPECT_LE(shown, static_cast<std::int64_t>(lines.size()) - (truncated ? 1 : 0));
      EXPECT_EQ(Line(0), lines[0]);
      // A cut loses nothing before it: every whole line shown is the file's.
      if (truncated) {
        for (std::int64_t n = 0; n + 1 < shown; ++n) ASSERT_EQ(Line(n), lines[n]) << n;
      }
    }
  }
}

TEST_F(CompressedTest, AnEmptyContentIsAnEmptyFileAndOneByteIsOneLine) {
  for (Compression format : FORMATS) {
    SCOPED_TRACE(CompressionName(format));
    boxes.clear();
    EXPECT_EQ(OpenDocument(document, frame, MakeFile(Compress(format, "")).c_str()), 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "File is empty ( 0 bytes )");
    ASSERT_TRUE(OpenAndRead(MakeFile(Compress(format, "x"))));
    EXPECT_EQ(LineCountShown(), 1);
    EXPECT_EQ(Line(0), "x");
    EXPECT_EQ(document.fileBuffer.fileSize.load().value(), 1u);
  }
}

TEST_F(CompressedTest, RawBytesShowTheCompressedFileAndAPlainFileIsNotDecoded) {
  std::string packed = Compress(Compression::GZIP, LogLines(1000));
  std::string path = MakeFile(packed);
  document.openRaw = true;
  ASSERT_TRUE(OpenAndRead(path));
  EXPECT_EQ(document.compression, Compression::GZIP);
  EXPECT_EQ(document.compressed, nullptr);
  EXPECT_EQ(document.fileBuffer.fileSize.load().value(), packed.size());
  // A name says nothing: a plain file called .gz is shown as it is.
  ASSERT_TRUE(OpenAndRead(MakeFile("plain text\n")));
  EXPECT_EQ(document.compression, Compression::NONE);
  EXPECT_EQ(Line(0), "plain text");
}

}  // namespace

namespace {

// Threads that read one content handle at once (a search's helpers do) each read
// what the content holds, from sources of their own.
TEST_F(CompressedTest, ThreadsReadingOneHandleAtOnceEachReadTheContent) {
  std::string content = LogLines(12u << 20);
  std::string path = MakeFile(Compress(Compression::GZIP, content));
  HFILE file = 0, handle = 0;
  ULONG action = 0;
  ASSERT_TRUE(DosOpen(path.c_str(), &file, &action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS,
                      OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE));
  std::shared_ptr<CompressedContent> shared;
  ASSERT_TRUE(OpenCompressedContent(file, Compression::GZIP, &handle, &shared));
  DosClose(file);
  std::atomic<int> wrong{0};
  std::vector<std::thread> readers;
  for (int k = 0; k < 4; ++k)
    readers.emplace_back([&, k] {
      std::vector<BYTE> block(65536);
      // Each its own quarter, in order, as a search's segment is read.
      std::uint64_t quarter = content.size() / 4;
      for (std::uint64_t at = k * quarter; at < (k + 1) * quarter; at += block.size()) {
        ULONG got = 0;
        ULONG want = static_cast<ULONG>(std::min<std::uint64_t>(block.size(), content.size() - at));
        if (!DosReadAt(handle, FileOffset{at}, block.data(), want, &got) || got != want ||
            std::memcmp(block.data(), content.data() + at, got) != 0)
          ++wrong;
      }
    });
  for (std::thread& reader : readers) reader.join();
  EXPECT_EQ(wrong.load(), 0);
  DosClose(handle);
}

}  // namespace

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
  // A content handle of the file, as the opener makes one, without a document; 0 when none.
  HFILE OpenContent(const std::string& path, Compression format,
                    std::shared_ptr<CompressedContent>* shared) {
    HFILE file = 0, handle = 0;
    ULONG action = 0;
    if (!DosOpen(path.c_str(), &file, &action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS,
                 OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE))
      return 0;
    if (!OpenCompressedContent(file, format, &handle, shared)) handle = 0;
    DosClose(file);
    return handle;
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
    int pieces;  // gzip, bzip2 and zstd keep points inside a single member, stream or frame
    int zstdWindowLog;
  };
  const Case cases[] = {{Compression::GZIP, 13u << 20, 1, 0},
                        {Compression::XZ, 6u << 20, 6, 0},
                        {Compression::ZSTD, 6u << 20, 6, 0},
                        {Compression::ZSTD, 13u << 20, 1, 17},
                        {Compression::BZIP2, 13u << 20, 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(CompressionName(c.format)) + " in " + std::to_string(c.pieces));
    std::string content = LogLines(c.size);
    std::vector<std::string> lines = SplitLines(content);
    DosSetMemoryBudget(1u << 20);
    ASSERT_TRUE(OpenAndRead(MakeFile(Compress(c.format, content, c.pieces, c.zstdWindowLog))));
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
      EXPECT_EQ(Line(0), lines[0]);
      if (truncated) {
        // A cut loses nothing before it: every whole line shown is the file's.
        EXPECT_LT(shown, static_cast<std::int64_t>(lines.size()));
        for (std::int64_t n = 0; n + 1 < shown; ++n) ASSERT_EQ(Line(n), lines[n]) << n;
      } else {
        // A changed byte may decode to other bytes, line ends too, until a check
        // finds it; what was decoded before its block is the file's.
        std::int64_t before = static_cast<std::int64_t>(lines.size()) / 2;
        ASSERT_GT(shown, before);
        for (std::int64_t n = 0; n < before; ++n) ASSERT_EQ(Line(n), lines[n]) << n;
      }
    }
  }
}

// A zstd file of one frame has points inside it, each the decoder's context
// and window: a handle that starts at one reads on across the point, across
// the round buffer's laps and to the frame's end, whose check then still holds.
TEST_F(CompressedTest, ReadsFromAPointInsideAZstdFrameGiveTheContentToItsEnd) {
  struct Case {
    int windowLog;
    std::size_t size;
  };
  // The least window (blocks of 1 KiB), one of 128 KiB, and one of 1 MiB with
  // points 16 MiB apart.
  const Case cases[] = {{10, 9u << 20}, {17, 9u << 20}, {20, 36u << 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE("window 2^" + std::to_string(c.windowLog));
    std::string content = LogLines(c.size);
    std::string path = MakeFile(Compress(Compression::ZSTD, content, 1, c.windowLog));
    std::shared_ptr<CompressedContent> shared;
    HFILE first = OpenContent(path, Compression::ZSTD, &shared);
    ASSERT_NE(first, 0u);
    std::vector<BYTE> block(65535);
    auto readsAsContent = [&](HFILE handle, std::uint64_t from, std::uint64_t to) {
      for (std::uint64_t at = from; at < to; at += block.size()) {
        ULONG want = static_cast<ULONG>(std::min<std::uint64_t>(block.size(), to - at));
        ULONG got = 0;
        if (!DosReadAt(handle, FileOffset{at}, block.data(), want, &got) || got != want ||
            std::memcmp(block.data(), content.data() + at, got) != 0)
          return false;
      }
      return true;
    };
    auto readsToTheEnd = [&](HFILE handle, std::uint64_t from) {
      ULONG got = 1;
      // A read past the end takes the decoder through the frame's check.
      return readsAsContent(handle, from, content.size()) &&
             DosReadAt(handle, FileOffset{content.size()}, block.data(), 1, &got) && got == 0;
    };
    ASSERT_TRUE(readsToTheEnd(first, 0));
    EXPECT_EQ(shared->ContentSize(), content.size());
    // Each point inside, from a handle of its own: a little before it, so the
    // handle starts at the point before, and from the point itself on.
    std::vector<std::uint64_t> starts;
    for (std::uint64_t probe = content.size(); probe > 0;) {
      std::uint64_t at = shared->Points().NearestOutput(probe);
      if (at == 0) break;
      starts.push_back(at);
      probe = at - 1;
    }
    ASSERT_EQ(starts.size(), content.size() / std::max<std::size_t>(4u << 20, 16u << c.windowLog));
    for (std::uint64_t at : starts) {
      SCOPED_TRACE("point at " + std::to_string(at));
      HFILE again = 0;
      ASSERT_TRUE(DosDupHandle(first, &again));
      ASSERT_TRUE(readsAsContent(again, at - 100, at + 300000));
      DosClose(again);
      ASSERT_TRUE(DosDupHandle(first, &again));
      ASSERT_TRUE(readsToTheEnd(again, at));
      EXPECT_EQ(shared->LastRestart(), at);
      DosClose(again);
    }
    EXPECT_FALSE(shared->Stopped(nullptr));
    DosClose(first);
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
  std::shared_ptr<CompressedContent> shared;
  HFILE handle = OpenContent(path, Compression::GZIP, &shared);
  ASSERT_NE(handle, 0u);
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

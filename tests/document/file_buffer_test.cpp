// Line splitting, line texts, dump rows and offsets of the file buffer, built from
// small temporary files the way the reader builds them.
#include "document/file_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "document/block_reader.h"
#include "document/formatting.h"
#include "document/messages.h"
#include "platform/memory.h"
#include "tests/document/document_fixture.h"

namespace {

std::vector<std::string> Lines(FileBuffer& fileBuffer);

// A file of many blocks with every kind of line: short, empty, over 255 bytes,
// ended by LF, CR LF or a lone CR, and bytes of every value.
std::string MixedFile(std::size_t size) {
  std::string bytes;
  std::uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1103515245 + 12345, (seed >> 16) & 0x7FFF; };
  while (bytes.size() < size) {
    std::size_t length = next() % 300;
    for (std::size_t i = 0; i < length; ++i) {
      BYTE c = static_cast<BYTE>(next() % 4 == 0 ? next() % 256 : 'a' + next() % 26);
      if (c == '\n' || c == '\r') c = '.';
      bytes += static_cast<char>(c);
    }
    const char* endings[] = {"\n", "\r\n", "\r", "\n\r"};
    bytes += endings[next() % 4];
  }
  return bytes;
}

using DocumentTest = DocTest;

TEST_F(DocumentTest, LineEndings) {
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"a\r\nb", {"a", "b"}},
      {"a\rb", {"a", "b"}},
      {"a\n\rb", {"a", "", "b"}},
      {"x", {"x"}},
      {"abc\n", {"abc"}},
      {"a\r", {"a"}},
      {"\r\n\r\n", {"", ""}},
      {std::string(600, 'y'), {std::string(255, 'y'), std::string(255, 'y'), std::string(90, 'y')}},
      // The CR reaches the length limit, so the LF after it is a line of its own.
      {std::string(254, 'a') + "\r\nb", {std::string(254, 'a'), "", "b"}},
      {std::string(255, 'a') + "\nb", {std::string(255, 'a'), "", "b"}},
  };
  for (const Case& c : cases) {
    LoadBytes(c.bytes);
    EXPECT_EQ(Lines(fileBuffer), c.lines) << testing::PrintToString(c.bytes);
  }
}

TEST_F(DocumentTest, FullChunkEndingInTheCrOfAPairEndsBeforeThatLine) {
  std::string bytes;
  for (int i = 0; i < 655; ++i) bytes += std::string(99, 'L') + "\n";  // 65500 bytes
  bytes += std::string(34, 'M') + "\r\n";  // the CR is byte 65534, the LF byte 65535
  bytes += "tail";
  ASSERT_EQ(bytes[65534], '\r');
  EXPECT_EQ(LoadBytes(bytes), 2u);
  EXPECT_EQ(BlockEntry(fileBuffer, 0)->byteCount, 65500u);
  EXPECT_EQ(BlockEntry(fileBuffer, 0)->lineCount, 655u);
  EXPECT_EQ(BlockEntry(fileBuffer, 1)->fileOffset, FileOffset{65500});
  EXPECT_EQ(BlockEntry(fileBuffer, 1)->firstLine, Line{655});
  EXPECT_EQ(fileBuffer.linesAvailable.load(), LineCount{657});
  EXPECT_EQ(LineText(654), std::string(99, 'L'));
  EXPECT_EQ(LineText(655), std::string(34, 'M'));
  EXPECT_EQ(LineText(656), "tail");
}

TEST_F(DocumentTest, BlocksHoldAnyNumberOfLinesAndTheWholeFileIsRead) {
  // 65535 line feeds fill one block with 65535 lines.
  EXPECT_EQ(LoadBytes(std::string(65535, '\n') + "z"), 2u);
  EXPECT_EQ(BlockEntry(fileBuffer, 0)->lineCount, 65535u);
  EXPECT_EQ(fileBuffer.linesAvailable.load(), LineCount{65536});
  EXPECT_EQ(LineText(65534), "");
  EXPECT_EQ(LineText(65535), "z");

  // A file of exactly one full chunk whose end is cut back needs a second block;
  // its last line is there in full.
  std::string bytes;
  for (int i = 0; i < 32766; ++i) bytes += "x\n";
  bytes += "end";
  ASSERT_EQ(bytes.size(), 65535u);
  EXPECT_EQ(LoadBytes(bytes), 2u);
  EXPECT_EQ(fileBuffer.fileSize.load(), FileOffset{65535});
  EXPECT_EQ(LineText(fileBuffer.linesAvailable.load().value() - 1), "end");
  char expected[HEX_ROW_BUFFER_SIZE];
  BYTE lastRow[16] = {};
  bytes.copy(reinterpret_cast<char*>(lastRow), 15, 65520);
  FormatHexRow(FileOffset{65520}, lastRow, 15, FileOffset{65535}, expected);
  EXPECT_EQ(RowText(65520 / 16), expected);
}

TEST_F(DocumentTest, DisplayTextOfLines) {
  LoadBytes("hello\n" + std::string(255, 'w') + "a\xE1\tb\x01\x7F\n");
  struct Case {
    bool numbers;
    USHORT mode;
    std::int64_t line;
    std::string text;
  } cases[] = {
      {false, DISPLAY_TEXT, 0, "hello"},
      {true, DISPLAY_TEXT, 0, "1         hello"},
      {true, DISPLAY_TEXT, 1, "2         " + std::string(245, 'w')},
      {false, DISPLAY_TEXT, 1, std::string(255, 'w')},
      {false, DISPLAY_TEXT, 2, "a \tb  "},
      {false, DISPLAY_TEXT | DISPLAY_7BIT, 2, "aa\tb  "},
      {true, DISPLAY_TEXT, 3, ""},
      {true, DISPLAY_TEXT, -1, ""},
  };
  for (const Case& c : cases) {
    displayOptions.lineNumbers = c.numbers;
    displayOptions.displayMode = c.mode;
    EXPECT_EQ(LineText(c.line), c.text) << c.line << " numbers " << c.numbers;
  }
}

TEST_F(DocumentTest, HexRowsOfShortFiles) {
  std::string bytes;
  for (int i = 0; i < 100; ++i) bytes += static_cast<char>('A' + i % 26);
  LoadBytes(bytes);
  EXPECT_EQ(RowText(0), "0000:0000 4142434445464748 494A4B4C4D4E4F50 ABCDEFGHIJKLMNOP");
  EXPECT_EQ(RowText(5), "0000:0050 434445464748494A 4B4C4D4E4F505152 CDEFGHIJKLMNOPQR");
  EXPECT_EQ(RowText(6), "0000:0060 53545556                          STUV            ");
  EXPECT_EQ(RowText(7), "");
  EXPECT_EQ(RowText(-1), "");

  LoadBytes(std::string(32, 'x'));
  EXPECT_EQ(RowText(1).size(), static_cast<std::size_t>(HEX_ROW_LENGTH));
  EXPECT_EQ(RowText(2), "");
}

// A file that ends 1 to 15 bytes into a row: that row is the full row of the
// same bytes with blanks in both columns where the file has none; no zero byte
// is invented, and the row keeps its length.
TEST_F(DocumentTest, TheLastRowShowsOnlyTheBytesTheFileHas) {
  std::string bytes;
  for (int i = 0; i < 32; ++i) bytes += static_cast<char>(i % 2 ? 0 : 'a' + i % 26);
  LoadBytes(bytes);
  const std::string full = RowText(1);
  for (std::size_t have = 1; have <= 15; ++have) {
    LoadBytes(bytes.substr(0, 16 + have));
    std::string expected = full;
    for (std::size_t i = have; i < 16; ++i) {
      std::size_t pair = 10 + 2 * i + (i >= 8 ? 1 : 0);
      expected.replace(pair, 2, "  ");
      expected[HEX_ROW_CHAR_COLUMN + i] = ' ';
    }
    EXPECT_EQ(RowText(1), expected) << have << " bytes past a row";
    EXPECT_EQ(RowText(2), "");
  }
}

TEST_F(DocumentTest, RowsRunOnAcrossBlocks) {
  std::string bytes = MixedFile(200000);
  ASSERT_GT(LoadBytes(bytes), 2u);
  FileOffset boundary = BlockEntry(fileBuffer, 1)->fileOffset;
  FileOffset start = OffsetOfRow(RowOfOffset(boundary));
  ASSERT_NE(boundary, start);
  std::string row = RowText(RowOfOffset(boundary).value());
  char expected[HEX_ROW_BUFFER_SIZE];
  FormatHexRow(start, reinterpret_cast<const BYTE*>(bytes.data() + start.value()), 16,
               FileOffset{bytes.size()}, expected);
  EXPECT_EQ(row, expected);
}

TEST_F(DocumentTest, NoDocumentAndLinesNotYetRead) {
  EXPECT_EQ(LineText(0), "");
  EXPECT_EQ(RowText(0), "");
  EXPECT_EQ(LineAtOffset(fileBuffer, FileOffset{100}), Line{0});
  EXPECT_EQ(LineOffset(fileBuffer, Line{3}), FileOffset{0});

  // Only the first block read, as while the reader is still working.
  std::string bytes;
  while (bytes.size() < 200000) bytes += "0123456789abcdef\n";
  std::string path = WriteFile(bytes);
  HFILE file = 0;
  ULONG action = 0;
  ASSERT_TRUE(DosOpen(path.c_str(), &file, &action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS,
                      OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE));
  fileBuffer.fileHandle = file;
  ASSERT_TRUE(ResetFileBuffer(fileBuffer, FileOffset{200000}));
  ASSERT_EQ(BuildBlock(fileBuffer, file, 0), BuildResult::BLOCK);
  std::int64_t lines = BlockEntry(fileBuffer, 0)->lineCount;
  PublishBlock(fileBuffer, 1, LineCount{lines});
  EXPECT_EQ(fileBuffer.totalLines.load(), LineCount{lines * 4});  // the estimate: 4 planned blocks
  EXPECT_EQ(LineText(lines - 1), "0123456789abcdef");
  EXPECT_EQ(LineText(lines), "");
  EXPECT_EQ(LineText(lines * 4 - 1), "");
  // Rows past the bytes in memory are empty, not read from beyond the block; so
  // is the row that runs past them, whose last bytes are still in the file.
  std::int64_t end = BlockEntry(fileBuffer, 0)->byteCount;
  ASSERT_NE(end % 16, 0);
  EXPECT_NE(RowText(end / 16 - 1), "");
  EXPECT_EQ(RowText(end / 16), "");
  EXPECT_EQ(AvailableHexRows(fileBuffer), HexRowCount{end / 16});
}

TEST_F(DocumentTest, OffsetsAndLinesCorrespond) {
  std::string bytes = MixedFile(300000);
  ASSERT_GT(LoadBytes(bytes), 3u);
  const Line end = Line{0} + fileBuffer.linesAvailable.load();
  const FileOffset size{bytes.size()};
  for (Line n{0}; n < end; ++n) {
    FileOffset start = LineOffset(fileBuffer, n);
    FileOffset next = n + LineCount{1} < end ? LineOffset(fileBuffer, n + LineCount{1}) : size;
    ASSERT_LT(start, next) << n;
    ASSERT_EQ(LineAtOffset(fileBuffer, start), n);
    ASSERT_EQ(LineAtOffset(fileBuffer, next - 1), n);
  }
  EXPECT_EQ(LineOffset(fileBuffer, Line{-1}), FileOffset{0});
  EXPECT_EQ(LineOffset(fileBuffer, end), size);
  EXPECT_EQ(LineAtOffset(fileBuffer, size + 1000), end - LineCount{1});
  EXPECT_EQ(LineAtOffset(fileBuffer, FileOffset{0}), Line{0});
}

TEST_F(DocumentTest, DiscardedBlocksReadBackIdentically) {
  displayOptions.lineNumbers = 1;
  LoadBytes(MixedFile(500000));
  ASSERT_GT(fileBuffer.availableBlocks.load(), 6u);
  std::vector<std::string> kept = AllTexts();

  // Nothing unlocked survives: every block change re-reads and re-splits.
  DosSetMemoryBudget(0);
  EXPECT_EQ(AllTexts(), kept);
  std::vector<std::string> backwards;
  for (std::int64_t n = fileBuffer.linesAvailable.load().value() - 1; n >= 0; --n) {
    backwards.push_back(LineText(n));
  }
  std::reverse(backwards.begin(), backwards.end());
  EXPECT_EQ(backwards, std::vector<std::string>(kept.begin(), kept.begin() + backwards.size()));
  EXPECT_LE(DosQueryDiscardableBytes(), std::uint64_t{DATA_SEGMENT_SIZE} * 3);

  // Only the line tables lost.
  DosSetMemoryBudget(std::uint64_t{1} << 30);
  for (std::size_t i = 0; i < fileBuffer.availableBlocks.load(); ++i) {
    if (i != fileBuffer.currentBlock.load()) DosDiscardSeg(BlockEntry(fileBuffer, i)->lineTable);
  }
  EXPECT_EQ(AllTexts(), kept);
  EXPECT_TRUE(posted.empty());
}

TEST_F(DocumentTest, ShrunkFileFailsTheReReadAndShowsNoStaleBytes) {
  std::string path = WriteFile(MixedFile(300000));
  Load(path);
  std::size_t lastBlock = fileBuffer.availableBlocks.load() - 1;
  std::int64_t lastLine = fileBuffer.linesAvailable.load().value() - 1;
  std::int64_t lastRow = RowOfOffset(fileBuffer.fileSize.load() - 1).value();
  ASSERT_NE(LineText(lastLine), "");
  std::string first = LineText(0);
  ASSERT_TRUE(SelectBlock(fileBuffer, 0));
  DosSetMemoryBudget(0);
  std::filesystem::resize_file(path, (BlockEntry(fileBuffer, lastBlock)->fileOffset + 10).value());

  EXPECT_EQ(LineText(lastLine), "");
  EXPECT_EQ(posted, std::vector<ULONG>{UM_READERROR});
  EXPECT_EQ(fileBuffer.currentBlock.load(), 0u);
  EXPECT_EQ(RowText(lastRow), "");  // the failed re-read left nothing to show
  EXPECT_EQ(posted.size(), 1u);     // the same failure, not told again
  EXPECT_EQ(LineOffset(fileBuffer, Line{lastLine}), BlockEntry(fileBuffer, lastBlock)->fileOffset);
  EXPECT_EQ(LineAtOffset(fileBuffer, BlockEntry(fileBuffer, lastBlock)->fileOffset + 50),
            BlockEntry(fileBuffer, lastBlock)->firstLine);
  EXPECT_EQ(LineText(0), first);
}

TEST_F(DocumentTest, SameSizeOverwriteOfADiscardedBlockIsAnErrorNotGarbledLines) {
  std::string before;
  for (int i = 0; before.size() < 200000; ++i) before += "line " + std::to_string(i) + "\n";
  std::string path = WriteFile(before);
  Load(path);
  ASSERT_GE(fileBuffer.availableBlocks.load(), 3u);
  ASSERT_TRUE(SelectBlock(fileBuffer, 0));
  const BlockDescriptor* block = BlockEntry(fileBuffer, 1);
  // Only the bytes are lost; the line table stays.
  ASSERT_TRUE(DosDiscardSeg(block->dataSegment));
  // The same size, other line ends, written in place.
  std::string after(before.size(), 'y');
  for (std::size_t i = 6; i < after.size(); i += 7) after[i] = '\n';
  FILE* f = std::fopen(path.c_str(), "r+b");
  ASSERT_NE(f, nullptr);
  std::fwrite(after.data(), 1, after.size(), f);
  std::fclose(f);

  const std::int64_t first = block->firstLine.value();
  for (std::int64_t n = first; n < first + 20; ++n) EXPECT_EQ(LineText(n), "");
  EXPECT_EQ(posted, std::vector<ULONG>{UM_READERROR});
  EXPECT_EQ(fileBuffer.currentBlock.load(), 0u);
  // Bytes that still split as the table says are shown.
  f = std::fopen(path.c_str(), "r+b");
  std::fwrite(before.data(), 1, before.size(), f);
  std::fclose(f);
  const std::size_t start = block->fileOffset.value();
  EXPECT_EQ(LineText(first), before.substr(start, before.find('\n', start) - start));
}

TEST_F(DocumentTest, AFailingFileIsReportedOncePerDocument) {
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    std::string path = WriteFile(MixedFile(300000));
    Load(path);
    ASSERT_TRUE(SelectBlock(fileBuffer, 0));
    DosSetMemoryBudget(0);
    std::filesystem::resize_file(path, 10);
    // Every line of every later block fails, as a screenful after Ctrl+End does.
    for (std::int64_t n = fileBuffer.linesAvailable.load().value() - 1;
         n > BlockEntry(fileBuffer, 0)->lineCount; n -= 97)
      LineText(n);
    ReportReadFailure(fileBuffer, UM_READNOMEMORY);
    EXPECT_EQ(posted.size(), static_cast<std::size_t>(round));  // a new document tells again
    EXPECT_EQ(posted.back(), UM_READERROR);
    DosSetMemoryBudget(std::uint64_t{1} << 30);
  }
}

TEST_F(DocumentTest, LongestLineBelongsToTheOpenFile) {
  LoadBytes("short\n" + std::string(200, 'L') + "\nend\n");
  char text[LINE_TEXT_BUFFER_SIZE];
  EXPECT_EQ(QueryLongestLine(fileBuffer, text), 201);
  FreeFileBuffer(fileBuffer);
  EXPECT_EQ(QueryLongestLine(fileBuffer, text), 0);
  LoadBytes("ab\r\n" + std::string(19, 'm') + "\nc\n");
  EXPECT_EQ(QueryLongestLine(fileBuffer, text), 20);
  EXPECT_EQ(std::string(text), std::string(19, 'm') + "\n");
}

TEST_F(DocumentTest, MainThreadReadsWhileTheReaderBuilds) {
  std::string bytes = MixedFile(1500000);
  std::string path = WriteFile(bytes);
  Load(path);
  std::vector<std::string> expected = AllTexts();
  FreeFileBuffer(fileBuffer);

  const ULONG mode = OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE;
  HFILE mainHandle = 0, readerHandle = 0;
  ULONG action = 0;
  ASSERT_TRUE(DosOpen(path.c_str(), &mainHandle, &action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS, mode));
  ASSERT_TRUE(
      DosOpen(path.c_str(), &readerHandle, &action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS, mode));
  fileBuffer.fileHandle = mainHandle;
  ASSERT_TRUE(ResetFileBuffer(fileBuffer, FileOffset{bytes.size()}));
  DosSetMemoryBudget(4 * DATA_SEGMENT_SIZE);
  std::atomic<bool> done{false};
  std::thread reader([&] {
    ReadAllBlocks(fileBuffer, readerHandle);
    done = true;
  });
  char text[LINE_TEXT_BUFFER_SIZE];
  while (!done) {
    std::int64_t lines = fileBuffer.linesAvailable.load().value();
    for (std::int64_t n = lines - 1; n >= 0 && n >= lines - 50; --n) {
      GetLineText(fileBuffer, Line{n}, text);
      EXPECT_EQ(std::string(text), expected[static_cast<std::size_t>(n)]) << n;
    }
    GetLineText(fileBuffer, Line{0}, text);
  }
  reader.join();
  DosClose(readerHandle);
  EXPECT_EQ(AllTexts(), expected);
}

std::vector<std::string> Lines(FileBuffer& fileBuffer) {
  std::vector<std::string> lines;
  char buffer[LINE_TEXT_BUFFER_SIZE];
  const Line end = Line{0} + fileBuffer.linesAvailable.load();
  for (Line n{0}; n < end; ++n) {
    GetLineText(fileBuffer, n, buffer);
    lines.push_back(buffer);
  }
  GetLineText(fileBuffer, end, buffer);
  EXPECT_STREQ(buffer, "");
  return lines;
}

}  // namespace

namespace {

// The access side keeps unlocked state of the current block; a worker that used
// it would race the main thread, so each accessor ends the program instead.
TEST(MainThreadChecksDeathTest, TheAccessSideRefusesWorkerThreads) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ASSERT_TRUE(WinInitialize(0));
  static FileBuffer fileBuffer;
  const struct {
    const char* entry;
    void (*call)();
  } cases[] = {
      {"GetLineText",
       [] {
         char text[LINE_TEXT_BUFFER_SIZE];
         GetLineText(fileBuffer, Line{0}, text);
       }},
      {"GetHexRow",
       [] {
         char row[HEX_ROW_BUFFER_SIZE];
         GetHexRow(fileBuffer, HexRow{0}, row);
       }},
      {"LineOffset", [] { LineOffset(fileBuffer, Line{0}); }},
      {"LineAtOffset", [] { LineAtOffset(fileBuffer, FileOffset{0}); }},
  };
  for (const auto& c : cases) EXPECT_DEATH(std::thread(c.call).join(), c.entry) << c.entry;
}

}  // namespace

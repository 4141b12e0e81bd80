// The reader's pass: its blocks against those of reading chunk by chunk, the
// blocks a small budget holds, a file that grows while it is read, and a reader
// stopped early.
#include "document/block_reader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <new>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "document/file_buffer.h"
#include "platform/memory.h"
#include "tests/document/document_fixture.h"

namespace {

using BlockReaderTest = DocTest;

// Short and long lines, CR LF pairs, lone CRs, and runs of several kilobytes
// without an LF, so that some chunks end in a last kilobyte that holds none.
std::string VariedFile(std::size_t size) {
  std::mt19937 random(3);
  std::string bytes;
  while (bytes.size() < size) {
    switch (random() % 8) {
      case 0:
        bytes += std::string(1000 + random() % 6000, 'r') + "\n";
        break;
      case 1:
        bytes += std::string(random() % 600, 'l') + "\r\n";
        break;
      case 2:
        bytes += std::string(random() % 40, 'c') + "\r";
        break;
      default:
        bytes += std::string(random() % 80, 's') + "\n";
    }
  }
  return bytes;
}

HFILE OpenFile(const std::string& path) {
  HFILE file = 0;
  ULONG action = 0;
  EXPECT_TRUE(DosOpen(path.c_str(), &file, &action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS,
                      OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE));
  return file;
}

struct Block {
  FileOffset offset;
  ULONG bytes, lines;
  bool operator==(const Block&) const = default;
};

std::vector<Block> Blocks(const FileBuffer& buffer) {
  std::vector<Block> all;
  for (std::size_t i = 0; i < buffer.availableBlocks.load(); ++i) {
    const BlockDescriptor* b = BlockEntry(buffer, i);
    all.push_back({b->fileOffset, b->byteCount, b->lineCount});
  }
  return all;
}

// Blocks cut in the reader's buffer are the blocks of reading the file one
// chunk at a time into segments of their own.
TEST_F(BlockReaderTest, BlocksCutInTheBufferAreThoseOfReadingChunkByChunk) {
  std::string varied = VariedFile(3 << 20);
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"varied lines", varied},
      {"one full chunk without a line end", std::string(CHUNK_SIZE, 'x')},
      {"two full chunks ending in a CR", varied.substr(0, 2 * CHUNK_SIZE - 1) + "\r"},
  };
  for (const Case& c : cases) {
    std::string path = WriteFile(c.bytes);
    Load(path);
    std::vector<Block> read = Blocks(fileBuffer);
    std::vector<std::string> texts = AllTexts();

    FreeFileBuffer(fileBuffer);
    HFILE file = OpenFile(path);
    ASSERT_TRUE(ResetFileBuffer(fileBuffer, FileOffset{c.bytes.size()}));
    std::size_t blocks = 0;
    LineCount lines{};
    for (BuildResult result = BuildResult::BLOCK; result == BuildResult::BLOCK;) {
      Chunk chunk = ReadChunk(file, NextBlockOffset(fileBuffer, blocks));
      result = AddBlock(fileBuffer, &chunk, &blocks, &lines);
    }
    FinishFileBuffer(fileBuffer, blocks, lines);
    fileBuffer.fileHandle = file;
    EXPECT_TRUE(Blocks(fileBuffer) == read) << c.what;
    EXPECT_EQ(AllTexts(), texts) << c.what;
  }
}

// Under a budget smaller than the file, the blocks it would not hold at the end
// are never copied out of the reader's buffer: they start out discarded, and
// come back from the file as they are shown.
// A log's lines, 60 to 250 bytes long: blocks that are measured without their
// line starts when they are not kept.
std::string LogFile(std::size_t size) {
  std::mt19937 random(5);
  std::string bytes;
  while (bytes.size() < size) bytes += std::string(59 + random() % 191, 'g') + "\n";
  return bytes;
}

TEST_F(BlockReaderTest, BlocksBeyondTheBudgetStartDiscardedAndShowTheirText) {
  for (const std::string& bytes : {VariedFile(6 << 20), LogFile(6 << 20)}) {
    DosSetMemoryBudget(std::uint64_t{32} << 20);
    std::string path = WriteFile(bytes);
    Load(path);
    std::vector<std::string> texts = AllTexts();
    std::vector<Block> blocks = Blocks(fileBuffer);
    std::vector<LineCount> fileLines;
    for (std::size_t i = 0; i < fileBuffer.availableBlocks.load(); ++i)
      fileLines.push_back(BlockEntry(fileBuffer, i)->fileLinesThrough);

    DosSetMemoryBudget(1 << 20);
    Load(path);
    std::size_t present = 0;
    for (std::size_t i = 1; i < fileBuffer.availableBlocks.load(); ++i)
      present += MAKEP(BlockEntry(fileBuffer, i)->dataSegment) != nullptr;
    EXPECT_LE(present, (1u << 20) / 2 / (CHUNK_SIZE / 2));
    EXPECT_GT(present, 0u);
    EXPECT_LE(DosQueryDiscardableBytes(), std::uint64_t{1} << 20);
    EXPECT_TRUE(Blocks(fileBuffer) == blocks);
    for (std::size_t i = 0; i < fileLines.size(); ++i)
      EXPECT_EQ(BlockEntry(fileBuffer, i)->fileLinesThrough, fileLines[i]) << "block " << i;
    EXPECT_EQ(AllTexts(), texts);
  }
}

TEST_F(BlockReaderTest, AFileThatGrowsWhileItIsReadIsReadAsItWas) {
  std::string start = VariedFile(1 << 20);
  std::string path = WriteFile(start);
  std::atomic<bool> reading{true};
  std::thread writer([&] {
    std::ofstream out(path, std::ios::binary | std::ios::app);
    for (int k = 0; k < 200 && reading; ++k) {
      out << std::string(20000 + k * 331 % 50000, 'w') << "\n";
      out.flush();
    }
  });
  Load(path);
  reading = false;
  writer.join();
  std::vector<std::string> grown;
  LineCount lines = fileBuffer.linesAvailable.load();
  for (std::int64_t n = 0; n < lines.value(); ++n) grown.push_back(LineText(n));
  ASSERT_GE(fileBuffer.fileSize.load(), FileOffset{start.size()});

  // What was read is the file as it now begins, but for the last line, which
  // may have been read before it was finished.
  Load(path);
  ASSERT_GE(fileBuffer.linesAvailable.load(), lines);
  for (std::int64_t n = 0; n + 1 < lines.value(); ++n) ASSERT_EQ(grown[n], LineText(n)) << n;
}

TEST_F(BlockReaderTest, AReaderStoppedEarlyFreesOnlyWhatItRead) {
  // A reader lives on its thread's stack, and a new thread may be given the
  // stack of one that has ended, selectors of live segments still in it. Made
  // over such memory and ended after a few blocks, it must leave those
  // segments alone.
  std::string bytes = VariedFile(8 << 20);
  HFILE file = OpenFile(WriteFile(bytes));
  SEL other = 0;
  ASSERT_TRUE(DosAllocSeg(16, &other, SEG_NONSHARED));
  for (int taken : {0, 1, 2, 4}) {
    for (int round = 0; round < 8; ++round) {
      ASSERT_TRUE(ResetFileBuffer(fileBuffer, FileOffset{bytes.size()}));
      alignas(BlockReader) unsigned char room[sizeof(BlockReader)];
      for (std::size_t k = 0; k + sizeof other <= sizeof room; k += sizeof other)
        std::memcpy(room + k, &other, sizeof other);
      // The bytes are there for the constructor to find, not dead stores.
      asm volatile("" : : "r"(room) : "memory");
      FileSource source(file);
      auto* reader = new (room) BlockReader(fileBuffer, source);
      std::size_t blocks = 0;
      LineCount lines{};
      for (int k = 0; k < taken; ++k)
        EXPECT_EQ(reader->ReadNextBlock(&blocks, &lines), BuildResult::BLOCK);
      reader->~BlockReader();
      ASSERT_NE(MAKEP(other), nullptr) << taken << " blocks taken, round " << round;
    }
  }
  DosFreeSeg(other);
  DosClose(file);
}

}  // namespace

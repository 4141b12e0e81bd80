// Reading with helper threads: plans against the chunks read, helpers against
// the caller reading alone, a file that grows while it is read, and a reader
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

TEST_F(BlockReaderTest, PlansAgreeWithTheChunksRead) {
  std::string bytes = VariedFile(3 << 20);
  HFILE file = OpenFile(WriteFile(bytes));
  FileOffset offset{0};
  int full = 0;
  for (;;) {
    ChunkPlan plan = PlanChunk(file, offset);
    Chunk chunk = ReadChunk(file, offset);
    ASSERT_TRUE(ChunkAsPlanned(chunk, plan)) << offset;
    if (plan.kind == PlanKind::FULL) {
      ++full;
      EXPECT_EQ(plan.byteCount, chunk.byteCount) << offset;
    }
    BuildResult result = chunk.result;
    offset += chunk.byteCount;
    DropChunk(&chunk);
    if (result != BuildResult::BLOCK) break;
  }
  EXPECT_EQ(offset, FileOffset{bytes.size()});
  EXPECT_GT(full, 40);
  DosClose(file);
}

TEST_F(BlockReaderTest, AChunkOfAChangedFileIsNotAsPlanned) {
  struct Case {
    const char* what;
    std::string before, after;
  } cases[] = {
      {"a line end moved", std::string(70000, 'a'),
       [] {
         std::string s(70000, 'a');
         s[60000] = '\n';
         return s;
       }()},
      {"grown past a chunk", std::string(1000, 'g') + "\n", std::string(70000, 'g')},
      {"shrunk inside the chunk", std::string(70000, 's'), std::string(5000, 's')},
  };
  for (const Case& c : cases) {
    std::string path = WriteFile(c.before);
    HFILE file = OpenFile(path);
    ChunkPlan plan = PlanChunk(file, FileOffset{0});
    std::ofstream(path, std::ios::binary | std::ios::trunc) << c.after;
    Chunk chunk = ReadChunk(file, FileOffset{0});
    EXPECT_FALSE(ChunkAsPlanned(chunk, plan)) << c.what;
    DropChunk(&chunk);
    DosClose(file);
  }
}

TEST_F(BlockReaderTest, HelpersBuildTheBlocksOfTheCallerReadingAlone) {
  std::string path = WriteFile(VariedFile(3 << 20));
  struct Block {
    FileOffset offset;
    ULONG bytes, lines;
    bool operator==(const Block&) const = default;
  };
  auto blocks = [this] {
    std::vector<Block> all;
    for (std::size_t i = 0; i < fileBuffer.availableBlocks.load(); ++i) {
      const BlockDescriptor* b = BlockEntry(fileBuffer, i);
      all.push_back({b->fileOffset, b->byteCount, b->lineCount});
    }
    return all;
  };
  Load(path, 0);
  std::vector<Block> alone = blocks();
  std::vector<std::string> texts = AllTexts();
  for (int helpers : {1, 3}) {
    Load(path, helpers);
    EXPECT_TRUE(blocks() == alone) << helpers;
    EXPECT_EQ(AllTexts(), texts) << helpers;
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
  Load(path, 0);
  ASSERT_GE(fileBuffer.linesAvailable.load(), lines);
  for (std::int64_t n = 0; n + 1 < lines.value(); ++n) ASSERT_EQ(grown[n], LineText(n)) << n;
}

TEST_F(BlockReaderTest, AReaderStoppedEarlyFreesOnlyWhatItRead) {
  // A reader lives on its thread's stack, and a new thread may be given the
  // stack of one that has ended, selectors of live segments still in it. Made
  // over such memory and stopped while chunks are planned and not yet read, it
  // must leave those segments alone.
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
      auto* reader = new (room) BlockReader(fileBuffer, file, 1);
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

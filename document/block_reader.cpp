// The reader's pass over the file: blocks read into one buffer and cut there, in
// file order.
#include "document/block_reader.h"

#include <algorithm>

#include "platform/memory.h"

namespace {

constexpr std::size_t PAGE = 4096;

// The memory budget holds the file's last blocks once it is read, as the oldest
// are discarded first; half of it, so that the line tables and the blocks the
// user visits meanwhile fit beside them.
FileOffset KeepAfter(const FileBuffer& buffer) {
  std::uint64_t end = buffer.fileSize.load().value();
  std::uint64_t kept = DosQueryMemoryBudget() / 2;
  return FileOffset{end > kept ? end - kept : 0};
}

}  // namespace

BlockReader::BlockReader(FileBuffer& buffer, ByteSource& source, FileOffset start)
    : buffer_(buffer),
      source_(source),
      room_(static_cast<BYTE*>(std::aligned_alloc(PAGE, (CHUNK_SIZE + PAGE) / PAGE * PAGE))),
      offset_(start),
      keepAfter_(KeepAfter(buffer)) {}

BuildResult BlockReader::ReadNextBlock(std::size_t* blocks, LineCount* lines) {
  if (stopped_) return BuildResult::END;
  if (!room_) return BuildResult::NOMEMORY;
  // A block read from where the last one was cut reads that one's unfinished
  // line again: a line is short beside a block, and the bytes then never move.
  ULONG got = 0;
  if (!source_.ReadAt(offset_, room_.get(), CHUNK_SIZE, &got)) return BuildResult::READERROR;
  if (got == 0) return BuildResult::END;
  bool keep = *blocks == 0 || offset_ + got > keepAfter_;
  ULONG used = 0;
  BuildResult result =
      AddHeldBlock(buffer_, HeldBytes{room_.get(), got, offset_, keep}, blocks, lines, &used);
  offset_ += used;
  return result;
}

std::size_t ReadAllBlocks(FileBuffer& buffer, HFILE file) {
  std::size_t blocks = 0;
  LineCount lines{};
  FileSource source(file);
  BlockReader reader(buffer, source);
  while (reader.ReadNextBlock(&blocks, &lines) == BuildResult::BLOCK) {
  }
  FinishFileBuffer(buffer, blocks, lines);
  return blocks;
}

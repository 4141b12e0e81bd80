// The reader's pass over the file: blocks read into one buffer and cut there, in
// file order.
#include "document/block_reader.h"

#include <algorithm>
#include <cstring>

#include "platform/memory.h"

namespace {

constexpr std::size_t PAGE = 4096;
// Bytes asked for at a time. A read of 64 KiB costs half as much again per byte
// as one of 1 MiB (measured here on a file in the page cache), and the buffer
// still fits beside the split's tables in the processor's second-level cache.
constexpr ULONG READ_SIZE = 1u << 20;
// Room before the read for the bytes left over from the one before: less than a
// block, since a block is cut whenever a whole chunk is held.
constexpr ULONG CARRY_ROOM = (CHUNK_SIZE + PAGE) / PAGE * PAGE;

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
      room_(static_cast<BYTE*>(std::aligned_alloc(PAGE, CARRY_ROOM + READ_SIZE))),
      offset_(start),
      readAt_(start),
      keepAfter_(KeepAfter(buffer)) {}

bool BlockReader::Refill() {
  // The bytes left over go just before the read, which lands where a page of
  // the file lands on a page of the buffer.
  BYTE* read = room_.get() + CARRY_ROOM;
  std::uint64_t inPage = readAt_.value() % PAGE;
  BYTE* keep = read - heldSize_;
  if (heldSize_ > 0) std::memmove(keep + inPage, held_, heldSize_);
  held_ = keep + inPage;
  ULONG got = 0;
  if (!source_.ReadAt(readAt_, read + inPage, READ_SIZE - static_cast<ULONG>(inPage), &got))
    return false;
  readAt_ += got;
  heldSize_ += got;
  return true;
}

BuildResult BlockReader::ReadNextBlock(std::size_t* blocks, LineCount* lines) {
  if (stopped_) return BuildResult::END;
  if (!room_) return BuildResult::NOMEMORY;
  // Fewer bytes than a chunk are a last block only where the source ends now:
  // a file that grows is read on.
  if (heldSize_ < CHUNK_SIZE && !Refill()) return BuildResult::READERROR;
  if (heldSize_ == 0) return BuildResult::END;
  ULONG size = std::min(heldSize_, CHUNK_SIZE);
  bool keep = *blocks == 0 || offset_ + size > keepAfter_;
  ULONG used = 0;
  BuildResult result =
      AddHeldBlock(buffer_, HeldBytes{held_, size, offset_, keep}, blocks, lines, &used);
  held_ += used;
  heldSize_ -= used;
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

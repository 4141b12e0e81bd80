// The reader's side of the file buffer: chunks read and split on any thread,
// blocks cut from the reader's own buffer, built and published in file order.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "document/file_buffer.h"
#include "document/file_buffer_internal.h"
#include "document/file_lines.h"
#include "document/line_split.h"
#include "document/thread_scratch.h"
#include "platform/threads.h"

Chunk ReadChunk(HFILE file, FileOffset offset) {
  Chunk chunk{};
  chunk.result = BuildResult::NOMEMORY;
  chunk.offset = offset;
  if (!DosAllocSeg(DATA_SEGMENT_SIZE, &chunk.data, SEG_DISCARDABLE)) return chunk;
  ULONG got = 0;
  BOOL read = DosReadAt(file, offset, MAKEP(chunk.data), CHUNK_SIZE, &got);
  if (!read || got == 0) {
    chunk.result = read ? BuildResult::END : BuildResult::READERROR;
    DropChunk(&chunk);
    return chunk;
  }
  bool last = got < CHUNK_SIZE;
  if (last) DosReallocSeg(got, chunk.data);  // shrinking; on failure the larger segment serves
  chunk.byteCount = BlockBytes(MAKEP(chunk.data), got);
  chunk.result = last ? BuildResult::LAST : BuildResult::BLOCK;
  return chunk;
}

BuildResult SplitChunk(Chunk* chunk) {
  if (chunk->result != BuildResult::BLOCK && chunk->result != BuildResult::LAST)
    return chunk->result;
  // Held bytes were split where they are held.
  if (chunk->lineTable || chunk->held) return chunk->result;
  // The block's bytes split as a block of their own give the lines the whole
  // chunk gives before its cut. Split into scratch room for one entry per byte,
  // then keep only what the lines need: a table as large as the chunk would
  // double the memory touched.
  USHORT* scratch = ThreadScratch<LineStarts>().starts;
  SplitResult split =
      SplitBytes(MAKEP(chunk->data), chunk->byteCount, scratch, CHUNK_SIZE + SPLIT_ROOM);
  if (!DosAllocSeg(std::max<ULONG>(split.lineCount, 1) * sizeof(USHORT), &chunk->lineTable,
                   SEG_DISCARDABLE)) {
    DropChunk(chunk);
    return chunk->result = BuildResult::NOMEMORY;
  }
  std::memcpy(MAKEP(chunk->lineTable), scratch, split.lineCount * sizeof(USHORT));
  chunk->lineCount = split.lineCount;
  chunk->longestLength = split.longestLength;
  chunk->longestStart = split.longestStart;
  return chunk->result;
}

void DropChunk(Chunk* chunk) {
  if (chunk->data) DosFreeSeg(chunk->data);
  if (chunk->lineTable) DosFreeSeg(chunk->lineTable);
  chunk->data = 0;
  chunk->lineTable = 0;
}

LineCount FileLinesBefore(const FileBuffer& fb, std::size_t index) {
  return index > 0 ? BlockEntry(fb, index - 1)->fileLinesThrough : LineCount{0};
}

FileOffset NextBlockOffset(const FileBuffer& fb, std::size_t index) {
  const BlockDescriptor* previous = index > 0 ? BlockEntry(fb, index - 1) : nullptr;
  return previous ? previous->fileOffset + previous->byteCount : FileOffset{};
}

BlockDescriptor* MakeBlockEntry(FileBuffer& fb, std::size_t index) {
  if (!fb.blockTable || index / BLOCK_PAGE_SIZE >= BLOCK_PAGE_COUNT) return nullptr;
  BlockDescriptor*& page = fb.blockTable[index / BLOCK_PAGE_SIZE];
  if (!page) {
    // Published before any entry in it is, so the main thread never sees it half made.
    page = static_cast<BlockDescriptor*>(std::calloc(BLOCK_PAGE_SIZE, sizeof(BlockDescriptor)));
    if (!page) return nullptr;
  }
  return &page[index % BLOCK_PAGE_SIZE];
}

namespace {

// The entry takes over the split chunk's segments, still locked.
void FillEntry(FileBuffer& fb, std::size_t index, BlockDescriptor& entry, Line firstLine,
               Chunk* chunk) {
  entry.firstLine = firstLine;
  entry.byteCount = chunk->byteCount;
  entry.fileOffset = chunk->offset;
  entry.dataSegment = chunk->data;
  entry.lineTable = chunk->lineTable;
  entry.lineCount = chunk->lineCount;
  entry.longestLength = static_cast<USHORT>(chunk->longestLength);
  const BYTE* bytes = chunk->held ? chunk->held : MAKEP(chunk->data);
  CountFileLines(fb, index, bytes,
                 chunk->held ? chunk->heldStarts
                             : reinterpret_cast<const USHORT*>(MAKEP(chunk->lineTable)));
  // In file order, so that the first of the longest lines is the one kept.
  if (chunk->longestLength) NoteLineLength(fb, bytes + chunk->longestStart, chunk->longestLength);
  chunk->data = 0;
  chunk->lineTable = 0;
}

Line LineAfter(const BlockDescriptor& block) {
  return block.firstLine + LineCount(block.lineCount);
}

}  // namespace

BuildResult BuildBlock(FileBuffer& fb, std::size_t index, Chunk* chunk) {
  BuildResult result = SplitChunk(chunk);
  if (result != BuildResult::BLOCK && result != BuildResult::LAST) return result;
  BlockDescriptor* made = MakeBlockEntry(fb, index);
  if (!made) {
    DropChunk(chunk);
    return BuildResult::NOMEMORY;
  }
  BlockDescriptor& entry = *made;
  const BlockDescriptor* previous = index > 0 ? BlockEntry(fb, index - 1) : nullptr;
  FillEntry(fb, index, entry, previous ? LineAfter(*previous) : Line{}, chunk);
  if (index > 0 && entry.dataSegment) {
    DosUnlockSeg(entry.dataSegment);
    DosUnlockSeg(entry.lineTable);
  }
  return chunk->result;
}

BuildResult BuildBlock(FileBuffer& fb, HFILE file, std::size_t index) {
  Chunk chunk = ReadChunk(file, NextBlockOffset(fb, index));
  return BuildBlock(fb, index, &chunk);
}

void PublishBlock(FileBuffer& fb, std::size_t blocks, LineCount lines) {
  if (blocks == 1) {
    fb.currentBlock.store(0, std::memory_order_relaxed);
    std::size_t planned = std::max<std::size_t>(fb.plannedBlocks.load(), 1);
    fb.totalLines.store(lines * static_cast<std::int64_t>(planned));
  }
  // The main thread reads linesAvailable first: whatever count it sees, the
  // blocks that hold those lines are already published.
  fb.availableBlocks.store(blocks, std::memory_order_release);
  fb.bytesAvailable.store(NextBlockOffset(fb, blocks), std::memory_order_release);
  fb.fileLinesAvailable.store(FileLinesBefore(fb, blocks), std::memory_order_release);
  fb.linesAvailable.store(lines, std::memory_order_release);
  DosSemClear(&fb.blocksPublished);
}

BuildResult AddBlock(FileBuffer& fb, Chunk* chunk, std::size_t* blocks, LineCount* lines) {
  BuildResult result = BuildBlock(fb, *blocks, chunk);
  if (result != BuildResult::BLOCK && result != BuildResult::LAST) return result;
  *lines += LineCount(BlockEntry(fb, *blocks)->lineCount);
  ++*blocks;
  CriticalSection guard;
  PublishBlock(fb, *blocks, *lines);
  return result;
}

BuildResult AddHeldBlock(FileBuffer& fb, const HeldBytes& held, std::size_t* blocks,
                         LineCount* lines, ULONG* used) {
  *used = 0;
  // The split cuts a full chunk back to its last complete line as it goes.
  struct HeldStarts {
    USHORT starts[CHUNK_SIZE + SPLIT_ROOM];
  };
  USHORT* starts = ThreadScratch<HeldStarts>().starts;
  // A table that is not kept is not written either, where the block's measure
  // does without it (its file lines then need no starts: no piece is cut).
  SplitResult split;
  if (!held.keep && MeasureLines(held.bytes, held.size, &split))
    starts = nullptr;
  else
    split = SplitBytes(held.bytes, held.size, starts, CHUNK_SIZE + SPLIT_ROOM);
  Chunk chunk{};
  chunk.result = held.size < CHUNK_SIZE ? BuildResult::LAST : BuildResult::BLOCK;
  chunk.offset = held.offset;
  chunk.byteCount = split.keptBytes;
  chunk.lineCount = split.lineCount;
  chunk.longestLength = split.longestLength;
  chunk.longestStart = split.longestStart;
  chunk.held = held.bytes;
  chunk.heldStarts = starts;
  ULONG tableBytes = std::max<ULONG>(split.lineCount, 1) * sizeof(USHORT);
  // A block not kept gets its segments when it is first shown.
  if (held.keep) {
    if (!DosAllocSeg(chunk.byteCount, &chunk.data, SEG_DISCARDABLE) ||
        !DosAllocSeg(tableBytes, &chunk.lineTable, SEG_DISCARDABLE)) {
      DropChunk(&chunk);
      return BuildResult::NOMEMORY;
    }
    std::memcpy(MAKEP(chunk.data), held.bytes, chunk.byteCount);
    std::memcpy(MAKEP(chunk.lineTable), starts, split.lineCount * sizeof(USHORT));
  }
  BuildResult result = AddBlock(fb, &chunk, blocks, lines);
  if (result == BuildResult::BLOCK || result == BuildResult::LAST) *used = split.keptBytes;
  return result;
}

void FinishFileBuffer(FileBuffer& fb, std::size_t blocks, LineCount lines) {
  if (blocks > 0) {
    const BlockDescriptor* last = BlockEntry(fb, blocks - 1);
    fb.fileSize.store(last->fileOffset + last->byteCount);
  }
  fb.plannedBlocks.store(blocks);
  fb.totalLines.store(lines);
  fb.availableBlocks.store(blocks, std::memory_order_release);
  fb.bytesAvailable.store(NextBlockOffset(fb, blocks), std::memory_order_release);
  fb.fileLinesAvailable.store(FileLinesBefore(fb, blocks), std::memory_order_release);
  fb.linesAvailable.store(lines, std::memory_order_release);
  DosSemClear(&fb.blocksPublished);
}

void ReplaceLastBlock(FileBuffer& fb, Chunk* chunks, int count) {
  CheckMainThread("ReplaceLastBlock");
  std::size_t blocks = fb.availableBlocks.load(std::memory_order_relaxed);
  BlockDescriptor* last = blocks > 0 ? BlockEntry(fb, blocks - 1) : nullptr;
  if (!last) {
    for (int k = 0; k < count; ++k) DropChunk(&chunks[k]);
    return;
  }
  BlockDescriptor old = *last;
  bool current = fb.currentBlock.load(std::memory_order_relaxed) == blocks - 1;
  LineCount lines = fb.linesAvailable.load(std::memory_order_relaxed) - LineCount(old.lineCount);
  CriticalSection guard;
  FillEntry(fb, blocks - 1, *last, old.firstLine, &chunks[0]);
  lines += LineCount(last->lineCount);
  // Only the current block keeps its segments locked.
  if (!current) {
    DosUnlockSeg(last->dataSegment);
    DosUnlockSeg(last->lineTable);
  }
  if (count > 1) {
    if (BlockDescriptor* next = MakeBlockEntry(fb, blocks)) {
      FillEntry(fb, blocks, *next, LineAfter(*last), &chunks[1]);
      DosUnlockSeg(next->dataSegment);
      DosUnlockSeg(next->lineTable);
      lines += LineCount(next->lineCount);
      ++blocks;
    } else {
      DropChunk(&chunks[1]);
    }
  }
  if (current) ForgetCurrentAccess(fb);
  DosFreeSeg(old.dataSegment);
  DosFreeSeg(old.lineTable);
  fb.availableBlocks.store(blocks, std::memory_order_release);
  fb.bytesAvailable.store(NextBlockOffset(fb, blocks), std::memory_order_release);
  fb.linesAvailable.store(lines, std::memory_order_release);
}

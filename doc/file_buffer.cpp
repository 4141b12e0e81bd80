// The file buffer: building and publishing blocks, selecting and re-reading
// them, and the line, row and offset accessors.
#include "doc/file_buffer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include "doc/formatting.h"
#include "doc/line_split.h"
#include "doc/messages.h"
#include "doc/thread_scratch.h"
#include "platform/threads.h"
#include "platform/window.h"
#include "settings/options.h"

FileBuffer fileBuffer;
PostMessageFunction filePostMessage = WinPostMsg;

namespace {

constexpr BYTE LF = 10;
constexpr BYTE CR = 13;
constexpr std::size_t NO_BLOCK = static_cast<std::size_t>(-1);

// The display character of every byte value: TAB and 32..126 as they are, the
// rest as a space; the second table masks to 7 bits first.
struct DisplayMaps {
  char full[256];
  char sevenBit[256];
  constexpr DisplayMaps() : full(), sevenBit() {
    for (int c = 0; c < 256; ++c) {
      full[c] = Show(c);
      sevenBit[c] = Show(c & 0x7F);
    }
  }
  static constexpr char Show(int c) { return (c == 9 || (c >= 32 && c <= 126)) ? c : ' '; }
};
constexpr DisplayMaps displayMaps;

// The current block's addresses, so that an access inside it takes no lock.
// Main thread only; valid while `block` is the current block (its segments
// stay locked, so they neither move nor go away).
struct CurrentAccess {
  std::size_t block = NO_BLOCK;
  const BYTE* data = nullptr;
  const USHORT* lineStarts = nullptr;
};
CurrentAccess current;

std::mutex longestLineLock;

// Room for the line starts of any block, one per byte.
struct LineStarts {
  USHORT starts[CHUNK_SIZE];
};

// Set by the first failure reported for the document, cleared with the document.
std::atomic<bool> failureReported{false};

void NoteLineLength(const BYTE* line, ULONG length) {
  if (length <= fileBuffer.longestLine.length.load(std::memory_order_relaxed)) return;
  std::lock_guard<std::mutex> guard(longestLineLock);
  if (length <= fileBuffer.longestLine.length.load(std::memory_order_relaxed)) return;
  std::memcpy(fileBuffer.longestLine.text, line, length);
  fileBuffer.longestLine.text[length] = '\0';
  fileBuffer.longestLine.length.store(static_cast<USHORT>(length), std::memory_order_relaxed);
}

void ClearLongestLine() {
  std::lock_guard<std::mutex> guard(longestLineLock);
  fileBuffer.longestLine.text[0] = '\0';
  fileBuffer.longestLine.length.store(0, std::memory_order_relaxed);
}

// Fills `current` for the current block when it is not yet known.
bool LoadCurrentAccess() {
  std::size_t block = fileBuffer.currentBlock.load(std::memory_order_relaxed);
  if (current.block == block) return true;
  BlockDescriptor* b = BlockEntry(block);
  if (!b) return false;
  current.data = MAKEP(b->dataSegment);
  current.lineStarts = reinterpret_cast<const USHORT*>(MAKEP(b->lineTable));
  if (!current.data || !current.lineStarts) {
    current.block = NO_BLOCK;
    return false;
  }
  current.block = block;
  return true;
}

// The last of the first `available` blocks whose start is not above value
// (block 0 when none is), by offset or by line, trying the current block first:
// most accesses stay inside it.
template <typename Start, typename Size>
std::size_t FindBlock(std::size_t available, std::uint64_t value, Start start, Size size) {
  std::size_t cur = fileBuffer.currentBlock.load(std::memory_order_relaxed);
  if (cur < available) {
    const BlockDescriptor* b = BlockEntry(cur);
    if (start(b) <= value && value - start(b) < size(b)) return cur;
  }
  std::size_t low = 0, high = available;  // answer in [low, high)
  while (high - low > 1) {
    std::size_t mid = low + (high - low) / 2;
    if (start(BlockEntry(mid)) <= value)
      low = mid;
    else
      high = mid;
  }
  return low;
}

// The available block that holds offset (the last one with fileOffset not above
// it).
std::size_t BlockOfOffset(FileOffset offset, std::size_t available) {
  return FindBlock(
      available, offset.value(), [](const BlockDescriptor* b) { return b->fileOffset.value(); },
      [](const BlockDescriptor* b) -> std::uint64_t { return b->byteCount; });
}

void ReleaseBlocks() {
  FileBuffer& fb = fileBuffer;
  if (fb.blockTable) {
    for (std::size_t p = 0; p < BLOCK_PAGE_COUNT; ++p) {
      BlockDescriptor* page = fb.blockTable[p];
      if (!page) continue;
      for (std::size_t k = 0; k < BLOCK_PAGE_SIZE; ++k) {
        if (page[k].dataSegment) DosFreeSeg(page[k].dataSegment);
        if (page[k].lineTable) DosFreeSeg(page[k].lineTable);
      }
      std::free(page);
    }
    std::free(fb.blockTable);
    fb.blockTable = nullptr;
  }
  current = CurrentAccess{};
  fb.fileSize.store(FileOffset{});
  fb.plannedBlocks.store(0);
  fb.availableBlocks.store(0);
  fb.currentBlock.store(0);
  fb.totalLines.store(LineCount{});
  fb.linesAvailable.store(LineCount{});
  fb.bytesAvailable.store(FileOffset{});
  ClearLongestLine();
  failureReported.store(false);
}

}  // namespace

void ReportReadFailure(ULONG msg) {
  if (failureReported.exchange(true)) return;
  if (fileBuffer.notifyWindow && filePostMessage)
    filePostMessage(fileBuffer.notifyWindow, msg, 0, 0);
}

BlockDescriptor* BlockEntry(std::size_t index) {
  BlockDescriptor** table = fileBuffer.blockTable;
  if (!table || index / BLOCK_PAGE_SIZE >= BLOCK_PAGE_COUNT) return nullptr;
  BlockDescriptor* page = table[index / BLOCK_PAGE_SIZE];
  return page ? &page[index % BLOCK_PAGE_SIZE] : nullptr;
}

BOOL ResetFileBuffer(FileOffset fileSize) {
  ReleaseBlocks();
  auto** table = static_cast<BlockDescriptor**>(std::calloc(BLOCK_PAGE_COUNT, sizeof(void*)));
  if (!table) return FALSE;
  fileBuffer.blockTable = table;
  fileBuffer.fileSize.store(fileSize);
  fileBuffer.plannedBlocks.store(fileSize.value() / CHUNK_SIZE +
                                 (fileSize.value() % CHUNK_SIZE ? 1 : 0));
  return TRUE;
}

void FreeFileBuffer() {
  ReleaseBlocks();
  if (fileBuffer.fileHandle) DosClose(fileBuffer.fileHandle);
  fileBuffer.fileHandle = 0;
  fileBuffer.documentName[0] = '\0';
  fileBuffer.hostPath[0] = '\0';
}

Chunk ReadChunk(HFILE file, FileOffset offset) {
  Chunk chunk{};
  chunk.result = BUILD_NOMEMORY;
  chunk.offset = offset;
  if (!DosAllocSeg(DATA_SEGMENT_SIZE, &chunk.data, SEG_DISCARDABLE)) return chunk;
  ULONG got = 0;
  BOOL read = DosReadAt(file, offset.value(), MAKEP(chunk.data), CHUNK_SIZE, &got);
  if (!read || got == 0) {
    chunk.result = read ? BUILD_END : BUILD_READERROR;
    DropChunk(&chunk);
    return chunk;
  }
  bool last = got < CHUNK_SIZE;
  if (last) DosReallocSeg(got, chunk.data);  // shrinking; on failure the larger segment serves
  chunk.byteCount = BlockBytes(MAKEP(chunk.data), got);
  chunk.result = last ? BUILD_LAST : BUILD_BLOCK;
  return chunk;
}

ChunkPlan PlanChunk(HFILE file, FileOffset offset) {
  constexpr ULONG TAIL_SIZE = 1024;
  ChunkPlan plan{PLAN_FINAL, offset, 0};
  BYTE tail[TAIL_SIZE];
  ULONG got = 0;
  if (!DosReadAt(file, (offset + (CHUNK_SIZE - TAIL_SIZE)).value(), tail, TAIL_SIZE, &got) ||
      got < TAIL_SIZE)
    return plan;
  if (const void* lf = memrchr(tail, LF, TAIL_SIZE)) {
    ULONG after = static_cast<ULONG>(static_cast<const BYTE*>(lf) - tail) + 1;
    plan.byteCount =
        CHUNK_SIZE - TAIL_SIZE + after + UnfinishedLineStart(tail + after, TAIL_SIZE - after);
  } else {
    struct WholeChunk {
      BYTE bytes[CHUNK_SIZE];
    };
    BYTE* whole = ThreadScratch<WholeChunk>().bytes;
    if (!DosReadAt(file, offset.value(), whole, CHUNK_SIZE, &got) || got < CHUNK_SIZE) return plan;
    plan.byteCount = BlockBytes(whole, CHUNK_SIZE);
  }
  plan.kind = PLAN_FULL;
  return plan;
}

bool ChunkAsPlanned(const Chunk& chunk, const ChunkPlan& plan) {
  if (chunk.result == BUILD_NOMEMORY || chunk.result == BUILD_READERROR) return true;
  if (plan.kind == PLAN_FINAL) return chunk.result != BUILD_BLOCK;
  return chunk.result == BUILD_BLOCK && chunk.byteCount == plan.byteCount;
}

int SplitChunk(Chunk* chunk) {
  if (chunk->result != BUILD_BLOCK && chunk->result != BUILD_LAST) return chunk->result;
  if (chunk->lineTable) return chunk->result;
  // The block's bytes split as a block of their own give the lines the whole
  // chunk gives before its cut. Split into scratch room for one entry per byte,
  // then keep only what the lines need: a table as large as the chunk would
  // double the memory touched.
  USHORT* scratch = ThreadScratch<LineStarts>().starts;
  SplitResult split = SplitBytes(MAKEP(chunk->data), chunk->byteCount, scratch, CHUNK_SIZE);
  if (!DosAllocSeg(std::max<ULONG>(split.lineCount, 1) * sizeof(USHORT), &chunk->lineTable,
                   SEG_DISCARDABLE)) {
    DropChunk(chunk);
    return chunk->result = BUILD_NOMEMORY;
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

FileOffset NextBlockOffset(std::size_t index) {
  const BlockDescriptor* previous = index > 0 ? BlockEntry(index - 1) : nullptr;
  return previous ? previous->fileOffset + previous->byteCount : FileOffset{};
}

int BuildBlock(std::size_t index, Chunk* chunk) {
  FileBuffer& fb = fileBuffer;
  int result = SplitChunk(chunk);
  if (result != BUILD_BLOCK && result != BUILD_LAST) return result;
  if (!fb.blockTable || index / BLOCK_PAGE_SIZE >= BLOCK_PAGE_COUNT) {
    DropChunk(chunk);
    return BUILD_NOMEMORY;
  }
  BlockDescriptor*& page = fb.blockTable[index / BLOCK_PAGE_SIZE];
  if (!page) {
    // Published before any entry in it is, so the main thread never sees it half made.
    page = static_cast<BlockDescriptor*>(std::calloc(BLOCK_PAGE_SIZE, sizeof(BlockDescriptor)));
    if (!page) {
      DropChunk(chunk);
      return BUILD_NOMEMORY;
    }
  }
  BlockDescriptor& entry = page[index % BLOCK_PAGE_SIZE];
  const BlockDescriptor* previous = index > 0 ? BlockEntry(index - 1) : nullptr;
  entry.firstLine = previous ? previous->firstLine + LineCount(previous->lineCount) : Line{};
  entry.byteCount = chunk->byteCount;
  entry.fileOffset = chunk->offset;
  entry.dataSegment = chunk->data;
  entry.lineTable = chunk->lineTable;
  entry.lineCount = chunk->lineCount;
  // In file order, so that the first of the longest lines is the one kept.
  if (chunk->longestLength)
    NoteLineLength(MAKEP(chunk->data) + chunk->longestStart, chunk->longestLength);
  chunk->data = 0;
  chunk->lineTable = 0;
  if (index > 0) {
    DosUnlockSeg(entry.dataSegment);
    DosUnlockSeg(entry.lineTable);
  }
  return chunk->result;
}

int BuildBlock(HFILE file, std::size_t index) {
  Chunk chunk = ReadChunk(file, NextBlockOffset(index));
  return BuildBlock(index, &chunk);
}

void PublishBlock(std::size_t blocks, LineCount lines) {
  FileBuffer& fb = fileBuffer;
  if (blocks == 1) {
    fb.currentBlock.store(0, std::memory_order_relaxed);
    std::size_t planned = std::max<std::size_t>(fb.plannedBlocks.load(), 1);
    fb.totalLines.store(lines * static_cast<std::int64_t>(planned));
  }
  // The main thread reads linesAvailable first: whatever count it sees, the
  // blocks that hold those lines are already published.
  fb.availableBlocks.store(blocks, std::memory_order_release);
  fb.bytesAvailable.store(NextBlockOffset(blocks), std::memory_order_release);
  fb.linesAvailable.store(lines, std::memory_order_release);
}

int AddBlock(Chunk* chunk, std::size_t* blocks, LineCount* lines) {
  int result = BuildBlock(*blocks, chunk);
  if (result != BUILD_BLOCK && result != BUILD_LAST) return result;
  *lines += LineCount(BlockEntry(*blocks)->lineCount);
  ++*blocks;
  DosEnterCritSec();
  PublishBlock(*blocks, *lines);
  DosExitCritSec();
  return result;
}

void FinishFileBuffer(std::size_t blocks, LineCount lines) {
  FileBuffer& fb = fileBuffer;
  if (blocks > 0) {
    const BlockDescriptor* last = BlockEntry(blocks - 1);
    fb.fileSize.store(last->fileOffset + last->byteCount);
  }
  fb.plannedBlocks.store(blocks);
  fb.totalLines.store(lines);
  fb.availableBlocks.store(blocks, std::memory_order_release);
  fb.bytesAvailable.store(NextBlockOffset(blocks), std::memory_order_release);
  fb.linesAvailable.store(lines, std::memory_order_release);
}

ULONG SplitLines(BlockDescriptor* block) {
  const BYTE* data = MAKEP(block->dataSegment);
  auto* starts = reinterpret_cast<USHORT*>(MAKEP(block->lineTable));
  ULONG tableSize = 0;
  if (!data || !starts || !DosSizeSeg(block->lineTable, &tableSize)) return 0;
  ULONG capacity = tableSize / sizeof(USHORT);
  SplitResult split = SplitBytes(data, block->byteCount, starts, capacity);
  if (split.longestLength) NoteLineLength(data + split.longestStart, split.longestLength);
  if (split.lineCount > capacity) return capacity;
  block->byteCount = split.keptBytes;
  return split.lineCount;
}

int SelectBlock(std::size_t index) {
  CheckMainThread("SelectBlock");
  FileBuffer& fb = fileBuffer;
  std::size_t available = fb.availableBlocks.load(std::memory_order_acquire);
  if (!fb.blockTable || available == 0) return 0;
  index = std::min(index, available - 1);
  std::size_t old = fb.currentBlock.load(std::memory_order_relaxed);
  if (index == old) return 1;
  const BlockDescriptor* b = BlockEntry(index);
  if (!b->dataSegment || !b->lineTable) return 0;

  bool reread = false;
  if (!DosLockSeg(b->dataSegment)) {
    if (!DosReallocSeg(b->byteCount, b->dataSegment)) {
      ReportReadFailure(UM_READNOMEMORY);
      return 0;
    }
    ULONG got = 0;
    // A short read means the file shrank: the block's bytes are gone, and
    // showing what the segment happens to hold would show wrong text.
    if (!DosReadAt(fb.fileHandle, b->fileOffset.value(), MAKEP(b->dataSegment), b->byteCount,
                   &got) ||
        got != b->byteCount) {
      DosDiscardSeg(b->dataSegment);
      ReportReadFailure(UM_READERROR);
      return 0;
    }
    reread = true;
  }
  bool tableKept = DosLockSeg(b->lineTable);
  if (!tableKept && !DosReallocSeg(b->lineCount * sizeof(USHORT), b->lineTable)) {
    DosUnlockSeg(b->dataSegment);
    ReportReadFailure(UM_READNOMEMORY);
    return 0;
  }
  if (reread || !tableKept) {
    // The descriptor and a kept line table stay as the reader made them; bytes
    // read again that split otherwise mean the file changed under us, and the
    // old line ends laid over new bytes would show garbled lines. The block's
    // longest line was noted when it was built.
    auto* table = reinterpret_cast<USHORT*>(MAKEP(b->lineTable));
    USHORT* starts = tableKept ? ThreadScratch<LineStarts>().starts : table;
    SplitResult split = SplitBytes(MAKEP(b->dataSegment), b->byteCount, starts, b->lineCount);
    if (split.lineCount != b->lineCount || split.keptBytes != b->byteCount ||
        (tableKept && std::memcmp(starts, table, b->lineCount * sizeof(USHORT)) != 0)) {
      if (tableKept)
        DosUnlockSeg(b->lineTable);
      else
        DosDiscardSeg(b->lineTable);
      DosDiscardSeg(b->dataSegment);
      ReportReadFailure(UM_READERROR);
      return 0;
    }
  }
  if (const BlockDescriptor* o = BlockEntry(old); o && o->dataSegment) {
    DosUnlockSeg(o->dataSegment);
    DosUnlockSeg(o->lineTable);
  }
  fb.currentBlock.store(index, std::memory_order_relaxed);
  current = CurrentAccess{};
  return 1;
}

std::size_t BlockOfLine(Line n) {
  std::size_t available = fileBuffer.availableBlocks.load(std::memory_order_acquire);
  if (!fileBuffer.blockTable || available == 0 || n <= Line{0}) return 0;
  // Line numbers here are not negative.
  return FindBlock(
      available, static_cast<std::uint64_t>(n.value()),
      [](const BlockDescriptor* b) { return static_cast<std::uint64_t>(b->firstLine.value()); },
      [](const BlockDescriptor* b) -> std::uint64_t { return b->lineCount; });
}

FileOffset LineOffset(Line n) {
  CheckMainThread("LineOffset");
  FileBuffer& fb = fileBuffer;
  if (!fb.blockTable || n < Line{0}) return FileOffset{};
  LineCount lines = fb.linesAvailable.load(std::memory_order_acquire);
  std::size_t available = fb.availableBlocks.load(std::memory_order_acquire);
  if (available == 0) return FileOffset{};
  if (n >= Line{0} + lines) {
    const BlockDescriptor* last = BlockEntry(available - 1);
    return last->fileOffset + last->byteCount;
  }
  std::size_t index = BlockOfLine(n);
  const BlockDescriptor* b = BlockEntry(index);
  if (!SelectBlock(index) || !LoadCurrentAccess()) return b->fileOffset;
  return b->fileOffset + current.lineStarts[(n - b->firstLine).value()];
}

Line LineAtOffset(FileOffset offset) {
  CheckMainThread("LineAtOffset");
  FileBuffer& fb = fileBuffer;
  std::size_t available = fb.availableBlocks.load(std::memory_order_acquire);
  if (!fb.blockTable || available == 0) return Line{};
  std::size_t index = BlockOfOffset(offset, available);
  const BlockDescriptor* b = BlockEntry(index);
  if (!SelectBlock(index) || !LoadCurrentAccess() || b->lineCount == 0) return b->firstLine;
  std::uint64_t relative = offset - b->fileOffset;
  const USHORT* starts = current.lineStarts;
  // The last line start not above the offset; the first line starts at 0.
  const USHORT* after = relative > 0xFFFF ? starts + b->lineCount
                                          : std::upper_bound(starts, starts + b->lineCount,
                                                             static_cast<USHORT>(relative));
  return b->firstLine + LineCount((after - starts) - 1);
}

int GetLineText(Line n, char* buffer) {
  CheckMainThread("GetLineText");
  FileBuffer& fb = fileBuffer;
  buffer[0] = '\0';
  if (!fb.blockTable || n < Line{0} ||
      n >= Line{0} + fb.linesAvailable.load(std::memory_order_acquire))
    return 0;
  std::size_t index = BlockOfLine(n);
  if (!SelectBlock(index) || !LoadCurrentAccess()) return 0;
  const BlockDescriptor* b = BlockEntry(index);
  ULONG k = static_cast<ULONG>((n - b->firstLine).value());
  ULONG start = current.lineStarts[k];
  ULONG end = k + 1 < b->lineCount ? current.lineStarts[k + 1] : b->byteCount;

  int count = displayOptions.lineNumbers ? FormatLineNumber(n.value() + 1, buffer) : 0;
  const char* map =
      (displayOptions.displayMode & DISPLAY_7BIT) ? displayMaps.sevenBit : displayMaps.full;
  const BYTE* data = current.data;
  // A CR or LF only ever ends a line, so the text is the line without its
  // trailing LF and CR (a CR alone, or the CR of a CR LF pair).
  if (end > start && data[end - 1] == LF) --end;
  if (end > start && data[end - 1] == CR) --end;
  end = std::min<ULONG>(end, start + static_cast<ULONG>(MAX_LINE_LENGTH - count));
  for (ULONG p = start; p < end; ++p) buffer[count++] = map[data[p]];
  buffer[count] = '\0';
  return count;
}

FileOffset AvailableBytes() {
  return std::min(fileBuffer.fileSize.load(), fileBuffer.bytesAvailable.load());
}

namespace {

// The rows before end: whole rows only, but for a partial last row of the file.
HexRowCount HexRowsBefore(FileOffset end) {
  return end == fileBuffer.fileSize.load() ? RowsBefore(end) : RowOfOffset(end) - HexRow{0};
}

}  // namespace

HexRowCount AvailableHexRows() {
  return HexRowsBefore(AvailableBytes());
}

int GetHexRow(HexRow row, char* buffer) {
  CheckMainThread("GetHexRow");
  FileBuffer& fb = fileBuffer;
  buffer[0] = '\0';
  // Never read beyond the bytes in memory: the last row's tail is zeros.
  FileOffset end = AvailableBytes();
  if (!fb.blockTable || row < HexRow{0} || row >= HexRow{0} + HexRowsBefore(end)) return 0;
  std::size_t available = fb.availableBlocks.load(std::memory_order_acquire);
  FileOffset offset = OffsetOfRow(row);
  std::size_t index = BlockOfOffset(offset, available);
  if (!SelectBlock(index) || !LoadCurrentAccess()) return 0;

  BYTE bytes[16] = {};
  ULONG got = 0;
  FileOffset position = offset;
  for (;;) {
    const BlockDescriptor* b = BlockEntry(index);
    ULONG relative = static_cast<ULONG>(position - b->fileOffset);
    ULONG take = std::min<ULONG>(16 - got, b->byteCount - relative);
    take = static_cast<ULONG>(std::min<std::uint64_t>(take, end - position));
    std::memcpy(bytes + got, current.data + relative, take);
    got += take;
    position += take;
    if (got == 16 || position >= end) break;
    if (index + 1 >= available || !SelectBlock(index + 1) || !LoadCurrentAccess()) break;
    ++index;
  }
  return FormatHexRow(offset, bytes, buffer);
}

int QueryLongestLine(char* buffer) {
  std::lock_guard<std::mutex> guard(longestLineLock);
  USHORT length = fileBuffer.longestLine.length.load(std::memory_order_relaxed);
  std::memcpy(buffer, fileBuffer.longestLine.text, length + 1u);
  return length;
}

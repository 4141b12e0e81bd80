// The main thread's side of the file buffer: the current block, re-reading
// discarded segments, and the line, row and offset accessors.
#include <algorithm>
#include <cstring>

#include "document/file_buffer.h"
#include "document/file_buffer_internal.h"
#include "document/formatting.h"
#include "document/messages.h"
#include "document/line_split.h"
#include "document/thread_scratch.h"
#include "platform/threads.h"
#include "settings/options.h"

namespace {

constexpr std::size_t NO_BLOCK = static_cast<std::size_t>(-1);


// The current block's addresses, so that an access inside it takes no lock.
// Main thread only; valid while `block` is the current block (its segments
// stay locked, so they neither move nor go away).
struct CurrentAccess {
  std::size_t block = NO_BLOCK;
  const BYTE* data = nullptr;
  const USHORT* lineStarts = nullptr;
};
CurrentAccess current;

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

}  // namespace

void ForgetCurrentAccess() {
  current = CurrentAccess{};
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
    if (!DosReadAt(fb.fileHandle, b->fileOffset, MAKEP(b->dataSegment), b->byteCount, &got) ||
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

  return FormatLineText(current.data + start, end - start,
                        displayOptions.lineNumbers ? n.value() + 1 : 0,
                        (displayOptions.displayMode & DISPLAY_7BIT) != 0, buffer);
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

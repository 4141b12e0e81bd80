// The main thread's side of the file buffer: the current block, re-reading
// discarded segments, and the line, row and offset accessors.
#include <algorithm>
#include <cstring>

#include "document/file_buffer.h"
#include "document/file_buffer_internal.h"
#include "document/file_lines.h"
#include "document/formatting.h"
#include "document/line_split.h"
#include "document/messages.h"
#include "document/thread_scratch.h"
#include "platform/threads.h"
#include "platform/utf8.h"
#include "settings/options.h"

namespace {

// The last of the first `available` blocks whose start is not above value
// (block 0 when none is), by offset or by line, trying the current block first:
// most accesses stay inside it.
template <typename Start, typename Size>
std::size_t FindBlock(const FileBuffer& fb, std::size_t available, std::uint64_t value, Start start,
                      Size size) {
  std::size_t cur = fb.currentBlock.load(std::memory_order_relaxed);
  if (cur < available) {
    const BlockDescriptor* b = BlockEntry(fb, cur);
    if (start(b) <= value && value - start(b) < size(b)) return cur;
  }
  std::size_t low = 0, high = available;  // answer in [low, high)
  while (high - low > 1) {
    std::size_t mid = low + (high - low) / 2;
    if (start(BlockEntry(fb, mid)) <= value)
      low = mid;
    else
      high = mid;
  }
  return low;
}

// The available block that holds offset (the last one with fileOffset not above
// it).
std::size_t BlockOfOffset(const FileBuffer& fb, FileOffset offset, std::size_t available) {
  return FindBlock(
      fb, available, offset.value(), [](const BlockDescriptor* b) { return b->fileOffset.value(); },
      [](const BlockDescriptor* b) -> std::uint64_t { return b->byteCount; });
}

}  // namespace

bool LoadCurrentAccess(FileBuffer& fb) {
  CurrentAccess& current = fb.current;
  std::size_t block = fb.currentBlock.load(std::memory_order_relaxed);
  if (current.block == block) return true;
  BlockDescriptor* b = BlockEntry(fb, block);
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

void ForgetCurrentAccess(FileBuffer& fb) {
  fb.current = CurrentAccess{};
  fb.continued.block = NO_BLOCK;
}

ULONG SplitLines(FileBuffer& fb, BlockDescriptor* block) {
  const BYTE* data = MAKEP(block->dataSegment);
  auto* starts = reinterpret_cast<USHORT*>(MAKEP(block->lineTable));
  ULONG tableSize = 0;
  if (!data || !starts || !DosSizeSeg(block->lineTable, &tableSize)) return 0;
  ULONG capacity = tableSize / sizeof(USHORT);
  SplitResult split = SplitBytes(data, block->byteCount, starts, capacity);
  if (split.longestLength) NoteLineLength(fb, data + split.longestStart, split.longestLength);
  if (split.lineCount > capacity) return capacity;
  block->byteCount = split.keptBytes;
  return split.lineCount;
}

int SelectBlock(FileBuffer& fb, std::size_t index) {
  CheckMainThread("SelectBlock");
  std::size_t available = fb.availableBlocks.load(std::memory_order_acquire);
  if (!fb.blockTable || available == 0) return 0;
  index = std::min(index, available - 1);
  std::size_t old = fb.currentBlock.load(std::memory_order_relaxed);
  if (index == old) return 1;
  BlockDescriptor* b = BlockEntry(fb, index);
  // A block the reader did not keep has no segments until it is first shown.
  if (!b->dataSegment) {
    SEL segments[2];
    if (!DosAllocDiscardedSegs(2, segments)) {
      ReportReadFailure(fb, UM_READNOMEMORY);
      return 0;
    }
    b->dataSegment = segments[0];
    b->lineTable = segments[1];
  }

  bool reread = false;
  if (!DosLockSeg(b->dataSegment)) {
    if (!DosReallocSeg(b->byteCount, b->dataSegment)) {
      ReportReadFailure(fb, UM_READNOMEMORY);
      return 0;
    }
    ULONG got = 0;
    // A short read means the file shrank: the block's bytes are gone, and
    // showing what the segment happens to hold would show wrong text.
    if (!DosReadAt(fb.fileHandle, b->fileOffset, MAKEP(b->dataSegment), b->byteCount, &got) ||
        got != b->byteCount) {
      DosDiscardSeg(b->dataSegment);
      ReportReadFailure(fb, UM_READERROR);
      return 0;
    }
    reread = true;
  }
  bool tableKept = DosLockSeg(b->lineTable);
  if (!tableKept && !DosReallocSeg(b->lineCount * sizeof(USHORT), b->lineTable)) {
    DosUnlockSeg(b->dataSegment);
    ReportReadFailure(fb, UM_READNOMEMORY);
    return 0;
  }
  if (reread || !tableKept) {
    // The descriptor and a kept line table stay as the reader made them; bytes
    // read again that split otherwise mean the file changed under us, and the
    // old line ends laid over new bytes would show garbled lines. The block's
    // longest line was noted when it was built.
    // Split with room to spare, which takes the quick way for the usual block.
    auto* table = reinterpret_cast<USHORT*>(MAKEP(b->lineTable));
    USHORT* starts = ThreadScratch<LineStarts>().starts;
    SplitResult split =
        SplitBytes(MAKEP(b->dataSegment), b->byteCount, starts, CHUNK_SIZE + SPLIT_ROOM);
    if (split.lineCount == b->lineCount && !tableKept)
      std::memcpy(table, starts, b->lineCount * sizeof(USHORT));
    if (split.lineCount != b->lineCount || split.keptBytes != b->byteCount ||
        std::memcmp(starts, table, b->lineCount * sizeof(USHORT)) != 0) {
      if (tableKept)
        DosUnlockSeg(b->lineTable);
      else
        DosDiscardSeg(b->lineTable);
      DosDiscardSeg(b->dataSegment);
      ReportReadFailure(fb, UM_READERROR);
      return 0;
    }
  }
  if (const BlockDescriptor* o = BlockEntry(fb, old); o && o->dataSegment) {
    DosUnlockSeg(o->dataSegment);
    DosUnlockSeg(o->lineTable);
  }
  fb.currentBlock.store(index, std::memory_order_relaxed);
  fb.current = CurrentAccess{};
  return 1;
}

std::size_t BlockOfLine(const FileBuffer& fb, Line n) {
  std::size_t available = fb.availableBlocks.load(std::memory_order_acquire);
  if (!fb.blockTable || available == 0 || n <= Line{0}) return 0;
  // Line numbers here are not negative.
  return FindBlock(
      fb, available, static_cast<std::uint64_t>(n.value()),
      [](const BlockDescriptor* b) { return static_cast<std::uint64_t>(b->firstLine.value()); },
      [](const BlockDescriptor* b) -> std::uint64_t { return b->lineCount; });
}

FileOffset LineOffset(FileBuffer& fb, Line n) {
  CheckMainThread("LineOffset");
  if (!fb.blockTable || n < Line{0}) return FileOffset{};
  LineCount lines = fb.linesAvailable.load(std::memory_order_acquire);
  std::size_t available = fb.availableBlocks.load(std::memory_order_acquire);
  if (available == 0) return FileOffset{};
  if (n >= Line{0} + lines) {
    const BlockDescriptor* last = BlockEntry(fb, available - 1);
    return last->fileOffset + last->byteCount;
  }
  std::size_t index = BlockOfLine(fb, n);
  const BlockDescriptor* b = BlockEntry(fb, index);
  if (!SelectBlock(fb, index) || !LoadCurrentAccess(fb)) return b->fileOffset;
  return b->fileOffset + fb.current.lineStarts[(n - b->firstLine).value()];
}

Line LineAtOffset(FileBuffer& fb, FileOffset offset) {
  CheckMainThread("LineAtOffset");
  std::size_t available = fb.availableBlocks.load(std::memory_order_acquire);
  if (!fb.blockTable || available == 0) return Line{};
  std::size_t index = BlockOfOffset(fb, offset, available);
  const BlockDescriptor* b = BlockEntry(fb, index);
  if (!SelectBlock(fb, index) || !LoadCurrentAccess(fb) || b->lineCount == 0) return b->firstLine;
  std::uint64_t relative = offset - b->fileOffset;
  const USHORT* starts = fb.current.lineStarts;
  // The last line start not above the offset; the first line starts at 0.
  const USHORT* after = relative > 0xFFFF ? starts + b->lineCount
                                          : std::upper_bound(starts, starts + b->lineCount,
                                                             static_cast<USHORT>(relative));
  return b->firstLine + LineCount((after - starts) - 1);
}

bool FirstBlockIsUtf8(FileBuffer& fb) {
  CheckMainThread("FirstBlockIsUtf8");
  if (!fb.blockTable || fb.availableBlocks.load(std::memory_order_acquire) == 0) return false;
  if (!SelectBlock(fb, 0) || !LoadCurrentAccess(fb)) return false;
  return LooksLikeUtf8Text(fb.current.data, BlockEntry(fb, 0)->byteCount);
}

int GetLineText(FileBuffer& fb, Line n, char* text) {
  CheckMainThread("GetLineText");
  text[0] = '\0';
  if (!fb.blockTable || n < Line{0} ||
      n >= Line{0} + fb.linesAvailable.load(std::memory_order_acquire))
    return 0;
  std::size_t index = BlockOfLine(fb, n);
  if (!SelectBlock(fb, index) || !LoadCurrentAccess(fb)) return 0;
  const BlockDescriptor* b = BlockEntry(fb, index);
  ULONG k = static_cast<ULONG>((n - b->firstLine).value());
  ULONG start = fb.current.lineStarts[k];
  ULONG end = k + 1 < b->lineCount ? fb.current.lineStarts[k + 1] : b->byteCount;

  return FormatLineText(fb.current.data + start, end - start,
                        displayOptions.lineNumbers ? LineNumberShown(fb, index, k) : 0,
                        ShownTextForm(), text);
}

FileOffset AvailableBytes(const FileBuffer& fb) {
  return std::min(fb.fileSize.load(), fb.bytesAvailable.load());
}

namespace {

// The rows before end: whole rows only, but for a partial last row of the file.
HexRowCount HexRowsBefore(const FileBuffer& fb, FileOffset end) {
  return end == fb.fileSize.load() ? RowsBefore(end) : RowOfOffset(end) - HexRow{0};
}

}  // namespace

HexRowCount AvailableHexRows(const FileBuffer& fb) {
  return HexRowsBefore(fb, AvailableBytes(fb));
}

int GetHexRow(FileBuffer& fb, HexRow row, char* text) {
  CheckMainThread("GetHexRow");
  text[0] = '\0';
  // Never read beyond the bytes in memory; the last row's tail shows as blanks.
  FileOffset end = AvailableBytes(fb);
  if (!fb.blockTable || row < HexRow{0} || row >= HexRow{0} + HexRowsBefore(fb, end)) return 0;
  std::size_t available = fb.availableBlocks.load(std::memory_order_acquire);
  FileOffset offset = OffsetOfRow(row);
  std::size_t index = BlockOfOffset(fb, offset, available);
  if (!SelectBlock(fb, index) || !LoadCurrentAccess(fb)) return 0;

  BYTE bytes[16] = {};
  ULONG got = 0;
  FileOffset position = offset;
  for (;;) {
    const BlockDescriptor* b = BlockEntry(fb, index);
    ULONG relative = static_cast<ULONG>(position - b->fileOffset);
    ULONG take = std::min<ULONG>(16 - got, b->byteCount - relative);
    take = static_cast<ULONG>(std::min<std::uint64_t>(take, end - position));
    std::memcpy(bytes + got, fb.current.data + relative, take);
    got += take;
    position += take;
    if (got == 16 || position >= end) break;
    if (index + 1 >= available || !SelectBlock(fb, index + 1) || !LoadCurrentAccess(fb)) break;
    ++index;
  }
  return FormatHexRow(offset, bytes, static_cast<int>(got), fb.fileSize.load(), text);
}

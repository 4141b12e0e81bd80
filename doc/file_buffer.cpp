// The file buffer: building and publishing blocks, selecting and re-reading
// them, and the line, row and offset accessors.
#include "doc/file_buffer.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include "app/options.h"
#include "doc/formatting.h"
#include "doc/messages.h"
#include "platform/threads.h"
#include "platform/window.h"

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

void PostFailure(ULONG msg) {
  if (fileBuffer.notifyWindow && filePostMessage)
    filePostMessage(fileBuffer.notifyWindow, msg, 0, 0);
}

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

// Splits data[0, byteCount) into lines and stores their starts. A full chunk
// whose last byte is not LF loses its unfinished last line: *keptBytes tells
// where the block then ends. Returns the line count, or capacity + 1 when the
// lines do not fit (nothing beyond capacity is written).
// Finds the line terminators (LF and CR) of a block in order, 64 bytes at a
// time: this scan is most of the reader's work, and a bit mask of one window
// serves every line that ends in it.
class TerminatorScanner {
 public:
  TerminatorScanner(const BYTE* data, ULONG size) : data_(data), size_(size) {}

  // The offset of the first terminator at or after from; size when none.
  ULONG Next(ULONG from) {
    while (from < size_) {
      if (from < base_ || from >= base_ + 64) Load(from & ~63u);
      std::uint64_t m = mask_ & (~std::uint64_t(0) << (from - base_));
      if (m) return base_ + static_cast<ULONG>(__builtin_ctzll(m));
      from = base_ + 64;
    }
    return size_;
  }

 private:
  void Load(ULONG base) {
    base_ = base;
    mask_ = 0;
    if (base + 64 <= size_) {
      const __m128i lf = _mm_set1_epi8(static_cast<char>(LF));
      const __m128i cr = _mm_set1_epi8(static_cast<char>(CR));
      for (int k = 0; k < 4; ++k) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data_ + base + 16 * k));
        auto bits = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr))));
        mask_ |= std::uint64_t(bits) << (16 * k);
      }
    } else {
      for (ULONG i = base; i < size_; ++i)
        if (data_[i] == LF || data_[i] == CR) mask_ |= std::uint64_t(1) << (i - base);
    }
  }

  const BYTE* data_;
  ULONG size_;
  ULONG base_ = 1;  // no window loaded yet: 1 is never a window's start
  std::uint64_t mask_ = 0;
};

ULONG SplitBytes(const BYTE* data, ULONG byteCount, USHORT* starts, ULONG capacity,
                 ULONG* keptBytes) {
  const bool fullChunk = byteCount == CHUNK_SIZE;
  ULONG count = 0;
  ULONG start = 0;
  enum { STORED, CUT, FULL };
  // Stores the line from start to end (its last byte) and moves past it.
  auto store = [&](ULONG end) {
    // Never split a line, nor a CR LF pair, between two blocks.
    if (fullChunk && end == byteCount - 1 && data[end] != LF) {
      *keptBytes = start;
      return CUT;
    }
    if (count == capacity) return FULL;
    starts[count++] = static_cast<USHORT>(start);
    NoteLineLength(data + start, end - start + 1);
    start = end + 1;
    return STORED;
  };
  TerminatorScanner scanner(data, byteCount);
  while (start < byteCount) {
    ULONG t = scanner.Next(start);
    // Most lines end in a lone LF well inside the block and the limits.
    if (t - start < MAX_LINE_LENGTH && t + 1 < byteCount && data[t] == LF && count < capacity) {
      starts[count++] = static_cast<USHORT>(start);
      NoteLineLength(data + start, t - start + 1);
      start = t + 1;
      continue;
    }
    // Lines that reach the length limit before the next terminator.
    int result = STORED;
    while (result == STORED && t - start >= MAX_LINE_LENGTH)
      result = store(start + MAX_LINE_LENGTH - 1);
    if (result == STORED && start < byteCount) {
      ULONG end;
      if (t == byteCount)
        end = byteCount - 1;
      else if (data[t] == CR && t + 1 < byteCount && data[t + 1] == LF &&
               t + 1 - start < MAX_LINE_LENGTH)
        end = t + 1;  // a CR LF pair ends the line together
      else
        end = t;
      result = store(end);
    }
    if (result == CUT) return count;
    if (result == FULL) return capacity + 1;
  }
  *keptBytes = byteCount;
  return count;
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

// The available block that holds offset (the last one with fileOffset not above
// it), the current block first.
std::size_t BlockOfOffset(FileOffset offset, std::size_t available) {
  std::size_t cur = fileBuffer.currentBlock.load(std::memory_order_relaxed);
  if (cur < available) {
    const BlockDescriptor* b = BlockEntry(cur);
    if (b->fileOffset <= offset && offset - b->fileOffset < b->byteCount) return cur;
  }
  std::size_t low = 0, high = available;  // answer in [low, high)
  while (high - low > 1) {
    std::size_t mid = low + (high - low) / 2;
    if (BlockEntry(mid)->fileOffset <= offset)
      low = mid;
    else
      high = mid;
  }
  return low;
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
  fb.fileSize.store(0);
  fb.plannedBlocks.store(0);
  fb.availableBlocks.store(0);
  fb.currentBlock.store(0);
  fb.totalLines.store(0);
  fb.linesAvailable.store(0);
  ClearLongestLine();
}

}  // namespace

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
  fileBuffer.plannedBlocks.store(fileSize / CHUNK_SIZE + (fileSize % CHUNK_SIZE ? 1 : 0));
  return TRUE;
}

void FreeFileBuffer() {
  ReleaseBlocks();
  if (fileBuffer.fileHandle) DosClose(fileBuffer.fileHandle);
  fileBuffer.fileHandle = 0;
  fileBuffer.documentName[0] = '\0';
}

int BuildBlock(HFILE file, std::size_t index) {
  FileBuffer& fb = fileBuffer;
  if (!fb.blockTable || index / BLOCK_PAGE_SIZE >= BLOCK_PAGE_COUNT) return BUILD_NOMEMORY;
  BlockDescriptor*& page = fb.blockTable[index / BLOCK_PAGE_SIZE];
  if (!page) {
    // Published before any entry in it is, so the main thread never sees it half made.
    page = static_cast<BlockDescriptor*>(std::calloc(BLOCK_PAGE_SIZE, sizeof(BlockDescriptor)));
    if (!page) return BUILD_NOMEMORY;
  }
  BlockDescriptor& entry = page[index % BLOCK_PAGE_SIZE];
  FileOffset offset = 0;
  LineNumber firstLine = 0;
  if (index > 0) {
    const BlockDescriptor* previous = BlockEntry(index - 1);
    offset = previous->fileOffset + previous->byteCount;
    firstLine = previous->firstLine + previous->lineCount;
  }

  SEL data = 0;
  if (!DosAllocSeg(DATA_SEGMENT_SIZE, &data, SEG_DISCARDABLE)) return BUILD_NOMEMORY;
  ULONG got = 0;
  if (!DosReadAt(file, offset, MAKEP(data), CHUNK_SIZE, &got)) {
    DosFreeSeg(data);
    return BUILD_READERROR;
  }
  if (got == 0) {
    DosFreeSeg(data);
    return BUILD_END;
  }
  bool last = got < CHUNK_SIZE;
  if (last) DosReallocSeg(got, data);  // shrinking; on failure the larger segment serves

  // Split into scratch room for one entry per byte, then keep only what the
  // lines need: a table as large as the chunk would double the memory touched.
  static thread_local USHORT scratch[CHUNK_SIZE];
  ULONG kept = got;
  ULONG count = SplitBytes(MAKEP(data), got, scratch, CHUNK_SIZE, &kept);
  SEL lines = 0;
  if (!DosAllocSeg(std::max<ULONG>(count, 1) * sizeof(USHORT), &lines, SEG_DISCARDABLE)) {
    DosFreeSeg(data);
    return BUILD_NOMEMORY;
  }
  std::memcpy(MAKEP(lines), scratch, count * sizeof(USHORT));
  entry.firstLine = firstLine;
  entry.byteCount = kept;
  entry.fileOffset = offset;
  entry.dataSegment = data;
  entry.lineTable = lines;
  entry.lineCount = count;
  if (index > 0) {
    DosUnlockSeg(data);
    DosUnlockSeg(lines);
  }
  return last ? BUILD_LAST : BUILD_BLOCK;
}

void PublishBlock(std::size_t blocks, LineCount lines) {
  FileBuffer& fb = fileBuffer;
  if (blocks == 1) {
    fb.currentBlock.store(0, std::memory_order_relaxed);
    std::size_t planned = std::max<std::size_t>(fb.plannedBlocks.load(), 1);
    fb.totalLines.store(lines * static_cast<LineCount>(planned));
  }
  // The main thread reads linesAvailable first: whatever count it sees, the
  // blocks that hold those lines are already published.
  fb.availableBlocks.store(blocks, std::memory_order_release);
  fb.linesAvailable.store(lines, std::memory_order_release);
}

int ReadNextBlock(HFILE file, std::size_t* blocks, LineCount* lines) {
  int result = BuildBlock(file, *blocks);
  if (result != BUILD_BLOCK && result != BUILD_LAST) return result;
  *lines += BlockEntry(*blocks)->lineCount;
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
  fb.linesAvailable.store(lines, std::memory_order_release);
}

ULONG SplitLines(BlockDescriptor* block) {
  const BYTE* data = MAKEP(block->dataSegment);
  auto* starts = reinterpret_cast<USHORT*>(MAKEP(block->lineTable));
  ULONG tableSize = 0;
  if (!data || !starts || !DosSizeSeg(block->lineTable, &tableSize)) return 0;
  ULONG kept = block->byteCount;
  ULONG capacity = tableSize / sizeof(USHORT);
  ULONG count = SplitBytes(data, block->byteCount, starts, capacity, &kept);
  if (count > capacity) return capacity;
  block->byteCount = kept;
  return count;
}

int SelectBlock(std::size_t index) {
  FileBuffer& fb = fileBuffer;
  std::size_t available = fb.availableBlocks.load(std::memory_order_acquire);
  if (!fb.blockTable || available == 0) return 0;
  index = std::min(index, available - 1);
  std::size_t old = fb.currentBlock.load(std::memory_order_relaxed);
  if (index == old) return 1;
  const BlockDescriptor* b = BlockEntry(index);
  if (!b->dataSegment || !b->lineTable) return 0;

  if (!DosLockSeg(b->dataSegment)) {
    if (!DosReallocSeg(b->byteCount, b->dataSegment)) {
      PostFailure(UM_READNOMEMORY);
      return 0;
    }
    ULONG got = 0;
    // A short read means the file shrank: the block's bytes are gone, and
    // showing what the segment happens to hold would show wrong text.
    if (!DosReadAt(fb.fileHandle, b->fileOffset, MAKEP(b->dataSegment), b->byteCount, &got) ||
        got != b->byteCount) {
      DosDiscardSeg(b->dataSegment);
      PostFailure(UM_READERROR);
      return 0;
    }
  }
  if (!DosLockSeg(b->lineTable)) {
    if (!DosReallocSeg(b->lineCount * sizeof(USHORT), b->lineTable)) {
      DosUnlockSeg(b->dataSegment);
      PostFailure(UM_READNOMEMORY);
      return 0;
    }
    // The descriptor stays as the reader wrote it; a re-split that disagrees
    // with it means the file changed under us.
    ULONG kept = b->byteCount;
    ULONG count = SplitBytes(MAKEP(b->dataSegment), b->byteCount,
                             reinterpret_cast<USHORT*>(MAKEP(b->lineTable)), b->lineCount, &kept);
    if (count != b->lineCount || kept != b->byteCount) {
      DosDiscardSeg(b->lineTable);
      DosDiscardSeg(b->dataSegment);
      PostFailure(UM_READERROR);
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

std::size_t BlockOfLine(LineNumber n) {
  std::size_t available = fileBuffer.availableBlocks.load(std::memory_order_acquire);
  if (!fileBuffer.blockTable || available == 0 || n <= 0) return 0;
  std::size_t cur = fileBuffer.currentBlock.load(std::memory_order_relaxed);
  if (cur < available) {
    const BlockDescriptor* b = BlockEntry(cur);
    if (b->firstLine <= n && n - b->firstLine < static_cast<LineNumber>(b->lineCount)) return cur;
  }
  std::size_t low = 0, high = available;  // the last block with firstLine <= n
  while (high - low > 1) {
    std::size_t mid = low + (high - low) / 2;
    if (BlockEntry(mid)->firstLine <= n)
      low = mid;
    else
      high = mid;
  }
  return low;
}

FileOffset LineOffset(LineNumber n) {
  FileBuffer& fb = fileBuffer;
  if (!fb.blockTable || n < 0) return 0;
  LineCount lines = fb.linesAvailable.load(std::memory_order_acquire);
  std::size_t available = fb.availableBlocks.load(std::memory_order_acquire);
  if (available == 0) return 0;
  if (n >= lines) {
    const BlockDescriptor* last = BlockEntry(available - 1);
    return last->fileOffset + last->byteCount;
  }
  std::size_t index = BlockOfLine(n);
  const BlockDescriptor* b = BlockEntry(index);
  if (!SelectBlock(index) || !LoadCurrentAccess()) return b->fileOffset;
  return b->fileOffset + current.lineStarts[n - b->firstLine];
}

LineNumber LineAtOffset(FileOffset offset) {
  FileBuffer& fb = fileBuffer;
  std::size_t available = fb.availableBlocks.load(std::memory_order_acquire);
  if (!fb.blockTable || available == 0) return 0;
  std::size_t index = BlockOfOffset(offset, available);
  const BlockDescriptor* b = BlockEntry(index);
  if (!SelectBlock(index) || !LoadCurrentAccess() || b->lineCount == 0) return b->firstLine;
  FileOffset relative = offset - b->fileOffset;
  const USHORT* starts = current.lineStarts;
  // The last line start not above the offset; the first line starts at 0.
  const USHORT* after = relative > 0xFFFF ? starts + b->lineCount
                                          : std::upper_bound(starts, starts + b->lineCount,
                                                             static_cast<USHORT>(relative));
  return b->firstLine + (after - starts) - 1;
}

int GetLineText(LineNumber n, char* buffer) {
  FileBuffer& fb = fileBuffer;
  buffer[0] = '\0';
  if (!fb.blockTable || n < 0 || n >= fb.linesAvailable.load(std::memory_order_acquire)) return 0;
  std::size_t index = BlockOfLine(n);
  if (!SelectBlock(index) || !LoadCurrentAccess()) return 0;
  const BlockDescriptor* b = BlockEntry(index);
  ULONG k = static_cast<ULONG>(n - b->firstLine);
  ULONG start = current.lineStarts[k];
  ULONG end = k + 1 < b->lineCount ? current.lineStarts[k + 1] : b->byteCount;

  int count = displayOptions.lineNumbers ? FormatLineNumber(n + 1, buffer) : 0;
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

int GetHexRow(LineNumber row, char* buffer) {
  FileBuffer& fb = fileBuffer;
  buffer[0] = '\0';
  if (!fb.blockTable || row < 0 || row > static_cast<LineNumber>(~FileOffset{0} / 32)) return 0;
  std::size_t available = fb.availableBlocks.load(std::memory_order_acquire);
  if (available == 0) return 0;
  FileOffset offset = static_cast<FileOffset>(row) * 16;
  FileOffset size = fb.fileSize.load();
  const BlockDescriptor* last = BlockEntry(available - 1);
  // Bytes not yet (or no longer) in memory have no row: never read beyond a block.
  FileOffset end = std::min(size, last->fileOffset + last->byteCount);
  if (offset >= end) return 0;
  std::size_t index = BlockOfOffset(offset, available);
  if (!SelectBlock(index) || !LoadCurrentAccess()) return 0;

  BYTE bytes[16] = {};
  ULONG got = 0;
  FileOffset position = offset;
  for (;;) {
    const BlockDescriptor* b = BlockEntry(index);
    ULONG relative = static_cast<ULONG>(position - b->fileOffset);
    ULONG take = std::min<ULONG>(16 - got, b->byteCount - relative);
    take = static_cast<ULONG>(std::min<FileOffset>(take, end - position));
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

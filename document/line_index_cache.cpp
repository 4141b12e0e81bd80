// Saving a finished block table as an index and laying one out again. An index
// is trusted only as far as it is checked: its own checksum and bounds (when it
// is decoded), the identity of the file, the bytes of its first and its last
// block, and the lines of the block with the longest line, which are read anew.
// Any other block is checked as it is read back: a block whose bytes no longer
// split into its lines is a read error, never garbled lines.
#include "document/line_index_cache.h"

#include <cinttypes>
#include <cstdio>
#include <vector>

#include "document/file_buffer.h"
#include "document/line_index.h"
#include "platform/cache_files.h"
#include "platform/memory.h"
#include "platform/threads.h"

LineIndexSettings lineIndexSettings;

namespace {

// A change made this soon before reading began may share its timestamps with a
// change made after it: some file systems keep times in whole seconds, FAT in two.
constexpr std::int64_t TIME_RESOLUTION_NS = 2'000'000'000;

// Whether the file's last change was so long before `began` that any later
// change shows in its times.
bool Settled(const FileIdentity& file, const timespec& began) {
  constexpr std::int64_t NS = 1'000'000'000;
  std::int64_t since = (static_cast<std::int64_t>(began.tv_sec) - file.changedSeconds) * NS +
                       (began.tv_nsec - file.changedNanoseconds);
  return since >= TIME_RESOLUTION_NS;
}

bool ReadChecksum(HFILE file, FileOffset offset, ULONG size, ULONG* sum) {
  std::vector<BYTE> bytes(size);
  ULONG got = 0;
  if (!DosReadAt(file, offset, bytes.data(), size, &got) || got != size) return false;
  *sum = BlockChecksum(bytes.data(), size);
  return true;
}

void FreeSegments(BlockDescriptor* b) {
  if (b->dataSegment) DosFreeSeg(b->dataSegment);
  if (b->lineTable) DosFreeSeg(b->lineTable);
  b->dataSegment = b->lineTable = 0;
}

// Reads the block the index places at offset into segments of its own, locked,
// and splits it, which also keeps its longest line as the buffer's when it is
// longer; false, with nothing held, when it does not split as the index says.
bool ReadIndexedBlock(FileBuffer& fb, HFILE file, FileOffset offset, const IndexedBlock& ib,
                      BlockDescriptor* b) {
  *b = BlockDescriptor{};
  b->fileOffset = offset;
  b->byteCount = ib.byteCount;
  b->lineCount = ib.lineCount;
  b->longestLength = static_cast<USHORT>(ib.longestLength);
  ULONG got = 0;
  // One entry more than the index says: a split that fills it has more lines.
  bool ok = DosAllocSeg(ib.byteCount, &b->dataSegment, SEG_DISCARDABLE) &&
            DosAllocSeg((ib.lineCount + 1) * sizeof(USHORT), &b->lineTable, SEG_DISCARDABLE) &&
            DosReadAt(file, offset, MAKEP(b->dataSegment), ib.byteCount, &got) &&
            got == ib.byteCount && SplitLines(fb, b) == ib.lineCount &&
            b->byteCount == ib.byteCount;
  if (!ok) FreeSegments(b);
  return ok;
}

// What a check of an index against the file found.
struct Fit {
  IndexUse use = IndexUse::NONE;
  std::size_t keep = 0;  // the blocks laid out from the index, the first among them
};

Fit FitIndex(const FileBuffer& fb, HFILE file, const FileIdentity& identity,
             const LineIndex& index) {
  const FileIdentity& was = index.file;
  if (was.device != identity.device || was.inode != identity.inode) return {};
  std::size_t n = index.blocks.size();
  Fit fit;
  if (index.settled && was == identity) {
    fit = {IndexUse::WHOLE, n};
  } else if (identity.size > was.size && n >= 2) {
    // The last indexed block ended with the file; now a full chunk is read there.
    fit = {IndexUse::START, n - 1};
  } else {
    return {};
  }
  const BlockDescriptor* first = BlockEntry(fb, 0);
  if (fb.availableBlocks.load() != 1 || !first || first->byteCount != index.blocks[0].byteCount ||
      first->lineCount != index.blocks[0].lineCount ||
      first->fileLinesThrough != LineCount(index.blocks[0].fileLines) ||
      first->endsInLine != index.blocks[0].endsInLine ||
      BlockChecksum(MAKEP(first->dataSegment), first->byteCount) != index.firstBlockSum)
    return {};
  return fit;
}

// Frees what entries [1, end) hold and empties them again.
void ClearEntries(FileBuffer& fb, std::size_t end) {
  for (std::size_t i = 1; i < end; ++i) {
    BlockDescriptor* b = BlockEntry(fb, i);
    FreeSegments(b);
    *b = BlockDescriptor{};
  }
}

}  // namespace

std::string LineIndexName(const FileIdentity& file) {
  char name[64];
  std::snprintf(name, sizeof name, "%016" PRIx64 "-%016" PRIx64 ".index", file.device, file.inode);
  return name;
}

void SaveLineIndex(const FileBuffer& fb, HFILE file, const FileIdentity& opened,
                   const timespec& began, std::size_t blocks) {
  // A file that grew while it was read (a log being written) is kept as it is
  // now, which its blocks reach; a change after reading began leaves the index
  // unsettled, so that it only ever serves the file's further growth.
  FileIdentity now;
  if (blocks == 0 || !DosQueryFileIdentity(file, &now) || now.device != opened.device ||
      now.inode != opened.inode || now.size < lineIndexSettings.minimumFileSize)
    return;
  LineIndex index{now, Settled(now, began), 0, 0, {}};
  index.blocks.reserve(blocks);
  std::uint64_t end = 0;
  for (std::size_t i = 0; i < blocks; ++i) {
    const BlockDescriptor* b = BlockEntry(fb, i);
    index.blocks.push_back(
        {b->byteCount, b->lineCount, b->longestLength,
         static_cast<ULONG>((b->fileLinesThrough - FileLinesBefore(fb, i)).value()),
         b->endsInLine});
    end += b->byteCount;
  }
  const BlockDescriptor* last = BlockEntry(fb, blocks - 1);
  if (end != now.size ||
      !ReadChecksum(file, FileOffset{0}, BlockEntry(fb, 0)->byteCount, &index.firstBlockSum) ||
      !ReadChecksum(file, last->fileOffset, last->byteCount, &index.lastBlockSum))
    return;
  std::vector<BYTE> bytes = EncodeLineIndex(index);
  std::string folder;
  if (bytes.size() > lineIndexSettings.cacheBound || !OpenCacheFolder(LINE_INDEX_FOLDER, &folder))
    return;
  if (WriteCacheFile(folder, LineIndexName(now), bytes.data(), bytes.size()))
    TrimCacheFolder(folder, lineIndexSettings.cacheBound);
}

void DropLineIndex(const FileIdentity& file) {
  std::string folder;
  if (OpenCacheFolder(LINE_INDEX_FOLDER, &folder)) RemoveCacheFile(folder, LineIndexName(file));
}

IndexUse UseLineIndex(FileBuffer& fb, HFILE file, const FileIdentity& identity) {
  if (identity.size < lineIndexSettings.minimumFileSize) return IndexUse::NONE;
  std::string folder;
  std::vector<BYTE> bytes;
  LineIndex index;
  // A damaged or foreign index is left where it is: the reading that follows
  // replaces it.
  if (!OpenCacheFolder(LINE_INDEX_FOLDER, &folder) ||
      !ReadCacheFile(folder, LineIndexName(identity), lineIndexSettings.cacheBound, &bytes) ||
      !DecodeLineIndex(bytes.data(), bytes.size(), &index))
    return IndexUse::NONE;
  Fit fit = FitIndex(fb, file, identity, index);
  if (fit.use == IndexUse::NONE) return IndexUse::NONE;
  std::size_t n = index.blocks.size();

  std::vector<FileOffset> offsets(n);
  for (std::size_t i = 1; i < n; ++i) offsets[i] = offsets[i - 1] + index.blocks[i - 1].byteCount;
  // The last indexed block ends where the file did; the file must still hold it.
  ULONG lastSum = 0;
  if (!ReadChecksum(file, offsets[n - 1], index.blocks[n - 1].byteCount, &lastSum) ||
      lastSum != index.lastBlockSum)
    return IndexUse::NONE;

  // The first of the longest lines is the buffer's longest line: its block is
  // read now, so that the view's width is right from the first screen.
  std::size_t longest = 0;
  for (std::size_t i = 1; i < fit.keep; ++i)
    if (index.blocks[i].longestLength > index.blocks[longest].longestLength) longest = i;
  BlockDescriptor longestBlock{};
  if (longest > 0) {
    char text[LINE_TEXT_BUFFER_SIZE];
    if (!ReadIndexedBlock(fb, file, offsets[longest], index.blocks[longest], &longestBlock))
      return IndexUse::NONE;
    if (QueryLongestLine(fb, text) != static_cast<int>(index.blocks[longest].longestLength)) {
      FreeSegments(&longestBlock);
      return IndexUse::NONE;
    }
  }

  // Every other block has no segments: the first SelectBlock of it reads it back
  // and checks that it still splits into the lines the index gives.
  Line line = Line{0} + LineCount(index.blocks[0].lineCount);
  for (std::size_t i = 1; i < fit.keep; ++i) {
    BlockDescriptor* b = MakeBlockEntry(fb, i);
    const IndexedBlock& ib = index.blocks[i];
    if (!b) {
      if (i <= longest) FreeSegments(&longestBlock);
      ClearEntries(fb, i);
      return IndexUse::NONE;
    }
    if (i == longest) {
      *b = longestBlock;
      DosUnlockSeg(b->dataSegment);
      DosUnlockSeg(b->lineTable);
    } else {
      *b = BlockDescriptor{};
      b->lineCount = ib.lineCount;
      b->byteCount = ib.byteCount;
      b->fileOffset = offsets[i];
      b->longestLength = static_cast<USHORT>(ib.longestLength);
    }
    b->firstLine = line;
    line += LineCount(ib.lineCount);
    b->fileLinesThrough = FileLinesBefore(fb, i) + LineCount(ib.fileLines);
    b->endsInLine = ib.endsInLine;
  }

  LineCount lines = line - Line{0};
  CriticalSection guard;
  if (fit.use == IndexUse::WHOLE) {
    FinishFileBuffer(fb, fit.keep, lines);
  } else {
    PublishBlock(fb, fit.keep, lines);
    // What is known of the lines' length, over what is still to read.
    std::uint64_t known = offsets[fit.keep].value();
    fb.totalLines.store(
        LineCount(static_cast<std::int64_t>(lines.value() * (identity.size / double(known)))));
  }
  return fit.use;
}

// File lines over pieces. A block keeps only the count of file lines begun up to
// its end and whether its last piece runs on; which of its pieces continue a line
// is read off its bytes when the block is shown, so that the line table keeps
// its size and a block without long lines costs nothing more.
#include "document/file_lines.h"

#include <algorithm>

#include "document/file_buffer_internal.h"
#include "document/line_split.h"

namespace {

// A cut at the length limit is at most 3 bytes short of it (a UTF-8 character
// is kept whole): a block whose pieces are all shorter has no cut piece.
constexpr ULONG SHORTEST_CUT = MAX_LINE_LENGTH - 3;

// Whether the piece that ends before data[end] runs on into what follows.
bool RunsOn(const BYTE* data, ULONG end, ULONG byteCount) {
  BYTE last = data[end - 1];
  if (last == LF) return false;
  if (last == CR) return end < byteCount && data[end] == LF;
  return true;
}

// The pieces of the current block `block` that continue a line, in order.
const ContinuedPieces& ContinuedPiecesOf(FileBuffer& fb, std::size_t block) {
  ContinuedPieces& c = fb.continued;
  if (c.block == block) return c;
  const BlockDescriptor* b = BlockEntry(fb, block);
  c.count = ListContinuedPieces(fb.current.data, b->byteCount, fb.current.lineStarts, b->lineCount,
                                b->longestLength,
                                block > 0 && BlockEntry(fb, block - 1)->endsInLine, c.pieces);
  c.block = block;
  return c;
}

// How many of the block's pieces up to piece k (included) continue a line.
ULONG ContinuedUpTo(const ContinuedPieces& c, ULONG k) {
  return static_cast<ULONG>(std::upper_bound(c.pieces, c.pieces + c.count, k) - c.pieces);
}

// Makes the block of piece n current; false when it cannot be read.
bool SelectPieceBlock(FileBuffer& fb, std::size_t block) {
  return SelectBlock(fb, block) && LoadCurrentAccess(fb) &&
         fb.currentBlock.load(std::memory_order_relaxed) == block;
}

}  // namespace

PieceEnds FindPieceEnds(const BYTE* data, ULONG byteCount, const USHORT* starts, ULONG lineCount,
                        ULONG longestLength) {
  PieceEnds ends{0, false};
  if (lineCount == 0 || byteCount == 0) return ends;
  if (longestLength >= SHORTEST_CUT)
    for (ULONG k = 1; k < lineCount; ++k) ends.runOn += RunsOn(data, starts[k], byteCount) ? 1 : 0;
  ends.lastRunsOn = RunsOn(data, byteCount, byteCount);
  return ends;
}

ULONG ListContinuedPieces(const BYTE* data, ULONG byteCount, const USHORT* starts, ULONG lineCount,
                          ULONG longestLength, bool startsInLine, USHORT* out) {
  ULONG count = 0;
  if (startsInLine && lineCount > 0) out[count++] = 0;
  if (longestLength >= SHORTEST_CUT)
    for (ULONG k = 1; k < lineCount && count < MAX_CONTINUED_PIECES; ++k)
      if (RunsOn(data, starts[k], byteCount)) out[count++] = static_cast<USHORT>(k);
  return count;
}

void CountFileLines(FileBuffer& fb, std::size_t index, const BYTE* data, const USHORT* starts) {
  BlockDescriptor* b = BlockEntry(fb, index);
  PieceEnds ends = FindPieceEnds(data, b->byteCount, starts, b->lineCount, b->longestLength);
  bool continues = index > 0 && BlockEntry(fb, index - 1)->endsInLine;
  ULONG begun = b->lineCount - ends.runOn - (continues && b->lineCount > 0 ? 1 : 0);
  b->fileLinesThrough = FileLinesBefore(fb, index) + LineCount(begun);
  b->endsInLine = ends.lastRunsOn;
}

std::int64_t LineNumberShown(FileBuffer& fb, std::size_t block, ULONG piece) {
  const ContinuedPieces& c = ContinuedPiecesOf(fb, block);
  ULONG continued = ContinuedUpTo(c, piece);
  if (continued > 0 && c.pieces[continued - 1] == piece) return LINE_NUMBER_BLANK;
  return (FileLinesBefore(fb, block) + LineCount(piece + 1 - continued)).value();
}

FileLinePlace FileLineOf(FileBuffer& fb, Line n) {
  std::size_t block = BlockOfLine(fb, n);
  const BlockDescriptor* b = BlockEntry(fb, block);
  if (!b || !SelectPieceBlock(fb, block))
    return {Line{0} + FileLinesBefore(fb, block), LineCount{0}};
  auto k = static_cast<ULONG>(std::clamp<std::int64_t>((n - b->firstLine).value(), 0,
                                                       std::max<ULONG>(b->lineCount, 1) - 1));
  const ContinuedPieces& c = ContinuedPiecesOf(fb, block);
  ULONG continued = ContinuedUpTo(c, k);
  // The file line's number from 1, less 1; a piece that continues a line counts
  // no line of its own.
  Line line = Line{0} + FileLinesBefore(fb, block) + LineCount(k + 1 - continued) - LineCount{1};
  bool begins = continued == 0 || c.pieces[continued - 1] != k;
  if (begins) return {line, LineCount{0}};
  return {line, n - FirstPieceOf(fb, line)};
}

Line FirstPieceOf(FileBuffer& fb, Line f) {
  std::size_t available = fb.availableBlocks.load(std::memory_order_acquire);
  Line end = Line{0} + fb.linesAvailable.load(std::memory_order_acquire);
  if (!fb.blockTable || available == 0 || f < Line{0}) return Line{0};
  if (f >= Line{0} + BlockEntry(fb, available - 1)->fileLinesThrough) return end;
  // The first block through which more lines than f have begun.
  std::size_t low = 0, high = available - 1;
  while (low < high) {
    std::size_t mid = low + (high - low) / 2;
    if (Line{0} + BlockEntry(fb, mid)->fileLinesThrough > f)
      high = mid;
    else
      low = mid + 1;
  }
  const BlockDescriptor* b = BlockEntry(fb, low);
  if (!SelectPieceBlock(fb, low)) return b->firstLine;
  // The piece that begins line f is the (f - before)th of the pieces that begin
  // a line, counted from 0: step past the continued pieces on the way.
  const ContinuedPieces& c = ContinuedPiecesOf(fb, low);
  ULONG k = static_cast<ULONG>((f - (Line{0} + FileLinesBefore(fb, low))).value());
  for (ULONG i = 0; i < c.count && c.pieces[i] <= k; ++i) ++k;
  return b->firstLine + LineCount(k);
}

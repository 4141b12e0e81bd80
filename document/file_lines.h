// The file's own lines over the pieces of the line table: a line longer than a
// piece is shown in several pieces and counted, numbered and reached as one
// line, the way LF, CR LF and a lone CR end it in the file.
#pragma once

#include <cstddef>
#include <cstdint>

#include "document/file_buffer.h"
#include "platform/positions.h"
#include "platform/types.h"

// What the line-number field of a piece that continues a line shows: nothing.
inline constexpr std::int64_t LINE_NUMBER_BLANK = -1;

// How a block's pieces end, told from its bytes and line starts: how many of
// its pieces but the last run on into the piece after them, and whether the last
// one runs on into the next block. A piece runs on when it was cut at the length
// limit, or when it ends in a CR whose LF the limit put in the next piece. Any
// thread.
struct PieceEnds {
  ULONG runOn;
  bool lastRunsOn;
};
PieceEnds FindPieceEnds(const BYTE* data, ULONG byteCount, const USHORT* starts, ULONG lineCount,
                        ULONG longestLength);

// The pieces of a block that continue a line, in order, into out (room for
// MAX_CONTINUED_PIECES); startsInLine: the block before ends inside a line.
// Returns how many. Any thread.
ULONG ListContinuedPieces(const BYTE* data, ULONG byteCount, const USHORT* starts, ULONG lineCount,
                          ULONG longestLength, bool startsInLine, USHORT* out);

// Sets entry index's fileLinesThrough and endsInLine from its bytes and line
// starts and from the entry before it, which must be complete; starts may be
// null for a block whose lines are all shorter than a cut piece. The thread that
// builds the blocks calls it.
void CountFileLines(FileBuffer& buffer, std::size_t index, const BYTE* data, const USHORT* starts);

// ---- Main thread ------------------------------------------------------------

// The number piece `piece` of block `block` shows in the line-number field: its
// file line's number from 1 when it begins the line, LINE_NUMBER_BLANK when it
// continues one. The block must be current.
std::int64_t LineNumberShown(FileBuffer& buffer, std::size_t block, ULONG piece);

// Where piece n stands among the file's lines.
struct FileLinePlace {
  Line fileLine;    // from 0
  LineCount piece;  // from 0: the pieces of the same line before it
};
// n must be an available piece; a block that cannot be read gives its first line.
FileLinePlace FileLineOf(FileBuffer& buffer, Line n);

// The first piece of file line f (from 0), once the blocks holding it are read;
// linesAvailable while it is not.
Line FirstPieceOf(FileBuffer& buffer, Line f);

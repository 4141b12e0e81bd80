// Splitting a block's bytes into lines. A line ends at an LF, at a CR (a CR LF
// pair ends it together), or at MAX_LINE_LENGTH bytes (fewer where the limit
// would split a UTF-8 character); a full chunk read from the file loses its
// unfinished last line, which the next block starts with.
#pragma once

#include "platform/types.h"

inline constexpr ULONG CHUNK_SIZE = 65535;   // bytes read per block at most
inline constexpr int MAX_LINE_LENGTH = 255;  // terminator bytes included

struct SplitResult {
  ULONG lineCount;      // capacity + 1 when the lines do not fit
  ULONG keptBytes;      // where the block ends: byteCount unless a full chunk was cut
  ULONG longestLength;  // the first of the longest lines; 0 when there is no line
  ULONG longestStart;
};

// Room for line starts beyond a block's bytes with which a block is split in
// one pass: the usual lines are then stored as they are found, a few at a time.
inline constexpr ULONG SPLIT_ROOM = 5;

// Stores the starts of the lines of data[0, byteCount) in starts (nothing
// beyond capacity is written). A capacity of byteCount + SPLIT_ROOM or more
// takes the quick way for the usual block.
SplitResult SplitBytes(const BYTE* data, ULONG byteCount, USHORT* starts, ULONG capacity);

// SplitBytes's result for data[0, byteCount) without the line starts, where it
// can be had without them: a block without a CR whose longest line is 64 bytes
// or more and shorter than any piece cut from a longer line can be. FALSE, with
// *result undefined, for any other block.
bool MeasureLines(const BYTE* data, ULONG byteCount, SplitResult* result);

// Where a chunk of byteCount bytes ends as a block, as SplitBytes says. Every LF
// ends a line, so only the bytes after the last LF are split.
ULONG BlockBytes(const BYTE* data, ULONG byteCount);

// Where the unfinished last line of a full chunk starts, given the chunk's
// bytes from a line start (the byte after an LF, say) to its end; size when
// the last byte is an LF.
ULONG UnfinishedLineStart(const BYTE* bytes, ULONG size);

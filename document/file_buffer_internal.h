// What the three parts of the file buffer share (file_buffer.cpp, its lifecycle;
// file_buffer_reader.cpp, the reader's side; file_buffer_access.cpp, the main
// thread's side). Nothing outside them includes it.
#pragma once

#include "document/file_buffer.h"
#include "document/line_split.h"

inline constexpr BYTE LF = 10;
inline constexpr BYTE CR = 13;

// Room for the line starts of any block, one per byte, and for splitting it the
// quick way.
struct LineStarts {
  USHORT starts[CHUNK_SIZE + SPLIT_ROOM];
};

// Keeps the line as longestLine when it is longer than the one kept; any thread.
void NoteLineLength(FileBuffer& buffer, const BYTE* line, ULONG length);

// Fills the main thread's addresses of the current block when they are not yet
// known; false when its segments are not there.
bool LoadCurrentAccess(FileBuffer& buffer);

// Drops the main thread's addresses of the current block, and what it knew of
// a block's pieces, which a released table would leave dangling.
void ForgetCurrentAccess(FileBuffer& buffer);

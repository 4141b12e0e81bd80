// The kept index of a file: what its block table says of each block, without any
// of the file's bytes, as written to the cache and read back. Reading refuses a
// damaged, cut or foreign index whole; what an index says of the file itself is
// checked against the file when it is used.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/files.h"
#include "platform/types.h"

struct IndexedBlock {
  ULONG byteCount;
  ULONG lineCount;
  ULONG longestLength;  // of its lines, terminators included
  ULONG fileLines;      // the file's lines begun in it
  bool endsInLine;      // its last piece runs on into the next block
};

// Invariants of a decoded index: at least one block; the blocks tile the file
// from offset 0 to file.size, each holds 1 to CHUNK_SIZE bytes and at least one
// line, no more lines than bytes, and lines no longer than MAX_LINE_LENGTH that
// cover its bytes; every block but the last is a full chunk cut back to a line end;
// a block begins no more file lines than it has pieces, and one at its first
// piece unless the block before ends inside a line.
struct LineIndex {
  FileIdentity file;  // the file as its reading began
  // The file's last change was old enough when its reading began that a later
  // change shows in its times. An unsettled index may hide a change made within
  // the timestamps' resolution, so it serves only a file that has grown since.
  bool settled;
  ULONG firstBlockSum;  // BlockChecksum of the first and the last block's bytes
  ULONG lastBlockSum;
  std::vector<IndexedBlock> blocks;  // in file order
};

ULONG BlockChecksum(const BYTE* bytes, ULONG size);

std::vector<BYTE> EncodeLineIndex(const LineIndex& index);

// false, with *index unchanged, unless bytes hold a whole index of this format
// whose own checksum and invariants hold.
bool DecodeLineIndex(const BYTE* bytes, std::size_t size, LineIndex* index);

// Reading a file's blocks in order on one thread. The file is read a mebibyte at
// a time into one buffer that is used again for every read, and its blocks are
// cut and split there while the bytes are in the processor's cache; only the
// blocks the memory budget will hold once the file is read are copied out of it.
// The others have no memory until they are shown, when they are read again as
// any discarded block is.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>

#include "document/byte_source.h"
#include "document/file_buffer.h"
#include "platform/files.h"
#include "platform/positions.h"
#include "platform/types.h"

class BlockReader {
 public:
  // Fills buffer from source; both must outlive the reader. start: where the
  // first block still to read begins (after those already built); a reader made
  // at the end of what was read before goes on with whatever the source has
  // gained since.
  BlockReader(FileBuffer& buffer, ByteSource& source, FileOffset start = FileOffset{0});
  BlockReader(const BlockReader&) = delete;
  BlockReader& operator=(const BlockReader&) = delete;

  // Builds and publishes the next block, as AddBlock; *blocks starts at the
  // blocks built before start and is only ever changed by this call.
  // BuildResult::END once stopped or when nothing is left.
  BuildResult ReadNextBlock(std::size_t* blocks, LineCount* lines);

  // Nothing more is read from the source once this returns.
  void Stop() { stopped_ = true; }

 private:
  struct Free {
    void operator()(BYTE* bytes) const { std::free(bytes); }
  };

  // Reads on from readAt_ behind the bytes held; FALSE on a read error.
  bool Refill();

  FileBuffer& buffer_;
  ByteSource& source_;
  // The bytes held (a block's worth at most) before the room for one read;
  // reads land on pages of their own: the system copies into an unaligned
  // buffer at a fraction of the speed.
  std::unique_ptr<BYTE, Free> room_;
  const BYTE* held_ = nullptr;  // the next block's first byte
  ULONG heldSize_ = 0;
  FileOffset offset_;  // where the next block starts
  FileOffset readAt_;  // where the next read starts: offset_ + heldSize_
  bool stopped_ = false;
  // Blocks that end after this are kept in memory (see the file's comment).
  FileOffset keepAfter_;
};

// Reads every block of file into the buffer as the reader thread does, but
// without its stop requests and messages, and makes the counts final; returns
// the blocks built. For the tests and the benchmarks.
std::size_t ReadAllBlocks(FileBuffer& buffer, HFILE file);

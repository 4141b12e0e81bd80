// A file read before opens at once: when its reading ends, its index goes to the
// user's cache; when it is opened again and the index still fits it, the block
// table is laid out from the index with every block discarded, to be read when
// shown or searched as any discarded block is.
#pragma once

#include <time.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/files.h"

struct FileBuffer;

struct LineIndexSettings {
  // A smaller file is read about as fast as its index would be: it gets none.
  std::uint64_t minimumFileSize = std::uint64_t{64} << 20;
  // The most the cache folder holds; the least recently used indexes go first.
  std::uint64_t cacheBound = std::uint64_t{256} << 20;
};
extern LineIndexSettings lineIndexSettings;

// The folder of the cache under the user's cache folder.
inline constexpr const char* LINE_INDEX_FOLDER = "index";

// The cache's name for the index of a file: its device and inode, so that a file
// finds its index again after it has grown.
std::string LineIndexName(const FileIdentity& file);

// Writes the index of the first `blocks` blocks of the buffer, which must be final
// and hold all of file, read from the layer's wall time began on; opened is the
// file as it was then. Nothing is written for a file below the minimum size, nor
// for one that is no longer the file opened or whose blocks do not reach its end;
// a cache that cannot be written keeps nothing. Any thread.
void SaveLineIndex(const FileBuffer& buffer, HFILE file, const FileIdentity& opened,
                   const timespec& began, std::size_t blocks);

// Forgets the index of a file seen cut shorter or rewritten: its blocks no
// longer hold what the index says, even where its first and last still do once
// it has grown again. Any thread.
void DropLineIndex(const FileIdentity& file);

enum class IndexUse {
  NONE,   // no index fits the file: it is read as ever
  WHOLE,  // every block is known and the counts are final
  START   // the file grew since: the blocks before the last indexed one are known
};

// With the first block of file (and no other) built and published, lays out the
// other blocks from the file's index where one fits the file as it is now
// (identity). With NONE, the buffer is as it was. On the thread that builds the
// blocks, before it builds any other.
IndexUse UseLineIndex(FileBuffer& buffer, HFILE file, const FileIdentity& identity);

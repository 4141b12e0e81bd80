// Reading a file's blocks in order, from its start. A helper thread reads the
// next chunks from the file while the caller builds and publishes blocks from
// them, so that reading and splitting into lines overlap.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "doc/doc_types.h"
#include "doc/file_buffer.h"
#include "platform/threads.h"

class BlockReader {
 public:
  // Reads through file, the caller's handle, which must outlive the reader.
  explicit BlockReader(HFILE file);
  ~BlockReader();
  BlockReader(const BlockReader&) = delete;
  BlockReader& operator=(const BlockReader&) = delete;

  // Builds and publishes the next block, as AddBlock; *blocks starts at 0 and is
  // only ever changed by this call. BUILD_END once stopped.
  int ReadNextBlock(std::size_t* blocks, LineCount* lines);

  // Ends the helper: once this returns, nothing more is read from the file, and
  // the chunks read ahead are freed.
  void Stop();

 private:
  // Chunks read and not yet taken by the caller, at most; each holds locked
  // segments.
  static constexpr std::uint64_t DEPTH = 16;
  // The helper splits the chunk it has read when this many wait for the caller.
  static constexpr std::uint64_t SPLIT_BEHIND = 4;
  // A caller that ran out of chunks looks again this often before it sleeps:
  // the next chunk is usually a few microseconds away, and waking a sleeping
  // thread costs more than that, on virtual machines much more.
  static constexpr int SPINS = 200;

  static void Helper(void* self);
  void ReadAhead();

  HFILE file_;
  TID helper_ = 0;  // 0: no helper, the caller reads each chunk itself
  std::mutex lock_;
  // Each side waits on its own condition, and is woken only while it waits.
  std::condition_variable roomFree_;   // the helper waits for room
  std::condition_variable chunkRead_;  // the caller waits for the next chunk
  bool helperWaiting_ = false;
  bool callerWaiting_ = false;
  Chunk queue_[DEPTH] = {};
  // Chunks by their place in the file: read before nextRead_, taken by the
  // caller before nextTake_.
  std::atomic<std::uint64_t> nextRead_{0};  // also read without the lock
  std::uint64_t nextTake_ = 0;
  bool readDone_ = false;  // the helper read its last chunk, or ended
  bool stopping_ = false;
};

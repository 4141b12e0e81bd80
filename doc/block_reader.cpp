// The reader's pipeline. The helper reads chunks in file order (where each
// starts depends on where the one before was cut), and the caller splits them
// into lines as it takes them. Splitting costs about as much as reading, and
// more for the caller, to whom the bytes come from another core's cache: when
// the caller falls behind, the helper splits the chunk it has just read itself.
#include "doc/block_reader.h"

#include <thread>

BlockReader::BlockReader(HFILE file) : file_(file) {
  helper_ = DosCreateThread(Helper, this);
}

BlockReader::~BlockReader() {
  Stop();
}

void BlockReader::Helper(void* self) {
  static_cast<BlockReader*>(self)->ReadAhead();
}

void BlockReader::ReadAhead() {
  FileOffset offset = 0;
  for (;;) {
    std::uint64_t waiting;  // chunks that the caller has yet to take
    {
      std::unique_lock<std::mutex> held(lock_);
      if (nextRead_ - nextTake_ >= DEPTH) {
        // Full: go on only once half of the room is free again, so that the
        // helper wakes once for many chunks.
        helperWaiting_ = true;
        roomFree_.wait(held, [this] { return nextRead_ - nextTake_ <= DEPTH / 2 || stopping_; });
        helperWaiting_ = false;
      }
      if (stopping_) break;
      waiting = nextRead_ - nextTake_;
    }
    Chunk chunk = ReadChunk(file_, offset);
    if (waiting >= SPLIT_BEHIND) SplitChunk(&chunk);
    bool wake;
    {
      std::lock_guard<std::mutex> held(lock_);
      if (stopping_) {
        DropChunk(&chunk);
        break;
      }
      queue_[nextRead_ % DEPTH] = chunk;
      ++nextRead_;
      wake = callerWaiting_;
    }
    if (wake) chunkRead_.notify_one();
    // Every chunk after the last one read would only say so again.
    if (chunk.result != BUILD_BLOCK) break;
    offset += chunk.byteCount;
  }
  {
    std::lock_guard<std::mutex> held(lock_);
    readDone_ = true;
  }
  chunkRead_.notify_one();
}

int BlockReader::ReadNextBlock(std::size_t* blocks, LineCount* lines) {
  Chunk chunk{};
  if (!helper_) {
    if (stopping_) return BUILD_END;
    chunk = ReadChunk(file_, NextBlockOffset(*blocks));
  } else {
    // nextTake_ changes only on this thread.
    for (int k = 0; k < SPINS && nextRead_.load(std::memory_order_acquire) <= nextTake_; ++k)
      std::this_thread::yield();
    std::unique_lock<std::mutex> held(lock_);
    callerWaiting_ = true;
    chunkRead_.wait(held, [this] { return stopping_ || nextTake_ < nextRead_ || readDone_; });
    callerWaiting_ = false;
    if (stopping_ || nextTake_ >= nextRead_) return BUILD_END;
    chunk = queue_[nextTake_ % DEPTH];
    ++nextTake_;
    bool wake = helperWaiting_ && nextRead_ - nextTake_ <= DEPTH / 2;
    held.unlock();
    if (wake) roomFree_.notify_one();
  }
  return AddBlock(&chunk, blocks, lines);
}

void BlockReader::Stop() {
  {
    std::lock_guard<std::mutex> held(lock_);
    stopping_ = true;
  }
  roomFree_.notify_all();
  chunkRead_.notify_all();
  if (helper_) DosWaitThread(helper_, nullptr);
  helper_ = 0;
  for (; nextTake_ < nextRead_; ++nextTake_) DropChunk(&queue_[nextTake_ % DEPTH]);
}

// Reading a file's blocks in order, from its start, on several threads. A
// planner learns from the last bytes of each chunk where its block ends, and
// so where the next one starts; helpers read the planned chunks side by side,
// and split them into lines when the caller falls behind; the caller builds
// and publishes the blocks in file order, splitting what no helper did.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "document/file_buffer.h"
#include "platform/positions.h"
#include "platform/threads.h"

class BlockReader {
 public:
  // Fills buffer through file, the caller's handle; both must outlive the reader.
  // helpers: threads that read chunks; a negative number lets the reader choose
  // from the processors it may run on; 0 reads every chunk on the caller's thread.
  // start: where the first block still to read begins (after those already built).
  BlockReader(FileBuffer& buffer, HFILE file, int helpers = -1, FileOffset start = FileOffset{0});
  ~BlockReader();
  BlockReader(const BlockReader&) = delete;
  BlockReader& operator=(const BlockReader&) = delete;

  // Builds and publishes the next block, as AddBlock; *blocks starts at the
  // blocks built before start and is only ever changed by this call. BuildResult::END
  // once stopped.
  BuildResult ReadNextBlock(std::size_t* blocks, LineCount* lines);

  // Ends the threads: once this returns, nothing more is read from the file, and
  // the chunks read ahead are freed.
  void Stop();

 private:
  // Chunks planned and not yet taken by the caller, at most; each read one holds
  // locked segments.
  static constexpr std::uint64_t DEPTH = 32;
  static constexpr int MAX_HELPERS = 3;
  // A helper splits the chunk it has read when this many before it wait for
  // the caller.
  static constexpr std::uint64_t SPLIT_BEHIND = 4;
  // A caller whose next chunk is not read yet looks again this often before it
  // sleeps: the chunk is usually a few microseconds away, and waking a sleeping
  // thread costs more than that, on virtual machines much more.
  static constexpr int SPINS = 200;

  enum SlotState { EMPTY, PLANNED, READING, READ };
  // A slot holds a chunk only while READ. Its members start empty: the reader
  // is made on its thread's stack, which may hold an ended thread's selectors.
  struct Slot {
    ChunkPlan plan{};
    Chunk chunk{};
    bool asPlanned = false;
    std::atomic<int> state{EMPTY};  // also read without the lock
  };

  static void PlannerThread(void* self);
  static void HelperThread(void* self);
  void PlanAhead();
  void ReadAhead();
  // Ends the threads and frees every chunk not taken.
  void EndThreads();
  Slot& SlotOf(std::uint64_t sequence) { return slots_[sequence % DEPTH]; }

  FileBuffer& buffer_;
  HFILE file_;
  FileOffset start_;
  bool threaded_ = false;  // false: the caller reads each chunk itself
  TID planner_ = 0;
  TID helpers_[MAX_HELPERS] = {};
  std::mutex lock_;
  // Each side waits on its own condition and is woken only while it waits.
  std::condition_variable roomFree_;   // the planner waits for room
  std::condition_variable planned_;    // the helpers wait for plans
  std::condition_variable chunkRead_;  // the caller waits for its next chunk
  bool plannerWaiting_ = false;
  int helpersWaiting_ = 0;
  bool callerWaiting_ = false;
  Slot slots_[DEPTH];
  // Chunks by their place in the file: planned before nextPlan_, claimed by a
  // helper before nextClaim_, taken by the caller before nextTake_ (which only
  // the caller changes).
  std::uint64_t nextPlan_ = 0;
  std::uint64_t nextClaim_ = 0;
  std::uint64_t nextTake_ = 0;
  bool planDone_ = false;  // the planner planned its last chunk, or ended
  bool stopping_ = false;
};

// Reads every block of file into the buffer as the reader thread does, but
// without its stop requests and messages, and makes the counts final; returns
// the blocks built. For the tests and the benchmarks.
std::size_t ReadAllBlocks(FileBuffer& buffer, HFILE file, int helpers = -1);

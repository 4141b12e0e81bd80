// The reader's threads. Where a chunk starts depends on where the one before
// was cut, but the cut shows in the chunk's last bytes: planning costs a small
// read per chunk, and the chunks themselves can then be read side by side.
// When the file changes between a plan and its read, the caller drops what was
// read ahead and goes on reading one chunk after the other from where it is.
#include "document/block_reader.h"

#include <algorithm>
#include <thread>

namespace {

// Besides the planner (which does little) and the caller, up to 3 helpers.
int ChooseHelpers() {
  int processors = static_cast<int>(DosQueryProcessorCount());
  return std::clamp(processors - 2, 1, 3);
}

}  // namespace

BlockReader::BlockReader(FileBuffer& buffer, HFILE file, int helpers, FileOffset start)
    : buffer_(buffer), file_(file), start_(start) {
  int count = std::min(helpers < 0 ? ChooseHelpers() : helpers, MAX_HELPERS);
  if (count == 0) return;
  planner_ = DosCreateThread(PlannerThread, this);
  if (!planner_) return;
  for (int k = 0; k < count; ++k) helpers_[k] = DosCreateThread(HelperThread, this);
  threaded_ = true;
  if (!helpers_[0]) EndThreads();  // no helper could be made: read on the caller's thread
}

BlockReader::~BlockReader() {
  Stop();
}

void BlockReader::PlannerThread(void* self) {
  static_cast<BlockReader*>(self)->PlanAhead();
}

void BlockReader::HelperThread(void* self) {
  static_cast<BlockReader*>(self)->ReadAhead();
}

void BlockReader::PlanAhead() {
  FileOffset offset = start_;
  for (;;) {
    std::uint64_t sequence;
    {
      std::unique_lock<std::mutex> held(lock_);
      if (nextPlan_ - nextTake_ >= DEPTH) {
        // Full: go on only once half of the room is free again, so that the
        // planner wakes once for many chunks.
        plannerWaiting_ = true;
        roomFree_.wait(held, [this] { return nextPlan_ - nextTake_ <= DEPTH / 2 || stopping_; });
        plannerWaiting_ = false;
      }
      if (stopping_) break;
      sequence = nextPlan_;
    }
    ChunkPlan plan = PlanChunk(file_, offset);
    bool wake;
    {
      std::lock_guard<std::mutex> held(lock_);
      if (stopping_) break;
      Slot& slot = SlotOf(sequence);
      slot.plan = plan;
      slot.state.store(PLANNED, std::memory_order_relaxed);
      ++nextPlan_;
      wake = helpersWaiting_ > 0;
    }
    if (wake) planned_.notify_one();
    if (plan.kind == PlanKind::FINAL) break;
    offset += plan.byteCount;
  }
  {
    std::lock_guard<std::mutex> held(lock_);
    planDone_ = true;
  }
  planned_.notify_all();
  chunkRead_.notify_one();
}

void BlockReader::ReadAhead() {
  std::unique_lock<std::mutex> held(lock_);
  for (;;) {
    if (!(stopping_ || nextClaim_ < nextPlan_ || planDone_)) {
      ++helpersWaiting_;
      planned_.wait(held, [this] { return stopping_ || nextClaim_ < nextPlan_ || planDone_; });
      --helpersWaiting_;
    }
    if (stopping_ || nextClaim_ >= nextPlan_) break;
    std::uint64_t sequence = nextClaim_++;
    Slot& slot = SlotOf(sequence);
    ChunkPlan plan = slot.plan;
    bool behind = sequence - nextTake_ >= SPLIT_BEHIND;
    slot.state.store(READING, std::memory_order_relaxed);
    held.unlock();

    Chunk chunk = ReadChunk(file_, plan.offset);
    bool asPlanned = ChunkAsPlanned(chunk, plan);
    // Split here, while the bytes are in this thread's cache, when the caller
    // has enough to do.
    if (asPlanned && behind) SplitChunk(&chunk);

    held.lock();
    if (stopping_) {
      DropChunk(&chunk);
      break;
    }
    slot.chunk = chunk;
    slot.asPlanned = asPlanned;
    slot.state.store(READ, std::memory_order_release);
    if (sequence == nextTake_ && callerWaiting_) chunkRead_.notify_one();
  }
}

BuildResult BlockReader::ReadNextBlock(std::size_t* blocks, LineCount* lines) {
  if (!threaded_) {
    if (stopping_) return BuildResult::END;
    Chunk chunk = ReadChunk(file_, NextBlockOffset(buffer_, *blocks));
    return AddBlock(buffer_, &chunk, blocks, lines);
  }
  Slot& slot = SlotOf(nextTake_);
  for (int k = 0; k < SPINS && slot.state.load(std::memory_order_acquire) != READ; ++k)
    std::this_thread::yield();
  std::unique_lock<std::mutex> held(lock_);
  auto ready = [&] {
    return stopping_ || slot.state.load(std::memory_order_relaxed) == READ ||
           (planDone_ && nextTake_ >= nextPlan_);
  };
  if (!ready()) {
    callerWaiting_ = true;
    chunkRead_.wait(held, ready);
    callerWaiting_ = false;
  }
  if (stopping_ || slot.state.load(std::memory_order_relaxed) != READ) return BuildResult::END;
  Chunk chunk = slot.chunk;
  bool asPlanned = slot.asPlanned;
  slot.chunk = Chunk{};
  slot.state.store(EMPTY, std::memory_order_relaxed);
  ++nextTake_;
  bool wake = plannerWaiting_ && nextPlan_ - nextTake_ <= DEPTH / 2;
  held.unlock();
  if (wake) roomFree_.notify_one();
  if (!asPlanned) {
    // The file changed since the plan: what was read ahead may not fit either.
    DropChunk(&chunk);
    EndThreads();
    chunk = ReadChunk(file_, NextBlockOffset(buffer_, *blocks));
  }
  return AddBlock(buffer_, &chunk, blocks, lines);
}

void BlockReader::EndThreads() {
  {
    std::lock_guard<std::mutex> held(lock_);
    stopping_ = true;
  }
  roomFree_.notify_all();
  planned_.notify_all();
  chunkRead_.notify_all();
  if (planner_) DosWaitThread(planner_, nullptr);
  planner_ = 0;
  for (TID& helper : helpers_) {
    if (helper) DosWaitThread(helper, nullptr);
    helper = 0;
  }
  // A chunk planned but not read, or dropped by its helper at the stop, is in no slot.
  for (; nextTake_ < nextPlan_; ++nextTake_) {
    Slot& slot = SlotOf(nextTake_);
    if (slot.state.load(std::memory_order_relaxed) == READ) DropChunk(&slot.chunk);
    slot.chunk = Chunk{};
    slot.state.store(EMPTY, std::memory_order_relaxed);
  }
  threaded_ = false;
  stopping_ = false;
}

void BlockReader::Stop() {
  if (threaded_) EndThreads();
  stopping_ = true;
}

std::size_t ReadAllBlocks(FileBuffer& buffer, HFILE file, int helpers) {
  std::size_t blocks = 0;
  LineCount lines{};
  BlockReader reader(buffer, file, helpers);
  while (reader.ReadNextBlock(&blocks, &lines) == BuildResult::BLOCK) {
  }
  reader.Stop();
  FinishFileBuffer(buffer, blocks, lines);
  return blocks;
}

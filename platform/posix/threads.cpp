// Threads on std::thread, the process-wide critical section and RAM semaphores.
#include "platform/threads.h"

#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <map>
#include <memory>
#include <thread>
#include <vector>

namespace {

// One record per thread made by DosCreateThread, from its creation until it is
// waited for. finished is set as the thread's last act, so a thread whose record
// says finished can be joined without blocking for long.
struct ThreadRecord {
  TID tid = 0;
  std::thread thread;
  std::atomic<bool> finished{false};
  std::atomic<ULONG> result{0};
};

struct ThreadTable {
  std::mutex lock;
  std::map<TID, std::unique_ptr<ThreadRecord>> threads;
  // Given up: their records stay, as the threads still write to them.
  std::vector<std::unique_ptr<ThreadRecord>> detached;
  TID lastTid = 0;
};

// Never destroyed: a static table would be torn down at exit while a thread
// record still holds a joinable std::thread, which ends the process abnormally.
ThreadTable& Table() {
  static ThreadTable* table = new ThreadTable;
  return *table;
}

thread_local ThreadRecord* currentThread = nullptr;

void RunThread(ThreadRecord* record, PFNTHREAD function, void* argument) {
  currentThread = record;
  function(argument);
  currentThread = nullptr;
  record->finished.store(true, std::memory_order_release);
}

// Takes out every finished thread, so that the caller can join them outside the
// table's lock. The table's lock is held by the caller.
std::vector<std::unique_ptr<ThreadRecord>> TakeFinished(ThreadTable& table) {
  std::vector<std::unique_ptr<ThreadRecord>> finished;
  for (auto it = table.threads.begin(); it != table.threads.end();) {
    if (it->second->finished.load(std::memory_order_acquire)) {
      finished.push_back(std::move(it->second));
      it = table.threads.erase(it);
    } else {
      ++it;
    }
  }
  return finished;
}

void JoinAll(std::vector<std::unique_ptr<ThreadRecord>>& records) {
  for (auto& record : records) {
    if (record->thread.joinable()) record->thread.join();
  }
}

// The next id not held by a live thread; ids are 16-bit, so they are reused
// after wrapping round.
TID NextTid(ThreadTable& table) {
  for (int tries = 0; tries < 0x10000; ++tries) {
    table.lastTid = static_cast<TID>(table.lastTid + 1);
    if (table.lastTid != 0 && !table.threads.count(table.lastTid)) return table.lastTid;
  }
  return 0;
}

// ---- Critical section ----
struct SectionState {
  std::mutex lock;
  std::condition_variable released;
  std::thread::id owner;
  int depth = 0;
};

SectionState& CritSec() {
  static SectionState* section = new SectionState;
  return *section;
}

std::atomic<SemClearedHook> semClearedHook{nullptr};

// A wait with a timeout in milliseconds; SEM_INDEFINITE_WAIT (any negative value)
// waits for ever.
template <typename Predicate>
bool WaitFor(std::condition_variable& condition, std::unique_lock<std::mutex>& held, LONG timeoutMs,
             Predicate done) {
  if (timeoutMs < 0) {
    condition.wait(held, done);
    return true;
  }
  return condition.wait_for(held, std::chrono::milliseconds(timeoutMs), done);
}

}  // namespace

// ---- Threads ----

TID DosCreateThread(PFNTHREAD function, void* argument) {
  if (!function) return 0;
  ThreadTable& table = Table();
  std::vector<std::unique_ptr<ThreadRecord>> finished;
  TID tid = 0;
  {
    std::lock_guard<std::mutex> held(table.lock);
    finished = TakeFinished(table);
    tid = NextTid(table);
    if (tid != 0) {
      auto record = std::make_unique<ThreadRecord>();
      record->tid = tid;
      ThreadRecord* raw = record.get();
      // The thread object is filled in under the table's lock, and the thread
      // itself never touches it, so a concurrent DosWaitThread sees it complete.
      try {
        raw->thread = std::thread(RunThread, raw, function, argument);
        table.threads.emplace(tid, std::move(record));
      } catch (...) {
        tid = 0;  // the host has no thread to give
      }
    }
  }
  JoinAll(finished);
  return tid;
}

BOOL DosExit(ULONG action, ULONG result) {
  if (action != EXIT_THREAD || !currentThread) return FALSE;
  currentThread->result.store(result, std::memory_order_relaxed);
  return TRUE;
}

BOOL DosWaitThread(TID tid, ULONG* result) {
  ThreadTable& table = Table();
  std::unique_ptr<ThreadRecord> record;
  {
    std::lock_guard<std::mutex> held(table.lock);
    auto it = table.threads.find(tid);
    if (it == table.threads.end()) return FALSE;
    if (it->second.get() == currentThread) return FALSE;
    record = std::move(it->second);
    table.threads.erase(it);
  }
  if (record->thread.joinable()) record->thread.join();
  if (result) *result = record->result.load(std::memory_order_relaxed);
  return TRUE;
}

ULONG DosQueryProcessorCount() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
    return static_cast<ULONG>(CPU_COUNT(&set));
  unsigned count = std::thread::hardware_concurrency();
  return count > 0 ? count : 1;
}

BOOL DosSetBackgroundPriority() {
  // On this system a nice value belongs to one thread, and a new thread starts
  // with its creator's.
  constexpr int BACKGROUND_NICE_STEP = 5;
  auto self = static_cast<id_t>(syscall(SYS_gettid));
  errno = 0;
  int current = getpriority(PRIO_PROCESS, self);
  if (errno != 0) return FALSE;
  int wanted = std::min(current + BACKGROUND_NICE_STEP, 19);
  return setpriority(PRIO_PROCESS, self, wanted) == 0 ? TRUE : FALSE;
}

BOOL DosDetachThread(TID tid) {
  ThreadTable& table = Table();
  std::lock_guard<std::mutex> held(table.lock);
  auto it = table.threads.find(tid);
  if (it == table.threads.end() || it->second.get() == currentThread) return FALSE;
  if (it->second->thread.joinable()) it->second->thread.detach();
  table.detached.push_back(std::move(it->second));
  table.threads.erase(it);
  return TRUE;
}

ULONG DosWaitAllThreads() {
  ThreadTable& table = Table();
  std::vector<std::unique_ptr<ThreadRecord>> records;
  {
    std::lock_guard<std::mutex> held(table.lock);
    for (auto it = table.threads.begin(); it != table.threads.end();) {
      if (it->second.get() == currentThread) {
        ++it;
        continue;
      }
      records.push_back(std::move(it->second));
      it = table.threads.erase(it);
    }
  }
  JoinAll(records);
  return static_cast<ULONG>(records.size());
}

// ---- Critical section ----

void DosEnterCritSec() {
  SectionState& section = CritSec();
  std::unique_lock<std::mutex> held(section.lock);
  std::thread::id self = std::this_thread::get_id();
  if (section.depth > 0 && section.owner == self) {
    ++section.depth;
    return;
  }
  section.released.wait(held, [&] { return section.depth == 0; });
  section.owner = self;
  section.depth = 1;
}

BOOL DosExitCritSec() {
  SectionState& section = CritSec();
  std::unique_lock<std::mutex> held(section.lock);
  if (section.depth == 0 || section.owner != std::this_thread::get_id()) return FALSE;
  if (--section.depth == 0) {
    section.owner = std::thread::id();
    held.unlock();
    section.released.notify_one();
  }
  return TRUE;
}

// ---- RAM semaphores ----

void RamSemaphore::Set() {
  std::lock_guard<std::mutex> held(lock);
  set = true;
}

BOOL RamSemaphore::Clear() {
  {
    std::lock_guard<std::mutex> held(lock);
    if (!set) return FALSE;
    set = false;
    ++clearCount;
  }
  changed.notify_all();
  return TRUE;
}

BOOL RamSemaphore::IsSet() {
  std::lock_guard<std::mutex> held(lock);
  return set ? TRUE : FALSE;
}

std::uint64_t RamSemaphore::ClearCount() {
  std::lock_guard<std::mutex> held(lock);
  return clearCount;
}

BOOL RamSemaphore::WaitClear(LONG timeoutMs) {
  std::unique_lock<std::mutex> held(lock);
  std::uint64_t seen = clearCount;
  ++waiters;
  bool cleared = WaitFor(changed, held, timeoutMs, [&] { return !set || clearCount != seen; });
  --waiters;
  return cleared ? TRUE : FALSE;
}

BOOL RamSemaphore::Request(LONG timeoutMs) {
  std::unique_lock<std::mutex> held(lock);
  ++waiters;
  bool free = WaitFor(changed, held, timeoutMs, [&] { return !set; });
  --waiters;
  if (!free) return FALSE;
  set = true;
  return TRUE;
}

int RamSemaphore::Waiters() {
  std::lock_guard<std::mutex> held(lock);
  return waiters;
}

BOOL DosSemSet(HSEM sem) {
  if (!sem) return FALSE;
  sem->Set();
  return TRUE;
}

BOOL DosSemClear(HSEM sem) {
  if (!sem) return FALSE;
  if (sem->Clear()) {
    SemClearedHook hook = semClearedHook.load(std::memory_order_acquire);
    if (hook) hook();
  }
  return TRUE;
}

BOOL DosSemWait(HSEM sem, LONG timeoutMs) {
  return sem ? sem->WaitClear(timeoutMs) : FALSE;
}

BOOL DosSemSetWait(HSEM sem, LONG timeoutMs) {
  if (!sem) return FALSE;
  sem->Set();
  return sem->WaitClear(timeoutMs);
}

BOOL DosSemRequest(HSEM sem, LONG timeoutMs) {
  return sem ? sem->Request(timeoutMs) : FALSE;
}

BOOL DosSemQuery(HSEM sem) {
  return sem ? sem->IsSet() : FALSE;
}

void DosSleep(ULONG milliseconds) {
  if (milliseconds == 0) {
    std::this_thread::yield();
  } else {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  }
}

void DosSetSemClearedHook(SemClearedHook hook) {
  semClearedHook.store(hook, std::memory_order_release);
}

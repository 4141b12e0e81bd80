// Threads, the process-wide critical section, RAM semaphores, sleeping, and the
// main thread's wait on a semaphore that keeps its windows served.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "platform/types.h"

// ---- Threads ------------------------------------------------------------------
using TID = USHORT;  // 0 is no thread
using PFNTHREAD = void (*)(void* argument);

inline constexpr ULONG EXIT_THREAD = 0;

// Runs function(argument) on a new thread; returns its id, 0 when no thread can be
// created. The host chooses the stack; the specified 4096 bytes would be too small
// for the host's own library calls. A thread ends by returning from its function.
TID DosCreateThread(PFNTHREAD function, void* argument);

// Records the calling worker's result code (EXIT_THREAD only) and returns TRUE; the
// caller then returns from its thread function, which is what ends the thread.
// Unwinding a thread from inside a call would skip its callers' clean-up, so this
// never ends the thread by itself. FALSE on a thread not made by DosCreateThread.
BOOL DosExit(ULONG action, ULONG result);

// Waits until thread tid has ended and releases it; *result (when not null) gets
// its DosExit result code, 0 when it set none. FALSE when no such thread exists
// (never created, or already released) or tid is the calling thread.
BOOL DosWaitThread(TID tid, ULONG* result);

// Waits for every worker thread except the caller and releases it; returns how
// many were waited for. The shell calls it at teardown, so that no thread outlives
// the program. Threads that have ended are also released by each DosCreateThread.
ULONG DosWaitAllThreads();
// Gives up thread tid: nobody waits for it any more, DosWaitAllThreads and the
// program's end included (a thread stuck in a read that may never return).
// FALSE when no such thread exists or tid is the calling thread.
BOOL DosDetachThread(TID tid);

// Processors the process may run on now (its affinity, which a container or
// taskset narrows), at least 1.
ULONG DosQueryProcessorCount();

// The calling thread, and the threads it starts from now on, give way to the
// program's other threads when processors are short: for work in the background
// that must not slow the user interface. FALSE when the system refused.
BOOL DosSetBackgroundPriority();

// ---- Critical section ---------------------------------------------------------
// One process-wide lock, which the calling thread may enter again while it holds
// it. It excludes only threads that enter it too: every site that publishes a
// value another thread reads must do so inside it, or through a std::atomic.
void DosEnterCritSec();
// FALSE when the calling thread does not hold the critical section.
BOOL DosExitCritSec();

// Holds the critical section until the end of its scope, so that no early return
// leaves it held. The program above the layer takes the section only this way.
class CriticalSection {
 public:
  CriticalSection() { DosEnterCritSec(); }
  ~CriticalSection() { DosExitCritSec(); }
  CriticalSection(const CriticalSection&) = delete;
  CriticalSection& operator=(const CriticalSection&) = delete;
};

// ---- RAM semaphores -------------------------------------------------------------
inline constexpr LONG SEM_INDEFINITE_WAIT = -1;
inline constexpr LONG SEM_IMMEDIATE_RETURN = 0;

// A semaphore word that is either set or clear; threads wait for it to be clear.
// Invariant: clearCount grows by one at every change from set to clear, so a
// waiter that saw the semaphore set returns even when it was set again before the
// waiter ran; no clear is lost. Starts clear. Not copyable.
class RamSemaphore {
 public:
  RamSemaphore() = default;
  RamSemaphore(const RamSemaphore&) = delete;
  RamSemaphore& operator=(const RamSemaphore&) = delete;

  void Set();
  // TRUE when the semaphore was set.
  BOOL Clear();
  BOOL IsSet();
  std::uint64_t ClearCount();
  // TRUE once the semaphore is clear (or was cleared since the call began), FALSE
  // when timeoutMs passed first.
  BOOL WaitClear(LONG timeoutMs);
  // Waits until clear and sets it in the same step: ownership as a mutex.
  BOOL Request(LONG timeoutMs);
  // Threads blocked in WaitClear or Request: once a caller sees one here, that
  // thread is waiting on the condition, not about to.
  int Waiters();

 private:
  std::mutex lock;
  std::condition_variable changed;
  bool set = false;
  std::uint64_t clearCount = 0;
  int waiters = 0;
};

using HSEM = RamSemaphore*;

BOOL DosSemSet(HSEM sem);
// Wakes every waiter, on the main thread's event loop too.
BOOL DosSemClear(HSEM sem);
// TRUE when clear (or cleared meanwhile), FALSE when timeoutMs passed first
// (SEM_INDEFINITE_WAIT waits for ever, SEM_IMMEDIATE_RETURN only tests).
BOOL DosSemWait(HSEM sem, LONG timeoutMs);
// Sets sem and then waits for it to be cleared by another thread.
BOOL DosSemSetWait(HSEM sem, LONG timeoutMs);
// Takes sem as a mutex: waits until clear, then sets it. DosSemClear releases it.
BOOL DosSemRequest(HSEM sem, LONG timeoutMs);
// TRUE when sem is set.
BOOL DosSemQuery(HSEM sem);

void DosSleep(ULONG milliseconds);

// Entry points that only the main thread may use (drawing, WinSendMsg, the file
// buffer's access side) call this first. With the checks on (debug builds; the
// test programs turn them on) a call from any other thread ends the program with
// a message naming the entry point; off, it costs one load. Before the window
// system runs there is no main thread yet, and every caller passes.
void CheckMainThread(const char* entry);

// Like DosSemWait, but on the main thread the desktop's events go on being
// handled while it waits, so that messages sent to the thread's windows are
// served; user input waits until the outermost wait is over. Waits nested inside
// one another return innermost first. On any other thread, or before the window
// system is running, it is DosSemWait.
BOOL WinMsgSemWait(HSEM sem, LONG timeoutMs);

// Layer-internal: DosSemClear calls this after every clear, so that the main
// thread's event-loop waits notice the change. Installed by WinMsgSemWait.
using SemClearedHook = void (*)();
void DosSetSemClearedHook(SemClearedHook hook);

// Threads, the critical section, RAM semaphores and the event-serving wait.
#include "platform/threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "platform/threads_testing.h"
#include "platform/window.h"

namespace {

using Clock = std::chrono::steady_clock;

// Cuts down to whole milliseconds, so a wait of 39.9 ms counts as 39 and fails a minimum of 40.
// The steady clock keeps changes of the system time out of the result.
long ElapsedMs(Clock::time_point since) {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

// One wait and its outcome. The time is only a lower bound: a slow machine may take longer without
// failing the test.
struct SemWaitCase {
  const char* what;
  bool setFirst;
  LONG timeoutMs;
  int clearAfterMs;  // -1: nobody clears
  BOOL expected;
  long minElapsedMs;
};

class SemWaitTest : public testing::TestWithParam<SemWaitCase> {};

TEST_P(SemWaitTest, ReturnsWhenClearOrTimedOut) {
  const SemWaitCase& c = GetParam();
  RamSemaphore sem;
  // A new semaphore is clear, so a case that skips this finds nothing to wait for.
  if (c.setFirst) DosSemSet(&sem);
  // Taken before the clearer starts, so that its sleep lies wholly inside the
  // measured time.
  Clock::time_point start = Clock::now();
  std::thread clearer;
  if (c.clearAfterMs >= 0) {
    clearer = std::thread([&] {
      DosSleep(c.clearAfterMs);
      DosSemClear(&sem);
    });
  }
  EXPECT_EQ(DosSemWait(&sem, c.timeoutMs), c.expected);
  EXPECT_GE(ElapsedMs(start), c.minElapsedMs);
  // The clearer uses sem and c by reference, so it has to end before they go. Destroying a thread
  // that is still joinable would also end the program.
  if (clearer.joinable()) clearer.join();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SemWaitTest,
    testing::Values(SemWaitCase{"clear returns at once", false, SEM_IMMEDIATE_RETURN, -1, TRUE, 0},
                    SemWaitCase{"set, only a test", true, SEM_IMMEDIATE_RETURN, -1, FALSE, 0},
                    SemWaitCase{"set, times out", true, 40, -1, FALSE, 40},
                    SemWaitCase{"cleared by another thread", true, SEM_INDEFINITE_WAIT, 30, TRUE,
                                30},
                    SemWaitCase{"cleared before the time-out", true, 5000, 20, TRUE, 20}),
    [](const testing::TestParamInfo<SemWaitCase>& info) {
      // Test names may hold only letters, digits and underscores, so "set, times out" becomes
      // "set__times_out".
      std::string name = info.param.what;
      for (char& ch : name)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

// A pause semaphore cleared and set again at once must still release the thread
// that was waiting on it, or a paused print job would never see its cancel.
TEST(RamSemaphore, ClearFollowedBySetStillReleasesWaiter) {
  RamSemaphore sem;
  DosSemSet(&sem);
  std::atomic<BOOL> result{FALSE};
  std::thread waiter([&] { result = DosSemWait(&sem, 5000); });
  while (sem.Waiters() == 0) std::this_thread::yield();
  // The loop above has seen a registered waiter, so this clear cannot come too early. The set that
  // follows may run before the waiter wakes; a waiter that looked only at the present state would
  // find it set and wait on until its time ran out.
  DosSemClear(&sem);
  DosSemSet(&sem);
  waiter.join();
  EXPECT_EQ(result.load(), TRUE);
  // The released waiter leaves the semaphore as the second call made it.
  EXPECT_EQ(DosSemQuery(&sem), TRUE);
}

TEST(RamSemaphore, RequestExcludesOtherHolders) {
  RamSemaphore lock;
  long counter = 0;  // deliberately not atomic: only the semaphore protects it
  std::vector<std::thread> workers;
  for (int t = 0; t < 4; ++t) {
    workers.emplace_back([&] {
      for (int i = 0; i < 2000; ++i) {
        // Waits for clear and sets in one step, which makes the semaphore a lock. If two threads
        // could get through together, additions would be lost and the sum would fall short of 4 *
        // 2000 = 8000.
        ASSERT_EQ(DosSemRequest(&lock, SEM_INDEFINITE_WAIT), TRUE);
        ++counter;
        DosSemClear(&lock);
      }
    });
  }
  for (auto& w : workers) w.join();
  EXPECT_EQ(counter, 8000);

  ASSERT_EQ(DosSemRequest(&lock, SEM_IMMEDIATE_RETURN), TRUE);
  std::thread other([&] { EXPECT_EQ(DosSemRequest(&lock, 20), FALSE); });
  other.join();
  DosSemClear(&lock);
  // The request that timed out must not leave the semaphore set after its holder clears it.
  EXPECT_EQ(DosSemQuery(&lock), FALSE);
}

// DosSemSetWait sets the semaphore itself and then waits. The releaser polls until it sees it set,
// so its clear cannot come before the set and be lost.
TEST(RamSemaphore, SetWaitWaitsForAnotherThreadsClear) {
  RamSemaphore event;
  std::thread releaser([&] {
    while (!DosSemQuery(&event)) DosSleep(1);
    DosSemClear(&event);
  });
  EXPECT_EQ(DosSemSetWait(&event, 5000), TRUE);
  releaser.join();
  EXPECT_EQ(DosSemWait(nullptr, 0), FALSE);
  EXPECT_EQ(DosSemClear(nullptr), FALSE);
}

TEST(CriticalSection, NestsAndExcludesOtherThreads) {
  DosEnterCritSec();
  DosEnterCritSec();
  std::atomic<bool> entered{false};
  std::thread other([&] {
    // The main thread holds the section at this point, and a failed exit must not lower its count.
    EXPECT_EQ(DosExitCritSec(), FALSE);  // not its to leave
    DosEnterCritSec();
    entered = true;
    DosExitCritSec();
  });
  EXPECT_EQ(DosExitCritSec(), TRUE);
  // Gives the other thread time to get in if one exit were wrongly enough for two entries.
  DosSleep(30);
  EXPECT_FALSE(entered.load()) << "still held once by the main thread";
  EXPECT_EQ(DosExitCritSec(), TRUE);
  other.join();
  EXPECT_TRUE(entered.load());
  EXPECT_EQ(DosExitCritSec(), FALSE);

  long counter = 0;
  std::vector<std::thread> workers;
  for (int t = 0; t < 4; ++t) {
    workers.emplace_back([&] {
      for (int i = 0; i < 2000; ++i) {
        // Made and destroyed in every round, so each addition enters and leaves the section once.
        CriticalSection guard;
        ++counter;
      }
    });
  }
  for (auto& w : workers) w.join();
  EXPECT_EQ(counter, 8000);
  EXPECT_EQ(DosExitCritSec(), FALSE) << "every guard left it";
}

// Shared by the test and its threads through a bare pointer, so the test must wait for the threads
// before a Job goes out of scope.
struct Job {
  std::atomic<int> runs{0};
  RamSemaphore release;
};

// Stays alive until the test clears release, then ends through DosExit, whose second argument is
// the result DosWaitThread hands out.
void JobThread(void* argument) {
  auto* job = static_cast<Job*>(argument);
  job->runs++;
  DosSemWait(&job->release, SEM_INDEFINITE_WAIT);
  DosExit(EXIT_THREAD, 7);
}

void QuickThread(void* argument) {
  static_cast<Job*>(argument)->runs++;
}

TEST(Threads, CreateWaitAndResult) {
  EXPECT_EQ(DosCreateThread(nullptr, nullptr), 0);
  EXPECT_EQ(DosExit(EXIT_THREAD, 1), FALSE) << "the main thread is no worker";

  Job job;
  // Set before the threads start, or they would run straight through. Held here, both are alive
  // together, and their ids must differ.
  DosSemSet(&job.release);
  TID first = DosCreateThread(JobThread, &job);
  TID second = DosCreateThread(JobThread, &job);
  ASSERT_NE(first, 0);
  ASSERT_NE(second, 0);
  EXPECT_NE(first, second);
  // One clear lets both go, including a thread that reaches its wait only later, since the
  // semaphore stays clear.
  DosSemClear(&job.release);
  ULONG result = 0;
  EXPECT_EQ(DosWaitThread(first, &result), TRUE);
  EXPECT_EQ(result, 7u);
  EXPECT_EQ(DosWaitThread(first, &result), FALSE) << "already released";
  EXPECT_EQ(DosWaitThread(second, nullptr), TRUE);
  EXPECT_EQ(job.runs.load(), 2);

  // Finished threads nobody waits for are released by later creations and at
  // teardown, so none is left running.
  Job quick;
  for (int i = 0; i < 50; ++i) ASSERT_NE(DosCreateThread(QuickThread, &quick), 0);
  // Also needed because the threads use quick, which lives only as long as this test.
  DosWaitAllThreads();
  EXPECT_EQ(quick.runs.load(), 50);
  EXPECT_EQ(DosWaitAllThreads(), 0u);
}

// ---- WinMsgSemWait ------------------------------------------------------------

class MsgSemWait : public testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(WinInitialize(0), 0u); }
  void TearDown() override { DosWaitAllThreads(); }

  // The work must outlive its run: the tests wait for it before they return.
  static void RunOnMain(std::function<void()>* work) {
    // Only the pointer travels to the main thread, where the captureless lambda turns it back into
    // the function and calls it.
    ASSERT_EQ(PlatformCallOnMainThread(
                  [](void* argument) { (*static_cast<std::function<void()>*>(argument))(); }, work),
              TRUE);
  }
};

TEST_F(MsgSemWait, ServesEventsUntilAnotherThreadClears) {
  RamSemaphore sem;
  DosSemSet(&sem);
  std::atomic<bool> served{false};
  std::function<void()> serve = [&] { served = true; };
  // The worker clears sem only after the main thread has run serve. The main thread is inside the
  // wait below, so the wait must handle events to be released by the clear.
  std::thread worker([&] {
    RunOnMain(&serve);
    while (!served) DosSleep(1);
    DosSemClear(&sem);
  });
  EXPECT_EQ(WinMsgSemWait(&sem, 10000), TRUE);
  worker.join();
  EXPECT_TRUE(served.load());
}

TEST_F(MsgSemWait, TimesOutAndTestsWithoutWaiting) {
  RamSemaphore sem;
  EXPECT_EQ(WinMsgSemWait(&sem, SEM_INDEFINITE_WAIT), TRUE) << "already clear";
  DosSemSet(&sem);
  EXPECT_EQ(WinMsgSemWait(&sem, SEM_IMMEDIATE_RETURN), FALSE);
  Clock::time_point start = Clock::now();
  EXPECT_EQ(WinMsgSemWait(&sem, 50), FALSE);
  EXPECT_GE(ElapsedMs(start), 50);
  EXPECT_EQ(WinMsgSemWait(nullptr, 0), FALSE);
}

TEST_F(MsgSemWait, NestedWaitsReturnInnermostFirst) {
  RamSemaphore outer, inner;
  DosSemSet(&outer);
  DosSemSet(&inner);
  // Needs no lock, as both entries are added on the main thread.
  std::vector<const char*> returned;
  std::atomic<bool> innerStarted{false};
  std::function<void()> nested = [&] {
    innerStarted = true;
    EXPECT_EQ(WinMsgSemWait(&inner, 10000), TRUE);
    returned.push_back("inner");
  };
  // Queued, not run at once: it is served inside the outer wait below, which puts the inner wait
  // on top of it on the same stack.
  RunOnMain(&nested);
  std::thread worker([&] {
    while (!innerStarted) DosSleep(1);
    DosSemClear(&outer);  // the outer wait is released first ...
    DosSleep(50);
    DosSemClear(&inner);  // ... but can return only after the inner one
  });
  EXPECT_EQ(WinMsgSemWait(&outer, 10000), TRUE);
  returned.push_back("outer");
  worker.join();
  ASSERT_EQ(returned.size(), 2u);
  EXPECT_STREQ(returned[0], "inner");
  EXPECT_STREQ(returned[1], "outer");
}

TEST_F(MsgSemWait, OnAWorkerThreadItIsAPlainWait) {
  RamSemaphore sem;
  DosSemSet(&sem);
  // Holds the result of the wait, where FALSE means the time ran out. It starts as TRUE so that
  // the FALSE expected below must come from the worker.
  std::atomic<BOOL> timedOut{TRUE};
  std::thread worker([&] { timedOut = WinMsgSemWait(&sem, 20); });
  worker.join();
  EXPECT_EQ(timedOut.load(), FALSE);
}

}  // namespace

// A message sent from a worker would run a window procedure off the main thread;
// with the checks on the program ends at once, naming the call.
TEST(MainThreadChecksDeathTest, AWorkerThatSendsAMessageEndsTheProgram) {
  // In this style the child process starts the test program anew instead of going on from a bare
  // fork, which matters once threads exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ASSERT_TRUE(WinInitialize(0));
  // The worker runs in the child process only, so the parent survives to make the call below. The
  // text is matched against what the child writes to standard error.
  EXPECT_DEATH(std::thread([] { WinSendMsg(nullptr, WM_NULL, 0, 0); }).join(),
               "WinSendMsg called on a thread other than the main thread");
  WinSendMsg(nullptr, WM_NULL, 0, 0);  // the main thread may
}

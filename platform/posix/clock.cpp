// The layer's clocks: the system's, plus what tests have moved them on by.
#include "platform/clock.h"

#include <atomic>
#include <cstdint>

#include "platform/clock_testing.h"

namespace {

// Read by any thread; the tests change it while the program's threads run.
std::atomic<std::int64_t> advancedNs{0};

}  // namespace

std::chrono::steady_clock::time_point DosQueryMonotonicTime() {
  return std::chrono::steady_clock::now() + std::chrono::nanoseconds(advancedNs.load());
}

struct timespec DosQueryWallTime() {
  struct timespec now = {};
  clock_gettime(CLOCK_REALTIME, &now);
  std::int64_t ns = static_cast<std::int64_t>(now.tv_nsec) + advancedNs.load();
  now.tv_sec += static_cast<time_t>(ns / 1'000'000'000);
  now.tv_nsec = static_cast<long>(ns % 1'000'000'000);
  return now;
}

void PlatformAdvanceClock(std::chrono::milliseconds step) {
  advancedNs += std::chrono::duration_cast<std::chrono::nanoseconds>(step).count();
}

void PlatformResetClock() {
  advancedNs = 0;
}

// The clocks the program reads time from: the system's, moved on by tests
// (platform/clock_testing.h) so that what depends on time having passed is
// tested without waiting for it.
#pragma once

#include <time.h>

#include <chrono>

// Monotonic time, for how long something has taken.
std::chrono::steady_clock::time_point DosQueryMonotonicTime();

// The wall clock, for comparing with the times the file system records.
struct timespec DosQueryWallTime();

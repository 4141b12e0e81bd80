// The read benchmark's parts for compressed files: the floor of a compressed
// file (its format's own tool piped into wc -l) and the time of a jump to a line
// whose block must be read again.
#pragma once

#include <cstdint>

struct Document;

// Seconds that `TOOL -dc FILE | wc -l` takes for path's format, with the count in
// *lineFeeds; negative for a file that is not compressed or a tool that fails.
double BenchDecodeFloorSeconds(const char* path, std::uint64_t* lineFeeds);

// The processor seconds this process and its waited-for children have used: on
// a loaded machine the wall clock measures the scheduler as much as the work.
double BenchCpuSeconds();

// The mean seconds that showing a line takes at `count` places spread over the
// document, once it is read (most of its blocks discarded under the budget).
double BenchJumpSeconds(Document& document, int count);

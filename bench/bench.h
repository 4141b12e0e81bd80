// Shared pieces of the benchmarks: the clock, the floor loop, the report line, and
// the entry of each benchmark that bench/main.cpp dispatches to.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "platform/window.h"

struct FileBuffer;

// Seconds on a steady clock, from an arbitrary start.
inline double BenchSeconds() {
  using Clock = std::chrono::steady_clock;
  return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

// The floor every benchmark's figures are measured against: the fastest plain
// read-and-count loop found on this machine, large reads into one page-aligned
// buffer and the line feeds counted with the widest vectors there are. Returns
// the seconds taken, or a negative value when the file cannot be read;
// *lineFeeds receives the count. Out of line and compiled for speed
// (bench/CMakeLists.txt), so that every benchmark has the same floor.
double BenchFloorSeconds(const char* path, std::uint64_t* lineFeeds);

// One figure a line: "<name> <value>".
inline void BenchReport(const char* name, double value) {
  std::printf("%s %.6f\n", name, value);
}

// Starts the offscreen desktop and opens a frame window; message boxes are
// answered OK and written to standard error. Null when no window can be made.
HWND BenchStartDesktop(HWND* client);

// Builds the file buffer of path through the reader thread's own pipeline.
bool BenchBuildBuffer(FileBuffer& buffer, const char* path);

// Each benchmark takes the arguments after its name and returns the exit code.
int BenchSearch(int argc, char** argv);
int BenchLines(int argc, char** argv);
int BenchRead(int argc, char** argv);
int BenchReopen(int argc, char** argv);
int BenchPaint(int argc, char** argv);
int BenchList(int argc, char** argv);
int BenchStartup(int argc, char** argv);
int BenchPrint(int argc, char** argv);
int BenchFollow(int argc, char** argv);

// Whether 24-bit pixels in 32-bit words (blue, green, red, pad) show text: dark
// marks on a light ground that covers most of them. A window that is mapped but
// not painted yet reads as black, since the server draws no background for it:
// that is no text.
inline bool PixelsShowText(const std::uint8_t* data, int length) {
  int pixels = length / 4;
  int dark = 0;
  int light = 0;
  for (int i = 0; i + 3 < length; i += 4) {
    int sum = data[i] + data[i + 1] + data[i + 2];
    dark += sum < 240;
    light += sum > 600;
  }
  return dark > 0 && light * 2 >= pixels;
}

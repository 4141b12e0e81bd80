// The whole program started for a benchmark on the offscreen desktop: its main
// window with a client of a given size, a profile and a cache of its own in a
// temporary folder (the user's settings and kept indexes are neither read nor
// changed), and message boxes written to standard error.
#pragma once

#include <string>

class BenchProgram {
 public:
  BenchProgram(int clientWidth, int clientHeight);
  ~BenchProgram();
  BenchProgram(const BenchProgram&) = delete;
  BenchProgram& operator=(const BenchProgram&) = delete;

  // false when the folder or the main window could not be made.
  bool Ready() const { return ready_; }
  // The temporary folder; the cache is its subfolder "cache".
  const std::string& Folder() const { return folder_; }

 private:
  std::string folder_;
  bool ready_ = false;
};

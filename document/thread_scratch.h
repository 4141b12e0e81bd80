// Scratch room of one thread, made on the thread's first use of it. Large
// thread_local arrays would instead be set up, and zeroed, for every thread of
// the process, the desktop's own threads included.
#pragma once

#include <memory>

// One T per thread; each use site names its own T, so that no two share it.
template <typename T>
T& ThreadScratch() {
  static thread_local std::unique_ptr<T> room;
  if (!room) room.reset(new T);
  return *room;
}

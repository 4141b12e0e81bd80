// The state that the main thread and the print thread share about the one print
// job that may run.
#pragma once

#include <atomic>

#include "platform/threads.h"

// Id of the running print thread; 0 while no job exists.
extern std::atomic<TID> printThreadId;
// 1 from the start of a job until the print thread has cleaned up.
extern std::atomic<int> printActive;
// Set by the main thread to ask the job to end.
extern std::atomic<int> printCancel;
// Set while the job is suspended; the print thread waits for it to clear.
extern RamSemaphore printPause;

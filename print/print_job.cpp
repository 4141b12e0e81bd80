// Shared print-job state; the print thread that drives it lives beside it.
#include "print/print_job.h"

std::atomic<TID> printThreadId{0};
std::atomic<int> printActive{0};
std::atomic<int> printCancel{0};
RamSemaphore printPause;

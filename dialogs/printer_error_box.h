// The "Printer error" box of a print job, asked on the main thread.
#pragma once

#include "platform/window.h"

struct PrintJob;

// UM_PRINTERERROR: tells that the port failed as the job ended, or asks Retry or
// Cancel and hands the answer to the waiting print thread.
void OnPrinterError(PrintJob& job, HWND owner);

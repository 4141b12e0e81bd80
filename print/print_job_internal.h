// The one job's variables, written by StartPrintJob before the print thread is
// created and only read by the thread afterwards (except where said).
#pragma once

#include <atomic>
#include <string>

#include "platform/files.h"
#include "platform/positions.h"
#include "platform/window.h"
#include "settings/options.h"

struct PrintJob {
  std::string fileName;    // the document's name as the program holds it
  std::string hostName;    // the same in the host's form, for the page header
  USHORT mode = 0;         // displayMode, with JOB_LINE_NUMBERS
  PrinterOptions settings{};
  int tabInterval = 8;
  FileOffset start{0};
  FileOffset end{0};       // 0: to the end of the file
  Line firstLine{0};
  HWND client = nullptr;   // receives the thread's messages
  HFILE file = 0;
  std::atomic<HFILE> printer{0};  // read by CancelPrintJob on the main thread
  std::string portTarget;  // what the port was opened on, to see it changed
};

extern PrintJob printJob;
// 1 while the thread waits for the answer to a UM_PRINTERERROR it posted.
extern std::atomic<int> printErrorPending;
// 1 when the port failed as the job ended (its command failed, or the end of a
// cancelled job could not be sent): the bytes are gone, so the user is only told.
extern std::atomic<int> printEndFailed;
// The reason of the failure that UM_PRINTERERROR reports, written by the print
// thread before it posts the message.
extern std::string printFailure;

void PrintThread(void* argument);

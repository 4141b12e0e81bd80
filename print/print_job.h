// Print jobs: the file or the selection printed on LPT1..LPT3 by the print
// thread, at most one job at a time, and the state that the main thread and the
// print thread share about it.
#pragma once

#include <atomic>
#include <string>

#include "platform/files.h"
#include "platform/positions.h"
#include "platform/threads.h"
#include "platform/window.h"
#include "settings/options.h"

struct FileBuffer;
struct TextView;

// One window's print job. The owner keeps it for as long as a job may run; the
// print thread gets a pointer to it. The job's description is written by
// StartPrintJob before the thread is created and only read by the thread
// afterwards (except where said); the flags are shared by both threads.
struct PrintJob {
  std::string fileName;  // the document's name as the program holds it
  std::string hostName;  // the same in the host's form, for the page header
  USHORT mode = 0;       // displayMode, with JOB_LINE_NUMBERS
  PrinterOptions settings{};
  int tabInterval = 8;
  FileOffset start{0};
  FileOffset end{0};  // 0: to the end of the file
  Line firstLine{0};
  HWND client = nullptr;  // receives the thread's messages
  HFILE file = 0;
  std::atomic<HFILE> printer{0};  // read by CancelPrintJob on the main thread
  std::string portTarget;         // what the port was opened on, to see it changed

  // Id of the running print thread; 0 while no job exists.
  std::atomic<TID> printThreadId{0};
  // 1 from the start of a job until the print thread has cleaned up.
  std::atomic<int> printActive{0};
  // Set by the main thread to ask the job to end; only goes from 0 to 1 in a job.
  std::atomic<int> printCancel{0};
  // Set while the job is suspended; the print thread waits for it to clear.
  RamSemaphore printPause;
  // 1 while the Suspend button has suspended the job (the button reads "Resume").
  std::atomic<int> printPaused{0};
  // 1 while a write to the printer has not yet succeeded; 0 after the user's Cancel.
  std::atomic<int> printRetry{0};
  // Set by the print thread while it waits for the answer to "Printer error".
  RamSemaphore printErrorEvent;
  // 1 while the thread waits for the answer to a UM_PRINTERERROR it posted.
  std::atomic<int> printErrorPending{0};
  // 1 when the port failed as the job ended (its command failed, or the end of a
  // cancelled job could not be sent): the bytes are gone, so the user is only told.
  std::atomic<int> printEndFailed{0};
  // The reason of the failure that UM_PRINTERERROR reports, written by the print
  // thread before it posts the message.
  std::string printFailure;
  // Set when the user answered a "Printer error" with Cancel: a port that failed
  // like that is not reported again for the end of the page it could not take.
  std::atomic<bool> errorAnswered{false};
  // The Printing window of the running job.
  HWND printStatusWindow = nullptr;
};

// File > Print: the whole file of document.
void PrintFile(PrintJob& job, const FileBuffer& document, HWND owner);
// Edit > Print: the bytes of view's selection (the whole file under Select All):
// in text display from the start column of the first line to the end column of
// the last, in hex display the selected rows.
void PrintSelection(PrintJob& job, FileBuffer& document, const TextView& view, HWND owner);
// Checks, opens the file and the port, shows the Printing window and starts the
// thread; every failure is reported to the user here. end 0 means the end of
// the file; firstLine is the file line (from 0) the first line printed belongs
// to, which the line numbers count from. A name that is
// document's is opened again by the host path the document was opened by.
void StartPrintJob(PrintJob& job, const FileBuffer& document, HWND owner, const char* name,
                   FileOffset start, FileOffset end, Line firstLine);
// Asks the running job to end: cancels, wakes a suspended job or one that waits
// for the user, and ends a write that waits on the port. Any thread.
void CancelPrintJob(PrintJob& job);
// Cancels a running job and waits until its thread has let go of job, so that
// job may end.
void EndPrintJob(PrintJob& job);
// Suspends the running job, or resumes the suspended one; returns whether it is
// suspended now. Once it returns suspended, the port takes no byte more until
// the job resumes, and the thread stops before its next piece.
bool ToggleSuspendPrintJob(PrintJob& job);

// What a UM_PRINTERERROR has to tell the user: nothing (the job was cancelled
// before the question was asked), that the port failed as the job ended, or
// Retry or Cancel, which the job awaits; the failure reason then says why.
enum class PrinterError { NONE, ENDED, ASK };
PrinterError TakePrinterError(PrintJob& job);
// Hands the answer to ASK to the waiting print thread.
void AnswerPrinterError(PrintJob& job, bool retry);

// The Printing window of a job that starts; the shell installs it.
struct PrintHooks {
  // Shows the window of job, owned by owner, in the lower right corner of its
  // area and returns it (null when none could be made).
  HWND (*showStatusWindow)(PrintJob& job, HWND owner) = nullptr;
};
extern PrintHooks printHooks;

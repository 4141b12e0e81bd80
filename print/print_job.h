// Print jobs: the file or the selection printed on LPT1..LPT3 by the print
// thread, at most one job at a time, and the state that the main thread and the
// print thread share about it.
#pragma once

#include <atomic>

#include "platform/positions.h"
#include "platform/threads.h"
#include "platform/window.h"

// Id of the running print thread; 0 while no job exists.
extern std::atomic<TID> printThreadId;
// 1 from the start of a job until the print thread has cleaned up.
extern std::atomic<int> printActive;
// Set by the main thread to ask the job to end; only goes from 0 to 1 in a job.
extern std::atomic<int> printCancel;
// Set while the job is suspended; the print thread waits for it to clear.
extern RamSemaphore printPause;
// 1 while the Suspend button has suspended the job (the button reads "Resume").
extern std::atomic<int> printPaused;
// 1 while a write to the printer has not yet succeeded; 0 after the user's Cancel.
extern std::atomic<int> printRetry;
// Set by the print thread while it waits for the answer to "Printer error".
extern RamSemaphore printErrorEvent;
// The Printing window of the running job.
extern HWND printStatusWindow;

// File > Print: the whole file.
void PrintFile(HWND owner, const char* name);
// Edit > Print: the bytes of the current selection (the whole file under Select
// All): in text display from the start column of the first line to the end column
// of the last, in hex display the selected rows.
void PrintSelection(HWND owner, const char* name);
// Checks, opens the file and the port, shows the Printing window and starts the
// thread; every failure is reported to the user here. end 0 means the end of
// the file; firstLine is the index of the first line printed.
void StartPrintJob(HWND owner, const char* name, FileOffset start, FileOffset end,
                   Line firstLine);
// Asks the running job to end: cancels, wakes a suspended job or one that waits
// for the user, and ends a write that waits on the port. Any thread.
void CancelPrintJob();
// Suspends the running job, or resumes the suspended one; returns whether it is
// suspended now. Once it returns suspended, the port takes no byte more until
// the job resumes, and the thread stops before its next piece.
bool ToggleSuspendPrintJob();

// What a UM_PRINTERERROR has to tell the user: nothing (the job was cancelled
// before the question was asked), that the port failed as the job ended, or
// Retry or Cancel, which the job awaits; the failure reason then says why.
enum class PrinterError { NONE, ENDED, ASK };
PrinterError TakePrinterError();
// Hands the answer to ASK to the waiting print thread.
void AnswerPrinterError(bool retry);

// The Printing window of a job that starts; the shell installs it.
struct PrintHooks {
  // Shows the window owned by owner in the lower right corner of its area and
  // returns it (null when none could be made).
  HWND (*showStatusWindow)(HWND owner) = nullptr;
};
extern PrintHooks printHooks;

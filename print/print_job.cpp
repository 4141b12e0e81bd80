// StartPrintJob and the commands that start a job; the shared state of the job.
#include "print/print_job.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "settings/options.h"
#include "settings/message_box.h"
#include "document/file_buffer.h"
#include "document/formatting.h"
#include "platform/directories.h"
#include "platform/failure_reason.h"
#include "platform/printer_ports.h"
#include "platform/resources.h"
#include "print/print_job_internal.h"
#include "print/print_layout.h"
#include "resources/ids.h"
#include "view/selection_state.h"

std::atomic<TID> printThreadId{0};
std::atomic<int> printActive{0};
std::atomic<int> printCancel{0};
RamSemaphore printPause;
std::atomic<int> printPaused{0};
std::atomic<int> printRetry{0};
RamSemaphore printErrorEvent;
HWND printStatusWindow = nullptr;
PrintHooks printHooks;

PrintJob printJob;
std::atomic<int> printErrorPending{0};
std::atomic<int> printEndFailed{0};
std::string printFailure;

namespace {


constexpr ULONG FILE_OPEN_ACTION = OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW;
constexpr ULONG FILE_OPEN_MODE =
    OPEN_FLAGS_FAIL_ON_ERROR | OPEN_SHARE_DENYNONE | OPEN_ACCESS_READONLY;
constexpr ULONG PORT_OPEN_ACTION = OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_CREATE_IF_NEW;
constexpr ULONG PORT_OPEN_MODE = OPEN_SHARE_DENYWRITE | OPEN_ACCESS_WRITEONLY;

// The host form of the name: the open document's exact host path.
std::string HostName(const char* name) {
  if (fileBuffer.documentName[0] && std::strcmp(name, fileBuffer.documentName) == 0)
    return fileBuffer.hostPath;
  static char host[CCHMAXPATH];
  return HostPathFromDisplay(name, host, sizeof host) ? host : name;
}

void ShowStatusWindow(HWND owner) {
  printStatusWindow = printHooks.showStatusWindow ? printHooks.showStatusWindow(owner) : nullptr;
}

// The file offset of a display column of a line. The columns count the display
// text, whose line-number field is not in the file; a column past the text is
// its end.
FileOffset ColumnOffset(Line line, USHORT column) {
  char text[LINE_TEXT_BUFFER_SIZE];
  int length = GetLineText(line, text);
  int field = displayOptions.lineNumbers ? LINE_NUMBER_WIDTH : 0;
  int at = std::clamp<int>(column, field, std::max(length, field)) - field;
  return LineOffset(line) + static_cast<std::uint64_t>(at);
}

}  // namespace

void PrintFile(HWND owner, const char* name) {
  StartPrintJob(owner, name, FileOffset{0}, FileOffset{0}, Line{0});
}

void PrintSelection(HWND owner, const char* name) {
  if (selection.selectAll) {
    PrintFile(owner, name);
    return;
  }
  const SelectionRange& r = selection.range;
  FileOffset start{0};
  FileOffset end{0};
  Line first{0};
  if (displayOptions.displayMode & DISPLAY_HEX) {
    // The rows the band covers; the last one only when the band reaches into it.
    HexRow last = HexRowOf(r.endLine);
    if (r.endColumn > 0 || r.endLine == r.startLine) ++last;
    start = OffsetOfRow(HexRowOf(r.startLine));
    end = std::min(OffsetOfRow(last), fileBuffer.fileSize.load());
  } else {
    first = LineOf(r.startLine);
    start = ColumnOffset(first, r.startColumn);
    end = ColumnOffset(LineOf(r.endLine), r.endColumn);
  }
  if (end < start) end = start;
  // Nothing selected at the very start of the file: an end of 0 would print it whole.
  if (end == FileOffset{0}) return;
  StartPrintJob(owner, name, start, end, first);
}

void StartPrintJob(HWND owner, const char* name, FileOffset start, FileOffset end,
                   Line firstLine) {
  if (printActive) {
    ShowMessageBox(owner, IDS_PRINTALREADYACTIVE, nullptr, MB_OK | MB_ICONASTERISK);
    return;
  }
  PrintJob& job = printJob;
  job.fileName = name;
  job.hostName = HostName(name);
  job.mode = displayOptions.displayMode;
  if (displayOptions.lineNumbers) job.mode |= JOB_LINE_NUMBERS;
  job.settings = printerOptions;
  job.tabInterval = displayOptions.tabInterval;
  job.client = owner;

  ULONG action;
  HFILE file = 0;
  // The document shown is printed through the handle it was read by: its name may
  // lead to another file by now.
  bool shown = fileBuffer.documentName[0] && std::strcmp(name, fileBuffer.documentName) == 0;
  if (shown ? !DosDupHandle(fileBuffer.fileHandle, &file)
            : !DosOpen(job.hostName.c_str(), &file, &action, 0, 0, FILE_OPEN_ACTION, FILE_OPEN_MODE)) {
    ShowFailureBox(owner, IDS_CANNOTOPEN, job.hostName.c_str(), MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  USHORT port = job.settings.printerPort >= 1 && job.settings.printerPort <= 3
                    ? static_cast<USHORT>(job.settings.printerPort)
                    : 1;
  job.settings.printerPort = static_cast<SHORT>(port);
  char device[] = "LPT0";
  device[3] = static_cast<char>('0' + port);
  char target[CCHMAXPATH] = "";
  DosQueryPortTarget(port, target, sizeof target);
  HFILE printer = 0;
  if (!DosOpen(device, &printer, &action, 0, 0, PORT_OPEN_ACTION, PORT_OPEN_MODE)) {
    ShowFailureBox(owner, IDS_CANNOTOPEN, device, MB_OK | MB_ICONEXCLAMATION);
    DosClose(file);
    return;
  }
  job.file = file;
  job.printer = printer;
  job.portTarget = target;

  ShowStatusWindow(owner);
  printCancel = 0;
  printPaused = 0;
  printErrorPending = 0;
  DosSemClear(&printPause);
  job.start = start;
  job.end = end;
  job.firstLine = firstLine;
  printActive = 1;
  TID tid = DosCreateThread(PrintThread, nullptr);
  if (!tid) {
    printActive = 0;
    if (printStatusWindow) WinDestroyWindow(printStatusWindow);
    printStatusWindow = nullptr;
    DosClose(job.printer.exchange(0));
    DosClose(job.file);
    job.file = 0;
    ShowMessageBox(owner, IDS_NOPRINTMEMORY, nullptr, MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  // The thread clears the id when it ends; it may end before this line.
  CriticalSection guard;
  if (printActive) printThreadId = tid;
}

void CancelPrintJob() {
  printCancel = 1;
  DosSemClear(&printPause);
  DosSemClear(&printErrorEvent);
  CriticalSection guard;
  if (printActive) DosCancelPortWrites(printJob.printer.load());
}

bool ToggleSuspendPrintJob() {
  // Under the lock that a retargeted port is opened in, so that it is held too.
  CriticalSection guard;
  bool suspend = !printPaused;
  if (suspend) {
    DosSemSet(&printPause);
    printPaused = 1;
  } else {
    printPaused = 0;
    DosSemClear(&printPause);
  }
  if (printActive) DosHoldPortWrites(printJob.printer.load(), suspend ? TRUE : FALSE);
  return suspend;
}

PrinterError TakePrinterError() {
  {
    CriticalSection guard;
    SetFailureReasonText(printFailure.c_str());
  }
  if (printEndFailed.exchange(0)) return PrinterError::ENDED;
  return printErrorPending ? PrinterError::ASK : PrinterError::NONE;
}

void AnswerPrinterError(bool retry) {
  if (!retry) {
    printRetry = 0;
    CancelPrintJob();
  }
  DosSemClear(&printErrorEvent);
}

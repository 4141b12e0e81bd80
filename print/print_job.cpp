// StartPrintJob and the commands that start a job; the shared state of the job.
#include "print/print_job.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "document/file_buffer.h"
#include "document/file_lines.h"
#include "document/formatting.h"
#include "platform/directories.h"
#include "platform/failure_reason.h"
#include "platform/printer_ports.h"
#include "platform/resources.h"
#include "print/print_job_internal.h"
#include "print/print_layout.h"
#include "resources/ids.h"
#include "settings/message_box.h"
#include "settings/options.h"
#include "view/text_view.h"

PrintHooks printHooks;

namespace {

constexpr ULONG FILE_OPEN_ACTION = OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW;
constexpr ULONG FILE_OPEN_MODE =
    OPEN_FLAGS_FAIL_ON_ERROR | OPEN_SHARE_DENYNONE | OPEN_ACCESS_READONLY;
constexpr ULONG PORT_OPEN_ACTION = OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_CREATE_IF_NEW;
constexpr ULONG PORT_OPEN_MODE = OPEN_SHARE_DENYWRITE | OPEN_ACCESS_WRITEONLY;

// The host form of the name: the open document's exact host path.
std::string HostName(const FileBuffer& document, const char* name) {
  if (document.documentName[0] && std::strcmp(name, document.documentName) == 0)
    return document.hostPath;
  static char host[CCHMAXPATH];
  return HostPathFromDisplay(name, host, sizeof host) ? host : name;
}

void ShowStatusWindow(PrintJob& job, HWND owner) {
  job.printStatusWindow =
      printHooks.showStatusWindow ? printHooks.showStatusWindow(job, owner) : nullptr;
}

// The file offset of a display column of a line. The columns count the display
// text, whose line-number field is not in the file; a column past the text is
// its end.
FileOffset ColumnOffset(FileBuffer& document, Line line, Column column) {
  char text[LINE_TEXT_BUFFER_SIZE];
  int length = GetLineText(document, line, text);
  int field = displayOptions.lineNumbers ? LINE_NUMBER_WIDTH : 0;
  int at = std::clamp<int>(column.value(), field, std::max(length, field)) - field;
  return LineOffset(document, line) + static_cast<std::uint64_t>(at);
}

}  // namespace

void PrintFile(PrintJob& job, const FileBuffer& document, HWND owner) {
  StartPrintJob(job, document, owner, document.documentName, FileOffset{0}, FileOffset{0}, Line{0});
}

void PrintSelection(PrintJob& job, FileBuffer& document, const TextView& view, HWND owner) {
  if (view.selection.selectAll) {
    PrintFile(job, document, owner);
    return;
  }
  const SelectionRange& r = view.selection.range;
  FileOffset start{0};
  FileOffset end{0};
  Line first{0};
  if (displayOptions.displayMode & DISPLAY_HEX) {
    // The rows the band covers; the last one only when the band reaches into it.
    HexRow last = HexRowOf(r.endLine);
    if (r.endColumn > Column{0} || r.endLine == r.startLine) ++last;
    start = OffsetOfRow(HexRowOf(r.startLine));
    end = std::min(OffsetOfRow(last), document.fileSize.load());
  } else {
    Line piece = LineOf(r.startLine);
    start = ColumnOffset(document, piece, r.startColumn);
    end = ColumnOffset(document, LineOf(r.endLine), r.endColumn);
    // The job numbers the file's lines, as the view does.
    first = FileLineOf(document, piece).fileLine;
  }
  if (end < start) end = start;
  // Nothing selected at the very start of the file: an end of 0 would print it whole.
  if (end == FileOffset{0}) return;
  StartPrintJob(job, document, owner, document.documentName, start, end, first);
}

void StartPrintJob(PrintJob& job, const FileBuffer& document, HWND owner, const char* name,
                   FileOffset start, FileOffset end, Line firstLine) {
  if (job.printActive) {
    ShowMessageBox(owner, IDS_PRINTALREADYACTIVE, nullptr, MB_OK | MB_ICONASTERISK);
    return;
  }
  job.fileName = name;
  job.hostName = HostName(document, name);
  job.mode = displayOptions.displayMode;
  if (displayOptions.lineNumbers) job.mode |= JOB_LINE_NUMBERS;
  job.settings = printerOptions;
  job.tabInterval = displayOptions.tabInterval;
  job.client = owner;

  ULONG action;
  HFILE file = 0;
  // The document shown is printed through the handle it was read by: its name may
  // lead to another file by now.
  bool shown = document.documentName[0] && std::strcmp(name, document.documentName) == 0;
  if (shown ? !DosDupHandle(document.fileHandle, &file)
            : !DosOpen(job.hostName.c_str(), &file, &action, 0, 0, FILE_OPEN_ACTION,
                       FILE_OPEN_MODE)) {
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

  ShowStatusWindow(job, owner);
  job.printCancel = 0;
  job.printPaused = 0;
  job.printErrorPending = 0;
  job.printEndFailed = 0;  // a failure of the job before, told or not, is not this one's
  DosSemClear(&job.printPause);
  job.start = start;
  job.end = end;
  job.firstLine = firstLine;
  job.printActive = 1;
  TID tid = DosCreateThread(PrintThread, &job);
  if (!tid) {
    job.printActive = 0;
    if (job.printStatusWindow) WinDestroyWindow(job.printStatusWindow);
    job.printStatusWindow = nullptr;
    DosClose(job.printer.exchange(0));
    DosClose(job.file);
    job.file = 0;
    ShowMessageBox(owner, IDS_NOPRINTMEMORY, nullptr, MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  // The thread clears the id when it ends; it may end before this line.
  CriticalSection guard;
  if (job.printActive) job.printThreadId = tid;
}

void CancelPrintJob(PrintJob& job) {
  job.printCancel = 1;
  DosSemClear(&job.printPause);
  DosSemClear(&job.printErrorEvent);
  CriticalSection guard;
  if (job.printActive) DosCancelPortWrites(job.printer.load());
}

bool ToggleSuspendPrintJob(PrintJob& job) {
  // Under the lock that a retargeted port is opened in, so that it is held too.
  CriticalSection guard;
  bool suspend = !job.printPaused;
  if (suspend) {
    DosSemSet(&job.printPause);
    job.printPaused = 1;
  } else {
    job.printPaused = 0;
    DosSemClear(&job.printPause);
  }
  if (job.printActive) DosHoldPortWrites(job.printer.load(), suspend ? TRUE : FALSE);
  return suspend;
}

PrinterError TakePrinterError(PrintJob& job) {
  {
    CriticalSection guard;
    SetFailureReasonText(job.printFailure.c_str());
  }
  if (job.printEndFailed.exchange(0)) return PrinterError::ENDED;
  return job.printErrorPending ? PrinterError::ASK : PrinterError::NONE;
}

void AnswerPrinterError(PrintJob& job, bool retry) {
  if (!retry) {
    job.printRetry = 0;
    CancelPrintJob(job);
  }
  DosSemClear(&job.printErrorEvent);
}

void EndPrintJob(PrintJob& job) {
  if (!job.printActive) return;
  CancelPrintJob(job);
  while (job.printActive) DosSleep(1);
}

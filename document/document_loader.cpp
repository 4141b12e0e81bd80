// OpenDocument, the ReaderThread, StopReader and CloseDocument: a file is opened,
// the user sees its first screen as soon as the first block is in, and the rest
// is read in the background, one chunk at a time.
#include "document/document_loader.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "document/block_reader.h"
#include "document/file_buffer.h"
#include "document/messages.h"
#include "platform/clock.h"
#include "platform/directories.h"
#include "platform/failure_reason.h"
#include "platform/files.h"
#include "resources/ids.h"
#include "settings/message_box.h"

std::atomic<TID> readerThreadId{0};
RamSemaphore ReaderStopRequest;
RamSemaphore ReaderActive;
HWND readingWindow = nullptr;
DocumentHooks documentHooks;

namespace {

HWND documentFrame = nullptr;
HWND documentClient = nullptr;
// The Reading window of the read in progress, for the reader's end message.
std::atomic<HWND> readerStatusWindow{nullptr};
// The last reader, joined by StopReader so that no thread outlives its document.
TID lastReader = 0;

using Clock = std::chrono::steady_clock;
// The view and the Reading window follow the reading this often at most: more
// would redraw faster than a screen shows it.
constexpr auto PROGRESS_INTERVAL = std::chrono::milliseconds(40);
// Reading that ends sooner than this needs no figure in the Reading window.
constexpr auto PROGRESS_SHOWN_AFTER = std::chrono::seconds(1);
// Set while a UM_READPROGRESS waits in the queue, so that at most one does.
std::atomic<bool> progressPosted{false};
Clock::time_point readStart;

void PostProgressWhenDue(HWND client, Clock::time_point* last) {
  Clock::time_point now = DosQueryMonotonicTime();
  if (now - *last < PROGRESS_INTERVAL || progressPosted.exchange(true)) return;
  *last = now;
  WinPostMsg(client, UM_READPROGRESS, 0, 0);
}

// A first picture that does not come (a window never painted) holds reading back
// no longer than this; a stop is heard at once.
constexpr LONG FIRST_PICTURE_WAIT_MS = 200;
constexpr LONG FIRST_PICTURE_STEP_MS = 10;

void AwaitFirstPicture() {
  for (LONG waited = 0; waited < FIRST_PICTURE_WAIT_MS && !ReaderStopRequest.IsSet();
       waited += FIRST_PICTURE_STEP_MS)
    if (WinWaitFirstPicture(FIRST_PICTURE_STEP_MS)) return;
}

constexpr ULONG OPEN_ACTION = OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW;
constexpr ULONG OPEN_MODE = OPEN_FLAGS_FAIL_ON_ERROR | OPEN_SHARE_DENYNONE | OPEN_ACCESS_READONLY;

BOOL OpenForReading(const char* hostPath, HFILE* file) {
  ULONG action;
  return DosOpen(hostPath, file, &action, 0, 0, OPEN_ACTION, OPEN_MODE);
}

// A size of 0 is what some files report whatever they hold (those of /proc):
// only a file that gives no byte is empty.
bool FileIsEmpty(HFILE file) {
  BYTE first;
  ULONG got = 0;
  return DosReadAt(file, FileOffset{0}, &first, 1, &got) && got == 0;
}

// Reads through the handle the main thread opened (positioned reads only, so
// the two never disturb each other): opening the file again by its name could
// open another file if the name has been changed or replaced in between.
// The opener has built the first block; the reader goes on after it.
void ReaderThread(void* argument) {
  HAB readerHab = WinInitialize(0);
  // The first screen is being drawn while the reader starts: the reader and its
  // helpers give way to the main thread, and the helpers start only once the
  // program's first picture is out.
  DosSetBackgroundPriority();
  AwaitFirstPicture();
  HWND client = documentClient;
  std::size_t built = fileBuffer.availableBlocks;
  LineCount lines = fileBuffer.linesAvailable;
  HFILE file = static_cast<HFILE>(reinterpret_cast<std::uintptr_t>(argument));
  {
    // Every full chunk is cut back to its last complete line, so a file may need
    // more blocks than planned: reading goes on to the end of the file.
    BlockReader blockReader(file, -1, NextBlockOffset(built));
    Clock::time_point lastProgress = DosQueryMonotonicTime();
    for (;;) {
      if (ReaderStopRequest.IsSet()) break;
      BuildResult result = blockReader.ReadNextBlock(&built, &lines);
      if (result == BuildResult::NOMEMORY) {
        ReportReadFailure(UM_READNOMEMORY);
        break;
      }
      if (result == BuildResult::READERROR) {
        ReportReadFailure(UM_READERROR);
        break;
      }
      if (result == BuildResult::END || result == BuildResult::LAST) break;
      PostProgressWhenDue(client, &lastProgress);
    }
  }
  // ReaderActive clears together with the counters: a StopReader that saw it set
  // has set its request before this point, and the last step below releases it.
  {
    CriticalSection guard;
    FinishFileBuffer(built, lines);
    readerThreadId = 0;
    DosSemClear(&ReaderActive);
  }
  WinPostMsg(client, UM_CLOSESTATUS, MPFROMHWND(readerStatusWindow.load()), 0);
  if (built > 1) WinPostMsg(client, UM_READDONE, MPFROMLONG(lines.value()), 0);
  WinTerminate(readerHab);
  // Cleared last: the waiting main thread may free everything once it sees it.
  DosSemClear(&ReaderStopRequest);
  DosExit(EXIT_THREAD, 1);
}

// The first block, read by the opener itself: the first screen of any file waits
// for one read and split, never for a thread to start. FALSE when the file has
// no more blocks (it fits in one, or the read failed, which is reported as the
// reader would).
bool ReadFirstBlock(HFILE file) {
  std::size_t built = 0;
  LineCount lines{};
  Chunk chunk = ReadChunk(file, FileOffset{0});
  BuildResult result = AddBlock(&chunk, &built, &lines);
  if (result == BuildResult::NOMEMORY) ReportReadFailure(UM_READNOMEMORY);
  if (result == BuildResult::READERROR) ReportReadFailure(UM_READERROR);
  if (result == BuildResult::BLOCK) return true;
  CriticalSection guard;
  FinishFileBuffer(built, lines);
  return false;
}

void ShowReadingWindow(const char* name) {
  if (documentHooks.showReadingWindow)
    readingWindow = documentHooks.showReadingWindow(documentFrame, documentClient, name);
  readerStatusWindow = readingWindow;
}

}  // namespace

void SetDocumentWindows(HWND frame, HWND client) {
  documentFrame = frame;
  documentClient = client;
  fileBuffer.notifyWindow = client;
}

int OpenDocument(HWND owner, const char* name) {
  char host[CCHMAXPATH];
  if (!HostPathFromDisplay(name, host, sizeof host)) {
    char shown[DOCUMENT_NAME_SIZE];
    FormatShownPath(name, shown, sizeof shown);
    SetFailureReason(ENAMETOOLONG);
    ShowFailureBox(owner, IDS_CANNOTOPEN, shown, MB_OKCANCEL | MB_ICONEXCLAMATION);
    return 0;
  }
  return OpenDocumentAt(owner, name, host);
}

int OpenDocumentAt(HWND owner, const char* name, const char* hostPath) {
  HFILE file;
  // A name cut to fit would name another file.
  bool fits = std::strlen(name) < DOCUMENT_NAME_SIZE && std::strlen(hostPath) < CCHMAXPATH;
  if (!fits) SetFailureReason(ENAMETOOLONG);
  if (!fits || !OpenForReading(hostPath, &file)) {
    ShowFailureBox(owner, IDS_CANNOTOPEN, hostPath, MB_OKCANCEL | MB_ICONEXCLAMATION);
    return 0;
  }
  StopReader();
  CloseDocument();

  fileBuffer.fileHandle = file;
  std::strcpy(fileBuffer.documentName, name);
  std::strcpy(fileBuffer.hostPath, hostPath);

  FileOffset size{0};
  DosChgFilePtr(file, 0, FILE_END, &size);
  DosChgFilePtr(file, 0, FILE_BEGIN, nullptr);
  if (size == FileOffset{0} && FileIsEmpty(file)) {
    // This message stands alone: it names no file.
    ShowMessageBox(owner, IDS_FILEEMPTY, nullptr, MB_OK | MB_ICONASTERISK);
    FreeFileBuffer();
    return 0;
  }
  if (!ResetFileBuffer(size)) {
    ShowMessageBox(owner, IDS_NOMEMORYFOR, hostPath, MB_CANCEL | MB_ICONHAND);
    FreeFileBuffer();
    return 0;
  }

  // Only a file of more than one block has a reader, and a Reading window while
  // it works.
  readingWindow = nullptr;
  readerStatusWindow = nullptr;
  if (ReadFirstBlock(file)) {
    ShowReadingWindow(hostPath);
    readStart = DosQueryMonotonicTime();
    progressPosted = false;
    DosSemSet(&ReaderActive);
    TID tid = DosCreateThread(ReaderThread, reinterpret_cast<void*>(std::uintptr_t{file}));
    if (!tid) {
      DosSemClear(&ReaderActive);
      if (readingWindow) WinDestroyWindow(readingWindow);
      ShowMessageBox(owner, IDS_NOMEMORYFOR, hostPath, MB_CANCEL | MB_ICONHAND);
      FreeFileBuffer();
      return 0;
    }
    lastReader = tid;
    // The reader clears readerThreadId when it ends; it may end before this line.
    CriticalSection guard;
    if (ReaderActive.IsSet()) readerThreadId = tid;
  }

  if (documentHooks.documentOpened) documentHooks.documentOpened(fileBuffer.linesAvailable);
  return 1;
}

void StopReader() {
  bool running;
  {
    CriticalSection guard;
    running = ReaderActive.IsSet();
    if (running) DosSemSet(&ReaderStopRequest);
  }
  if (running) WinMsgSemWait(&ReaderStopRequest, SEM_INDEFINITE_WAIT);
  // A reader that has ended may still be on its last steps: wait for its return.
  if (lastReader) {
    DosWaitThread(lastReader, nullptr);
    lastReader = 0;
  }
}

void CloseDocument() {
  StopReader();
  FreeFileBuffer();
  if (documentHooks.documentClosed) documentHooks.documentClosed();
}

bool TakeReadProgress(char* text, std::size_t size) {
  progressPosted = false;
  std::uint64_t fileSize = fileBuffer.fileSize.load().value();
  if (!readerStatusWindow.load() || !ReaderActive.IsSet() || fileSize == 0 ||
      DosQueryMonotonicTime() - readStart < PROGRESS_SHOWN_AFTER)
    return false;
  // The figure first: a long name is cut at the window's edges.
  std::snprintf(text, size, "%d%%  %s", static_cast<int>(AvailableBytes().value() * 100 / fileSize),
                fileBuffer.hostPath);
  return true;
}

// Opening a file for viewing, the reader thread that fills the file buffer in the
// background, stopping it, and closing the document.
#pragma once

#include <atomic>

#include "platform/positions.h"
#include "platform/threads.h"
#include "platform/window.h"

extern std::atomic<TID> readerThreadId;
extern RamSemaphore ReaderStopRequest;
extern RamSemaphore ReaderActive;
extern HWND readingWindow;

// Windows the reader reports to: the client gets UM_CLOSESTATUS and UM_READDONE,
// and also the failures, which it shows.
void SetDocumentWindows(HWND frame, HWND client);

// 1 when the file was opened and reading has begun (the first block is in), 0
// otherwise, after the message that says why. name is in the program's form
// ("C:\dir\file"); a name longer than documentName can hold is refused.
int OpenDocument(HWND owner, const char* name);
// The same for a file named by its host path exactly as given (which may hold
// backslashes), shown as name.
int OpenDocumentAt(HWND owner, const char* name, const char* hostPath);
void CloseDocument();
// Returns when no reader runs any more.
void StopReader();

// UM_READPROGRESS reached the main window: lets the reader post the next one,
// and once reading has taken a second, shows in the Reading window how far it got.
void ShowReadProgress();

MRESULT READSTATDLG(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// What the document's extent and the window title become once a document has
// been opened or closed; the shell installs these.
struct DocumentHooks {
  void (*documentOpened)(LineCount linesInMemory) = nullptr;
  void (*documentClosed)() = nullptr;
};
extern DocumentHooks documentHooks;

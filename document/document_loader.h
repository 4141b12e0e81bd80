// Opening a file for viewing, the reader thread that fills the file buffer in the
// background, stopping it, and closing the document.
#pragma once

#include <cstddef>

#include "document/document.h"
#include "platform/positions.h"
#include "platform/window.h"

// Windows the reader reports to: the client gets UM_CLOSESTATUS and UM_READDONE,
// and also the failures, which it shows.
void SetDocumentWindows(Document& document, HWND frame, HWND client);

// 1 when the file was opened and reading has begun (the first block is in), 0
// otherwise, after the message that says why. name is in the program's form
// ("C:\dir\file"); a name longer than documentName can hold is refused.
int OpenDocument(Document& document, HWND owner, const char* name);
// The same for a file named by its host path exactly as given (which may hold
// backslashes), shown as name.
int OpenDocumentAt(Document& document, HWND owner, const char* name, const char* hostPath);
// The open document's file read again from its start under the same name, which
// may name another file now; a file that has become empty stays open, to be
// followed as it grows. 0 when no document is open or the file cannot be opened,
// after the message that says why.
int ReopenDocument(Document& document, HWND owner);
void CloseDocument(Document& document);
// Returns when no reader runs any more.
void StopReader(Document& document);

// Where and why a compressed file's content ended before the file did, to follow
// IDS_DECODESTOPPED; false when it did not.
inline constexpr std::size_t DECODE_STOP_TEXT_SIZE = 256;
bool FormatDecodeStop(const Document& document, char* text, std::size_t size);

// UM_READPROGRESS reached the main window: lets the reader post the next one.
// true once reading has taken a second while the Reading window is shown, with
// text holding what it then shows: how far the reading got, then the file.
bool TakeReadProgress(Document& document, char* text, std::size_t size);

// What the document's extent and the window title become once a document has
// been opened or closed, and the window of a long read; the shell installs these.
struct DocumentHooks {
  void (*documentOpened)(LineCount linesInMemory) = nullptr;
  void (*documentClosed)() = nullptr;
  // Shows the Reading window of hostPath in the lower right corner of client and
  // returns it (null when none could be made).
  HWND (*showReadingWindow)(HWND frame, HWND client, const char* hostPath) = nullptr;
};
extern DocumentHooks documentHooks;

// The main client window's procedure and the state it owns.
#pragma once

#include "dialogs/goto_dialog.h"
#include "document/document.h"
#include "platform/window.h"
#include "print/print_job.h"
#include "view/text_view.h"

// What one main window holds: the document's search, its view of the document
// and its print job. The
// client window makes it at WM_CREATE and ends it at WM_DESTROY, and hands its
// parts to the operations that work on them.
struct MainWindow {
  Document document;
  TextView mainView;
  PrintJob printJob;
  int windowActive = 0;
  COLOR windowTextColor = 0;
  COLOR windowColor = 0xFFFFFF;
  COLOR staticTextColor = 0;
  // A Go To target the reader has not reached yet, and the display it was typed in.
  GoToTarget pendingGoTo;
  bool pendingGoToHex = false;
  // Follow mode and what the file did under it (app/follow_mode.h).
  bool followMode = false;
  bool fileChanged = false;  // cut shorter or replaced while not followed
  ULONG fileNotice = 0;      // the string the title tells of the file with; 0 for none
  // Where a reload puts the view back once the reading gets there.
  bool restorePending = false;
  bool restoreEnd = false;
  ViewRow restoreTop{};
};

// The state of main client window client; null before its WM_CREATE and once
// it is destroyed.
MainWindow* MainWindowOf(HWND client);

MRESULT WNDPROC(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// The Mark-mode cursor at view's (cursorX, cursorY): created flashing, one line high.
void CreateMarkCursor(const TextView& view, HWND hwnd);

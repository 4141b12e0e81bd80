// WNDPROC: the main client window's dispatcher. Each message is handed to the
// part of the program that owns the work, or handled here when it is window
// housekeeping.
#include "app/main_window.h"

#include "app/commands.h"
#include "app/follow_mode.h"
#include "app/go_to.h"
#include "app/help_window.h"
#include "app/navigation_keys.h"
#include "app/shell.h"
#include "app/status_line.h"
#include "app/view_state.h"
#include "dialogs/printer_error_box.h"
#include "dialogs/read_status_dialog.h"
#include "dialogs/search_status_dialog.h"
#include "document/document_loader.h"
#include "document/file_buffer.h"
#include "document/messages.h"
#include "logo/logo_window.h"
#include "platform/graphics.h"
#include "print/print_job.h"
#include "resources/ids.h"
#include "settings/center_dialog.h"
#include "settings/message_box.h"
#include "view/display_metrics.h"
#include "view/paint_text.h"
#include "view/track_selection.h"

namespace {

void QuerySystemColors(MainWindow& w) {
  w.windowTextColor = WinQuerySysColor(HWND_DESKTOP, SYSCLR_WINDOWTEXT, 0);
  w.windowColor = WinQuerySysColor(HWND_DESKTOP, SYSCLR_WINDOW, 0);
  w.staticTextColor = WinQuerySysColor(HWND_DESKTOP, SYSCLR_WINDOWSTATICTEXT, 0);
}

void OnCreate(HWND hwnd) {
  auto* w = new MainWindow;
  WinSetWindowPtr(hwnd, QWL_USER, w);
  HWND frame = WinQueryWindow(hwnd, QW_PARENT);
  w->mainView.hwnd = hwnd;
  w->mainView.fileBuffer = &w->document.fileBuffer;
  w->mainView.hwndHScroll = WinWindowFromID(frame, FID_HORZSCROLL);
  w->mainView.hwndVScroll = WinWindowFromID(frame, FID_VERTSCROLL);
  hwndTitleBar = WinWindowFromID(frame, FID_TITLEBAR);
  QuerySystemColors(*w);
}

// Nothing the window owns may be in use once it is gone: the job's thread and
// the primary selection hold on to its parts.
void OnDestroy(HWND hwnd, MainWindow* w) {
  WinSetWindowPtr(hwnd, QWL_USER, nullptr);
  EndPrintJob(w->printJob);
  ForgetSelection(w->mainView, hwnd);
  StopReader(w->document);
  FreeFileBuffer(w->document.fileBuffer);
  delete w;
}

// After a resize the Mark cursor goes back to the top left corner.
void OnSize(MainWindow& w, HWND hwnd, MPARAM mp2) {
  TextView& view = w.mainView;
  ResizeTextView(view, mp2);
  if (w.followMode) {
    ShowDocumentEnd(view);
    WinInvalidateRect(hwnd, nullptr, FALSE);
  }
  if (view.selection.markMode && WinQueryFocus(HWND_DESKTOP) == hwnd) {
    view.cursorX = 0;
    view.cursorY = static_cast<SHORT>(view.cyClient - displayMetrics.lineHeight);
    WinDestroyCursor(hwnd);
    CreateMarkCursor(view, hwnd);
  }
}

// The status windows stay where they belong as the window changes size: the
// Reading and Printing windows in the client's lower right corner, instead of
// floating over the text, and the Searching window over the window's middle.
void KeepStatusWindowsInPlace(MainWindow& w, HWND hwnd) {
  if (w.document.readingWindow) PlaceStatusAtLowerRight(w.document.readingWindow, hwnd);
  if (w.printJob.printStatusWindow) PlaceStatusAtLowerRight(w.printJob.printStatusWindow, hwnd);
  if (searchingWindow && WinQueryWindow(searchingWindow, QW_OWNER) == hwnd)
    CenterDialog(searchingWindow, WinQueryWindow(hwnd, QW_PARENT));
}

void OnActivate(MainWindow& w, HWND hwnd, MPARAM mp1) {
  const TextView& view = w.mainView;
  if (SHORT1FROMMP(mp1)) {
    w.windowActive = 1;
    WinSetPointer(HWND_DESKTOP, textPointer);
    WinSetFocus(HWND_DESKTOP, hwnd);
    if (view.selection.markMode) CreateMarkCursor(view, hwnd);
  } else {
    w.windowActive = 0;
    if (view.selection.markMode) WinDestroyCursor(hwnd);
  }
}

void OnSetFocus(const TextView& view, HWND hwnd, MPARAM mp2) {
  if (!view.selection.markMode) return;
  if (SHORT1FROMMP(mp2)) {
    CURSORINFO info;
    if (WinQueryCursorInfo(HWND_DESKTOP, &info) && info.hwnd == hwnd)
      WinCreateCursor(hwnd, view.cursorX, view.cursorY, 0, 0, CURSOR_SETPOS, nullptr);
    else
      CreateMarkCursor(view, hwnd);
    WinShowCursor(hwnd, TRUE);
  } else {
    WinDestroyCursor(hwnd);
  }
}

void OnClose(HWND hwnd) {
  if (!QueryExit(hwnd)) return;
  StopReader(MainWindowOf(hwnd)->document);
  DestroyHelpWindow();
  WinPostMsg(hwnd, WM_QUIT, 0, 0);
}

void OnPaint(MainWindow& w, HWND hwnd) {
  RECTL update;
  HPS hps = WinBeginPaint(hwnd, nullptr, &update);
  LONG width = PaintText(hps, update, w.document, w.mainView,
                         ViewColors{w.windowTextColor, w.windowColor, w.staticTextColor});
  WinEndPaint(hps);
  if (width > 0) SetHorizontalExtent(&w.mainView, width);
  // Whatever moved the view painted it.
  InvalidateStatusLine(WinQueryWindow(hwnd, QW_PARENT));
}

// Failures that arrive while a read message is shown are the same failure
// told again: they are folded into the box on screen.
void ShowReadMessage(HWND hwnd, ULONG stringId) {
  static bool showing = false;
  if (showing) return;
  showing = true;
  ShowMessageBox(hwnd, stringId, nullptr, MB_OK | MB_ICONHAND);
  showing = false;
}

}  // namespace

MainWindow* MainWindowOf(HWND client) {
  return static_cast<MainWindow*>(WinQueryWindowPtr(client, QWL_USER));
}

void CreateMarkCursor(const TextView& view, HWND hwnd) {
  WinCreateCursor(hwnd, view.cursorX, view.cursorY, 0, displayMetrics.lineHeight, CURSOR_FLASH,
                  nullptr);
  WinShowCursor(hwnd, TRUE);
}

MRESULT WNDPROC(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_CREATE) {
    OnCreate(hwnd);
    return 0;
  }
  MainWindow* window = MainWindowOf(hwnd);
  if (!window) return WinDefWindowProc(hwnd, msg, mp1, mp2);
  MainWindow& w = *window;
  TextView& view = w.mainView;
  switch (msg) {
    case WM_DESTROY:
      OnDestroy(hwnd, window);
      return 0;
    case WM_SIZE:
      OnSize(w, hwnd, mp2);
      KeepStatusWindowsInPlace(w, hwnd);
      return 0;
    case WM_CALCVALIDRECTS:
      return CVR_ALIGNLEFT | CVR_ALIGNTOP;
    case WM_ACTIVATE:
      OnActivate(w, hwnd, mp1);
      return 0;
    case WM_SETFOCUS:
      OnSetFocus(view, hwnd, mp2);
      return 0;
    case WM_COMMAND:
      DoCommand(w, hwnd, SHORT1FROMMP(mp1));
      return 0;
    case WM_DROPFILE:
      OpenNamedFile(static_cast<const char*>(PVOIDFROMMP(mp1)));
      return 0;
    case WM_VSCROLL:
      FollowScrollCommand(w, SHORT2FROMMP(mp2));
      OnVerticalScroll(view, hwnd, mp2);
      return 0;
    case WM_HSCROLL:
      OnHorizontalScroll(view, hwnd, mp2);
      return 0;
    case WM_CHAR:
      if (!(SHORT1FROMMP(mp1) & KC_KEYUP) && (SHORT1FROMMP(mp1) & KC_VIRTUALKEY) &&
          SHORT2FROMMP(mp2) == VK_F1) {
        OpenHelp();
        return TRUE;
      }
      // Key releases and the Mark-mode keys belong to the selection; the other
      // navigation keys move the view, in Mark mode too. The Mark cursor moves
      // without a paint.
      if (SelectionKey(view, hwnd, mp1, mp2)) {
        if (view.selection.markMode) InvalidateStatusLine(WinQueryWindow(hwnd, QW_PARENT));
        return TRUE;
      }
      if (FollowKey(w, hwnd, mp1, mp2)) return TRUE;
      if (OnNavigationKey(view, hwnd, mp1, mp2)) return TRUE;
      if (OnCommandKey(hwnd, mp1, mp2)) return TRUE;
      // Esc takes away the marks of the last search's matches.
      if (!(SHORT1FROMMP(mp1) & KC_KEYUP) && (SHORT1FROMMP(mp1) & KC_VIRTUALKEY) &&
          SHORT2FROMMP(mp2) == VK_ESC && w.document.screenMatches.shown) {
        ShowScreenMatches(w.document, false);
        WinInvalidateRect(hwnd, nullptr, FALSE);
        return TRUE;
      }
      break;
    case WM_INITMENU:
      SetMenuState(w, SHORT1FROMMP(mp1));
      return 0;
    case WM_PAINT:
      OnPaint(w, hwnd);
      return 0;
    case WM_TIMER:
      if (SHORT1FROMMP(mp1) == AUTOSCROLL_TIMER_ID)
        TrackSelection(view, hwnd, msg, mp1, mp2);
      else
        EndLogoDisplay();  // the start-up logo's
      return 0;
    case WM_HELP:
      OpenHelp();
      return 0;
    case WM_CLOSE:
      OnClose(hwnd);
      return 0;
    case WM_SYSCOLORCHANGE:
      QuerySystemColors(w);
      if (HWND line = StatusLineOf(WinQueryWindow(hwnd, QW_PARENT)))
        WinSendMsg(line, WM_SYSCOLORCHANGE, mp1, mp2);
      return 0;
    case WM_MINMAXFRAME: {
      const SWP* swp = static_cast<const SWP*>(PVOIDFROMMP(mp1));
      if (swp && (swp->fl & SWP_MINIMIZE)) DestroyHelpWindow();
      return 0;
    }
    case WM_ERASEBACKGROUND:
      return TRUE;
    case WM_MOUSEMOVE:
      WinSetPointer(HWND_DESKTOP, textPointer);
      if (view.selection.tracking && !view.selection.markMode)
        WinSendMsg(hwnd, UM_EXTENDSELECTION, mp1, mp2);
      return TRUE;
    case WM_BUTTON1DOWN:
      // The first click on an inactive window only activates it.
      if (!w.windowActive)
        WinSendMsg(hwnd, WM_ACTIVATE, TRUE, MPFROMHWND(hwnd));
      else
        TrackSelection(view, hwnd, msg, mp1, mp2);
      return TRUE;
    case WM_BUTTON1UP:
    case UM_EXTENDSELECTION:
    case UM_CLEARSELECTION:
      TrackSelection(view, hwnd, msg, mp1, mp2);
      return TRUE;
    case UM_PRINTERERROR:
      OnPrinterError(w.printJob, hwnd);
      return 0;
    case UM_CLOSESTATUS:
      WinDestroyWindow(HWNDFROMMP(mp1));
      WinSetFocus(HWND_DESKTOP, hwnd);
      return 0;
    case UM_READPROGRESS:
      ExtendDocument(view, w.document.fileBuffer.linesAvailable);
      RestoreReloadedView(w, hwnd);
      ShowReadProgress(w.document);
      GoOnToTarget(w, hwnd, false);
      InvalidateStatusLine(WinQueryWindow(hwnd, QW_PARENT));
      return 0;
    case UM_READDONE:
      ExtendDocument(view, LineCount(LONGFROMMP(mp1)));
      GoOnToTarget(w, hwnd, true);
      InvalidateStatusLine(WinQueryWindow(hwnd, QW_PARENT));
      RestoreReloadedView(w, hwnd);
      if (w.followMode) {
        ShowDocumentEnd(view);
        WinInvalidateRect(hwnd, nullptr, FALSE);
      }
      return 0;
    case UM_FILEGREW:
      OnFileGrew(w, hwnd);
      return 0;
    case UM_FILECHANGED:
      OnFileChanged(w, hwnd, mp1, mp2);
      return 0;
    case UM_READNOMEMORY:
      ShowReadMessage(hwnd, IDS_READNOMEMORY);
      return 0;
    case UM_READERROR:
      ShowReadMessage(hwnd, IDS_READERROR);
      return 0;
    case UM_DECODESTOPPED: {
      char stop[DECODE_STOP_TEXT_SIZE];
      if (FormatDecodeStop(w.document, stop, sizeof stop))
        ShowMessageBox(hwnd, IDS_DECODESTOPPED, stop, MB_OK | MB_ICONEXCLAMATION, sizeof stop);
      return 0;
    }
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

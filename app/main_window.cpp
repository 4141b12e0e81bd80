// WNDPROC: the main client window's dispatcher. Each message is handed to the
// part of the program that owns the work, or handled here when it is window
// housekeeping.
#include "app/main_window.h"

#include "app/commands.h"
#include "app/help_window.h"
#include "app/navigation_keys.h"
#include "app/shell.h"
#include "app/view_state.h"
#include "dialogs/printer_error_box.h"
#include "dialogs/read_status_dialog.h"
#include "document/document_loader.h"
#include "document/file_buffer.h"
#include "document/messages.h"
#include "logo/logo_window.h"
#include "platform/graphics.h"
#include "print/print_job.h"
#include "resources/ids.h"
#include "settings/message_box.h"
#include "view/display_metrics.h"
#include "view/paint_text.h"
#include "view/selection_state.h"
#include "view/track_selection.h"

int windowActive = 0;
COLOR windowTextColor = 0;
COLOR windowColor = 0xFFFFFF;
COLOR staticTextColor = 0;

namespace {

void QuerySystemColors() {
  windowTextColor = WinQuerySysColor(HWND_DESKTOP, SYSCLR_WINDOWTEXT, 0);
  windowColor = WinQuerySysColor(HWND_DESKTOP, SYSCLR_WINDOW, 0);
  staticTextColor = WinQuerySysColor(HWND_DESKTOP, SYSCLR_WINDOWSTATICTEXT, 0);
}

void OnCreate(HWND hwnd) {
  HWND frame = WinQueryWindow(hwnd, QW_PARENT);
  mainView.hwndHScroll = WinWindowFromID(frame, FID_HORZSCROLL);
  mainView.hwndVScroll = WinWindowFromID(frame, FID_VERTSCROLL);
  hwndTitleBar = WinWindowFromID(frame, FID_TITLEBAR);
  QuerySystemColors();
}

// After a resize the Mark cursor goes back to the top left corner.
void OnSize(HWND hwnd, MPARAM mp2) {
  ResizeView(hwnd, mp2, &mainView);
  if (selection.markMode && WinQueryFocus(HWND_DESKTOP) == hwnd) {
    cursorX = 0;
    cursorY = static_cast<SHORT>(mainView.cyClient - displayMetrics.lineHeight);
    WinDestroyCursor(hwnd);
    CreateMarkCursor(hwnd);
  }
}

void OnActivate(HWND hwnd, MPARAM mp1) {
  if (SHORT1FROMMP(mp1)) {
    windowActive = 1;
    WinSetPointer(HWND_DESKTOP, textPointer);
    WinSetFocus(HWND_DESKTOP, hwnd);
    if (selection.markMode) CreateMarkCursor(hwnd);
  } else {
    windowActive = 0;
    if (selection.markMode) WinDestroyCursor(hwnd);
  }
}

void OnSetFocus(HWND hwnd, MPARAM mp2) {
  if (!selection.markMode) return;
  if (SHORT1FROMMP(mp2)) {
    CURSORINFO info;
    if (WinQueryCursorInfo(HWND_DESKTOP, &info) && info.hwnd == hwnd)
      WinCreateCursor(hwnd, cursorX, cursorY, 0, 0, CURSOR_SETPOS, nullptr);
    else
      CreateMarkCursor(hwnd);
    WinShowCursor(hwnd, TRUE);
  } else {
    WinDestroyCursor(hwnd);
  }
}

void OnClose(HWND hwnd) {
  if (!QueryExit(hwnd)) return;
  StopReader();
  DestroyHelpWindow();
  WinPostMsg(hwnd, WM_QUIT, 0, 0);
}

void OnPaint(HWND hwnd) {
  RECTL update;
  HPS hps = WinBeginPaint(hwnd, nullptr, &update);
  LONG width =
      PaintText(hps, update, mainView, ViewColors{windowTextColor, windowColor, staticTextColor});
  WinEndPaint(hps);
  if (width > 0) SetHorizontalExtent(&mainView, width);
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

void CreateMarkCursor(HWND hwnd) {
  WinCreateCursor(hwnd, cursorX, cursorY, 0, displayMetrics.lineHeight, CURSOR_FLASH, nullptr);
  WinShowCursor(hwnd, TRUE);
}

MRESULT WNDPROC(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_CREATE:
      OnCreate(hwnd);
      return 0;
    case WM_SIZE:
      OnSize(hwnd, mp2);
      return 0;
    case WM_CALCVALIDRECTS:
      return CVR_ALIGNLEFT | CVR_ALIGNTOP;
    case WM_ACTIVATE:
      OnActivate(hwnd, mp1);
      return 0;
    case WM_SETFOCUS:
      OnSetFocus(hwnd, mp2);
      return 0;
    case WM_COMMAND:
      DoCommand(hwnd, SHORT1FROMMP(mp1));
      return 0;
    case WM_DROPFILE:
      OpenNamedFile(static_cast<const char*>(PVOIDFROMMP(mp1)));
      return 0;
    case WM_VSCROLL:
      OnVerticalScroll(hwnd, mp2);
      return 0;
    case WM_HSCROLL:
      OnHorizontalScroll(hwnd, mp2);
      return 0;
    case WM_CHAR:
      if (!(SHORT1FROMMP(mp1) & KC_KEYUP) && (SHORT1FROMMP(mp1) & KC_VIRTUALKEY) &&
          SHORT2FROMMP(mp2) == VK_F1) {
        OpenHelp();
        return TRUE;
      }
      // Key releases and the Mark-mode keys belong to the selection; the other
      // navigation keys move the view, in Mark mode too.
      if (SelectionKey(hwnd, mp1, mp2)) return TRUE;
      if (OnNavigationKey(hwnd, mp1, mp2)) return TRUE;
      break;
    case WM_INITMENU:
      SetMenuState(SHORT1FROMMP(mp1));
      return 0;
    case WM_PAINT:
      OnPaint(hwnd);
      return 0;
    case WM_TIMER:
      // The only timer here is the start-up logo's.
      EndLogoDisplay();
      return 0;
    case WM_HELP:
      OpenHelp();
      return 0;
    case WM_CLOSE:
      OnClose(hwnd);
      return 0;
    case WM_SYSCOLORCHANGE:
      QuerySystemColors();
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
      if (selection.tracking && !selection.markMode)
        WinSendMsg(hwnd, UM_EXTENDSELECTION, mp1, mp2);
      return TRUE;
    case WM_BUTTON1DOWN:
      // The first click on an inactive window only activates it.
      if (!windowActive)
        WinSendMsg(hwnd, WM_ACTIVATE, TRUE, MPFROMHWND(hwnd));
      else
        TrackSelection(hwnd, msg, mp1, mp2);
      return TRUE;
    case WM_BUTTON1UP:
    case UM_EXTENDSELECTION:
    case UM_CLEARSELECTION:
      TrackSelection(hwnd, msg, mp1, mp2);
      return TRUE;
    case UM_PRINTERERROR:
      OnPrinterError(hwnd);
      return 0;
    case UM_CLOSESTATUS:
      WinDestroyWindow(HWNDFROMMP(mp1));
      WinSetFocus(HWND_DESKTOP, hwnd);
      return 0;
    case UM_READPROGRESS:
      ExtendDocument(fileBuffer.linesAvailable);
      ShowReadProgress();
      return 0;
    case UM_READDONE:
      ExtendDocument(LineCount(LONGFROMMP(mp1)));
      return 0;
    case UM_READNOMEMORY:
      ShowReadMessage(hwnd, IDS_READNOMEMORY);
      return 0;
    case UM_READERROR:
      ShowReadMessage(hwnd, IDS_READERROR);
      return 0;
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

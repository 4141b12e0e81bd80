// DoCommand and SetMenuState: every menu command and accelerator arrives here by
// its id, and each pull-down shows the state of the document and the view.
#include "app/commands.h"

#include <cstring>

#include "app/follow_mode.h"
#include "app/go_to.h"
#include "app/help_window.h"
#include "app/main_window.h"
#include "app/shell.h"
#include "app/status_line.h"
#include "app/view_state.h"
#include "dialogs/file_info_dialog.h"
#include "dialogs/find_dialog.h"
#include "dialogs/font_dialog.h"
#include "dialogs/open_dialog.h"
#include "dialogs/printer_setup_dialog.h"
#include "dialogs/save_options_dialog.h"
#include "dialogs/tab_dialog.h"
#include "document/document_loader.h"
#include "document/file_buffer.h"
#include "document/messages.h"
#include "document/search.h"
#include "logo/logo_window.h"
#include "platform/dialog.h"
#include "platform/graphics.h"
#include "platform/resources.h"
#include "print/print_job.h"
#include "resources/ids.h"
#include "settings/message_box.h"
#include "settings/options.h"
#include "view/copy_selection.h"
#include "view/display_metrics.h"
#include "view/track_selection.h"

namespace {

bool DocumentLoaded(const Document& document) {
  return document.fileBuffer.documentName[0] != 0;
}

void SetItem(USHORT id, USHORT mask, bool on) {
  WinSendMsg(hwndMenu, MM_SETITEMATTR, MPFROM2SHORT(id, TRUE), MPFROM2SHORT(mask, on ? mask : 0));
}

void Enable(USHORT id, bool enabled) {
  SetItem(id, MIA_DISABLED, !enabled);
}
void Check(USHORT id, bool checked) {
  SetItem(id, MIA_CHECKED, checked);
}

void InvalidateIfLoaded(const Document& document, HWND hwnd) {
  if (DocumentLoaded(document)) WinInvalidateRect(hwnd, nullptr, FALSE);
}

// Rows and columns stored for one display mean other text in another: a band
// and a hit made in text display would stand for other bytes in the dump. They
// go when the display changes; Select All stays, as it covers everything in any
// display, and Next and Reverse go on from the view.
void ForgetPositions(Document& document, TextView& view, HWND hwnd) {
  if (view.selection.shown || view.selection.tracking) WinSendMsg(hwnd, UM_CLEARSELECTION, 0, 0);
  view.selection.range = SelectionRange{};
  SearchHit& searchHit = document.searchHit;
  if (searchHit.active) {
    searchHit.active = 0;
    searchHit.fromView = 1;
  }
}

void SwitchToText(Document& document, TextView& view, HWND hwnd) {
  ForgetPositions(document, view, hwnd);
  displayOptions.displayMode = DISPLAY_TEXT | (displayOptions.displayMode & DISPLAY_UTF8);
  LineCount lines = document.fileBuffer.linesAvailable;
  SetLineCount(&view, ViewRowsOf(lines));
  SetTopLine(view,
             ViewRowOf(LineAtOffset(document.fileBuffer, OffsetOfRow(HexRowOf(view.topLine)))),
             Placement::TOP);
  UpdateScrollBars(view, lines, FALSE, TRUE);
}

void SwitchToHex(Document& document, TextView& view, HWND hwnd) {
  ForgetPositions(document, view, hwnd);
  displayOptions.displayMode = DISPLAY_HEX | (displayOptions.displayMode & DISPLAY_UTF8);
  HexRowCount rows = AvailableHexRows(document.fileBuffer) + HexRowCount{1};
  SetLineCount(&view, ViewRowsOf(rows));
  SetTopLine(view, ViewRowOf(RowOfOffset(LineOffset(document.fileBuffer, LineOf(view.topLine)))),
             Placement::TOP);
  // In hex display the ranges come from the bytes in memory; the count is not used.
  UpdateScrollBars(view, LinesOf(view.lineCount), FALSE, TRUE);
}

// Between the ASCII and the UTF-8 forms of the text display: a character takes
// other room, so positions made in one form do not stand in the other.
void SetTextForm(Document& document, TextView& view, HWND hwnd, bool utf8) {
  if (displayOptions.displayMode & DISPLAY_HEX) SwitchToText(document, view, hwnd);
  USHORT mode = utf8 ? (DISPLAY_TEXT | DISPLAY_UTF8) : (displayOptions.displayMode & ~DISPLAY_UTF8);
  if (mode == displayOptions.displayMode) return;
  ForgetPositions(document, view, hwnd);
  displayOptions.displayMode = mode;
  UpdateScrollBars(view, document.fileBuffer.linesAvailable, FALSE, TRUE);
  InvalidateIfLoaded(document, hwnd);
}

void ToggleMark(TextView& view, HWND hwnd) {
  view.selection.markMode = view.selection.markMode ? 0 : 0xFFFF;
  if (view.selection.markMode) {
    SWP swp;
    WinQueryWindowPos(hwnd, &swp);
    view.cursorX = 0;
    view.cursorY = static_cast<SHORT>(swp.cy - displayMetrics.lineHeight);
    CreateMarkCursor(view, hwnd);
  } else {
    WinDestroyCursor(hwnd);
  }
}

// Next and Reverse, from the last hit (from the view when a change of display
// took the hit away).
void SearchAgain(Document& document, HWND hwnd, USHORT command) {
  StartMode startMode = document.searchHit.active ? StartMode::FROM_HIT : StartMode::FROM_VIEW;
  WinSetPointer(HWND_DESKTOP, WinQuerySysPointer(HWND_DESKTOP, SPTR_WAIT, FALSE));
  SearchResult result = SearchStep(document, command, startMode, hwnd);
  WinSetPointer(HWND_DESKTOP, textPointer);
  if (result == SearchResult::CANCELLED) return;
  // Found, the hit shows; not found, its highlight goes.
  WinInvalidateRect(hwnd, nullptr, FALSE);
  if (result == SearchResult::NOT_FOUND)
    ShowMessageBox(hwnd, IDS_NOMORE, nullptr, MB_OK | MB_ICONASTERISK);
}

// The same file opened again, as its content or as its own bytes.
void ToggleRawBytes(Document& document, HWND hwnd) {
  if (document.compression == Compression::NONE) return;
  char name[DOCUMENT_NAME_SIZE];
  char host[CCHMAXPATH];
  std::strcpy(name, document.fileBuffer.documentName);
  std::strcpy(host, document.fileBuffer.hostPath);
  document.openRaw = document.compressed != nullptr;
  OpenDocumentAt(document, hwnd, name, host);
  WinInvalidateRect(hwnd, nullptr, FALSE);
}

void Clear(Document& document, TextView& view, HWND hwnd) {
  CloseDocument(document);
  document.fileBuffer.totalLines = LineCount{0};
  UpdateScrollBars(view, LineCount{0}, TRUE, TRUE);
  UpdateTitle();
  WinInvalidateRect(hwnd, nullptr, FALSE);
}

}  // namespace

void DoCommand(MainWindow& w, HWND hwnd, USHORT command) {
  TextView& view = w.mainView;
  const SelectionState& selection = view.selection;
  switch (command) {
    case IDM_CLEAR:
      Clear(w.document, view, hwnd);
      break;
    case IDM_RELOAD:
      ReloadDocument(w, hwnd);
      break;
    case IDM_FOLLOW:
      SetFollowMode(w, hwnd, !w.followMode);
      break;
    case IDM_FILEPRINT:
      PrintFile(w.printJob, w.document.fileBuffer, hwnd);
      break;
    case IDM_EXIT:
      WinSendMsg(hwnd, WM_CLOSE, 0, 0);
      break;
    case IDM_COPY:
      // Ctrl+Insert reaches here before the Edit menu has ever been opened; with
      // nothing selected the clipboard is left alone.
      if (!selection.shown && !selection.selectAll) break;
      CopySelection(view, hwnd);
      WinSendMsg(hwnd, UM_CLEARSELECTION, 0, 0);
      break;
    case IDM_SELECTALL:
      if (DocumentLoaded(w.document)) ToggleSelectAll(view, hwnd);
      break;
    case IDM_EDITPRINT:
      if (!selection.shown && !selection.selectAll) break;
      PrintSelection(w.printJob, w.document.fileBuffer, view, hwnd);
      WinSendMsg(hwnd, UM_CLEARSELECTION, 0, 0);
      break;
    case IDM_MARK:
      ToggleMark(view, hwnd);
      break;
    case IDM_ASCIIDISPLAY:
      SetTextForm(w.document, view, hwnd, false);
      break;
    case IDM_UTF8DISPLAY:
      SetTextForm(w.document, view, hwnd, true);
      break;
    case IDM_7BITDISPLAY:
      // 7 bits are a form of the ASCII display.
      if ((displayOptions.displayMode & (DISPLAY_HEX | DISPLAY_UTF8)) == DISPLAY_UTF8)
        SetTextForm(w.document, view, hwnd, false);
      displayOptions.displayMode = (displayOptions.displayMode ^ DISPLAY_7BIT) & ~DISPLAY_UTF8;
      InvalidateIfLoaded(w.document, hwnd);
      break;
    case IDM_HEXDISPLAY:
      if (displayOptions.displayMode & DISPLAY_HEX)
        SwitchToText(w.document, view, hwnd);
      else
        SwitchToHex(w.document, view, hwnd);
      break;
    case IDM_LINENUMBERS:
      // The field moves every column of the text.
      ForgetPositions(w.document, view, hwnd);
      displayOptions.lineNumbers = displayOptions.lineNumbers ? 0 : 1;
      InvalidateIfLoaded(w.document, hwnd);
      break;
    case IDM_STATUSLINE:
      displayOptions.viewFlags ^= VIEW_NO_STATUS_LINE;
      ShowStatusLine(WinQueryWindow(hwnd, QW_PARENT));
      break;
    case IDM_RAWBYTES:
      ToggleRawBytes(w.document, hwnd);
      break;
    case IDM_FONT:
      WinDlgBox(HWND_DESKTOP, hwnd, FONTDLG, NULLHANDLE, IDD_FONT, nullptr);
      break;
    case IDM_OPEN:
      WinDlgBox(HWND_DESKTOP, hwnd, OPENDLG, NULLHANDLE, IDD_OPEN, &w.document);
      break;
    case IDM_FILEINFO:
      WinDlgBox(HWND_DESKTOP, hwnd, FILEINFODLG, NULLHANDLE, IDD_FILEINFO, &w.document.fileBuffer);
      break;
    case IDM_TABS:
      WinDlgBox(HWND_DESKTOP, hwnd, TABSETDLG, NULLHANDLE, IDD_TABS, nullptr);
      break;
    case IDM_SAVE:
      WinDlgBox(HWND_DESKTOP, hwnd, OPTIONSAVEDLG, NULLHANDLE, IDD_SAVEOPTIONS, nullptr);
      break;
    case IDM_EXTENDEDHELP:
      OpenHelp();
      break;
    case IDM_PRINTERSETUP:
      WinDlgBox(HWND_DESKTOP, hwnd, PRINTSETUPDLG, NULLHANDLE, IDD_PRINTERSETUP, nullptr);
      break;
    case IDM_ABOUT:
      ShowAbout();
      break;
    case IDM_RESTOREDEFAULTS:
      if (!RestoreDefaults(hab)) ShowSaveFailure(hwnd);
      break;
    case IDM_FIND:
      WinDlgBox(HWND_DESKTOP, hwnd, FINDDLG, NULLHANDLE, IDD_FIND, &w.document);
      // So that F8 and F9 reach the window at once, with or without a window manager.
      WinSetFocus(HWND_DESKTOP, hwnd);
      break;
    case IDM_GOTO:
      if (DocumentLoaded(w.document)) GoToCommand(w, hwnd);
      break;
    case IDM_NEXT:
    case IDM_REVERSE:
      if (w.document.searchHit.active || w.document.searchHit.fromView)
        SearchAgain(w.document, hwnd, command);
      break;
  }
}

BOOL OnCommandKey(HWND hwnd, MPARAM mp1, MPARAM mp2) {
  USHORT flags = SHORT1FROMMP(mp1);
  if (!(flags & KC_CHAR) || (flags & (KC_KEYUP | KC_CTRL | KC_ALT))) return FALSE;
  USHORT command = 0;
  switch (SHORT1FROMMP(mp2)) {
    case '/':
      command = IDM_FIND;
      break;
    case 'n':
      command = IDM_NEXT;
      break;
    case 'N':
      command = IDM_REVERSE;
      break;
    case 'q':
      command = IDM_EXIT;
      break;
    default:
      return FALSE;
  }
  WinPostMsg(hwnd, WM_COMMAND, MPFROMSHORT(command), MPFROM2SHORT(CMDSRC_ACCELERATOR, 0));
  return TRUE;
}

void SetMenuState(const MainWindow& w, USHORT pulldown) {
  const SelectionState& selection = w.mainView.selection;
  bool loaded = DocumentLoaded(w.document);
  USHORT mode = displayOptions.displayMode;
  switch (pulldown) {
    case IDM_FILEMENU:
      for (USHORT id : {IDM_CLEAR, IDM_RELOAD, IDM_FILEPRINT, IDM_FILEINFO}) Enable(id, loaded);
      break;
    case IDM_EDITMENU: {
      bool selected = selection.shown || selection.selectAll;
      Enable(IDM_COPY, selected);
      Enable(IDM_EDITPRINT, selected);
      Check(IDM_MARK, loaded && selection.markMode);
      Enable(IDM_MARK, loaded);
      Enable(IDM_SELECTALL, loaded);
      break;
    }
    case IDM_VIEWMENU:
      Check(IDM_ASCIIDISPLAY, (mode & (DISPLAY_TEXT | DISPLAY_UTF8)) == DISPLAY_TEXT);
      Check(IDM_UTF8DISPLAY,
            (mode & (DISPLAY_TEXT | DISPLAY_UTF8)) == (DISPLAY_TEXT | DISPLAY_UTF8));
      Check(IDM_HEXDISPLAY, mode & DISPLAY_HEX);
      Check(IDM_7BITDISPLAY, mode & DISPLAY_7BIT);
      Enable(IDM_FOLLOW, Followable(w));
      Check(IDM_FOLLOW, loaded && w.followMode);
      if (mode & DISPLAY_HEX) {
        Enable(IDM_LINENUMBERS, false);
      } else {
        Enable(IDM_LINENUMBERS, true);
        Check(IDM_LINENUMBERS, displayOptions.lineNumbers == 1);
      }
      Check(IDM_STATUSLINE, !(displayOptions.viewFlags & VIEW_NO_STATUS_LINE));
      Enable(IDM_RAWBYTES, loaded && w.document.compression != Compression::NONE);
      Check(IDM_RAWBYTES,
            loaded && w.document.compression != Compression::NONE && !w.document.compressed);
      break;
    case IDM_SEARCHMENU:
      for (USHORT id : {IDM_FIND, IDM_NEXT, IDM_REVERSE, IDM_GOTO}) Enable(id, loaded);
      SetGoToItemText(hwndMenu, mode & DISPLAY_HEX);
      break;
  }
}

// PRINTSETUPDLG: fills the controls from the working printer options and, on OK,
// reads every control back into them. Nothing typed is refused: the numbers are
// read as the C library reads them, and a job copes with values it cannot use.
#include "dialogs/printer_setup_dialog.h"

#include <cstdio>
#include <cstring>

#include "platform/dialog.h"
#include "print/setup_string.h"
#include "resources/dialog_templates_print.h"
#include "settings/center_dialog.h"
#include "settings/options.h"

namespace {

// Copies printerOptions into the dialog's controls on WM_INITDLG and back again only on OK, so
// Cancel has nothing to undo. Numbers cross as decimal text through SetNumber and ReadNumber,
// check boxes as 0 or 1, and the port as one button of a group. Only the options in memory change
// here; nothing is written to the profile.
void SetNumber(HWND dlg, USHORT id, SHORT value) {
  char text[8];
  std::snprintf(text, sizeof text, "%d", value);
  WinSetDlgItemText(dlg, id, text);
}

// bufferSize counts the terminator, so 4 reads up to three digits; it must not exceed the 8 bytes
// of text.
SHORT ReadNumber(HWND dlg, USHORT id, int bufferSize) {
  char text[8] = "";
  WinQueryDlgItemText(dlg, id, bufferSize, text);
  return static_cast<SHORT>(DecimalValue(text, sizeof text));
}

USHORT ReadCheck(HWND dlg, USHORT id) {
  return WinSendDlgItemMsg(dlg, id, BM_QUERYCHECK, 0, 0) ? 1 : 0;
}

void InitDialog(HWND dlg) {
  CenterOnOwnerFrame(dlg);
  WinSendDlgItemMsg(dlg, IDE_SETUPSTRING, EM_SETTEXTLIMIT, MPFROMSHORT(58), 0);
  WinSendDlgItemMsg(dlg, IDE_CHARSPERLINE, EM_SETTEXTLIMIT, MPFROMSHORT(3), 0);
  WinSendDlgItemMsg(dlg, IDE_LINESPERPAGE, EM_SETTEXTLIMIT, MPFROMSHORT(3), 0);
  WinSendDlgItemMsg(dlg, IDE_COPIES, EM_SETTEXTLIMIT, MPFROMSHORT(2), 0);
  const PrinterOptions& o = printerOptions;
  // The stored string may fill its array with no terminator; the extra zero byte ends it for the
  // control.
  char setup[sizeof o.setupString + 1] = "";
  std::memcpy(setup, o.setupString, sizeof o.setupString);
  WinSetDlgItemText(dlg, IDE_SETUPSTRING, setup);
  SetNumber(dlg, IDE_CHARSPERLINE, o.charsPerLine);
  SetNumber(dlg, IDE_LINESPERPAGE, o.linesPerPage);
  SetNumber(dlg, IDE_COPIES, o.copies);
  if (o.pageHeader) WinSendDlgItemMsg(dlg, IDC_PAGEHEADER, BM_SETCHECK, 1, 0);
  if (o.wrapLines) WinSendDlgItemMsg(dlg, IDC_WRAPLINES, BM_SETCHECK, 1, 0);
  if (o.pageEject) WinSendDlgItemMsg(dlg, IDC_PAGEEJECT, BM_SETCHECK, 1, 0);
  // A port outside 1 to 3 leaves the buttons unticked; port 2 ticks IDR_PORTBASE + 2.
  if (o.printerPort >= 1 && o.printerPort <= 3)
    WinSendDlgItemMsg(dlg, static_cast<USHORT>(IDR_PORTBASE + o.printerPort), BM_SETCHECK, 1, 0);
  WinSetFocus(HWND_DESKTOP, WinWindowFromID(dlg, IDE_SETUPSTRING));
}

void Accept(HWND dlg) {
  PrinterOptions& o = printerOptions;
  // The bytes after the terminator keep what they held, as the record stores them.
  char setup[sizeof o.setupString] = "";
  // The query stores at most sizeof setup - 1 characters and a terminator, so copying length + 1
  // bytes stays inside setupString and leaves it terminated.
  LONG length = WinQueryDlgItemText(dlg, IDE_SETUPSTRING, sizeof setup, setup);
  std::memcpy(o.setupString, setup, static_cast<std::size_t>(length) + 1);
  o.charsPerLine = ReadNumber(dlg, IDE_CHARSPERLINE, 4);
  o.linesPerPage = ReadNumber(dlg, IDE_LINESPERPAGE, 4);
  o.copies = ReadNumber(dlg, IDE_COPIES, 3);
  o.pageHeader = ReadCheck(dlg, IDC_PAGEHEADER);
  o.wrapLines = ReadCheck(dlg, IDC_WRAPLINES);
  o.pageEject = ReadCheck(dlg, IDC_PAGEEJECT);
  // The first ticked button wins; with none ticked, printerPort keeps its earlier value.
  for (SHORT port = 1; port <= 3; ++port) {
    if (ReadCheck(dlg, static_cast<USHORT>(IDR_PORTBASE + port))) {
      o.printerPort = port;
      break;
    }
  }
}

}  // namespace

MRESULT PRINTSETUPDLG(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_INITDLG:
      InitDialog(hwnd);
      // TRUE tells the system that InitDialog has set the focus itself.
      return TRUE;
    case WM_COMMAND:
      switch (SHORT1FROMMP(mp1)) {
        case DID_OK:
          Accept(hwnd);
          WinDismissDlg(hwnd, 1);
          break;
        case DID_CANCEL:
          WinDismissDlg(hwnd, 1);
          break;
      }
      return 0;
  }
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

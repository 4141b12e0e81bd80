// The Set Tab dialog: reads a tab interval of 0 to 30 columns into the working
// display options and has the view drawn again with it.
#include "dialogs/tab_dialog.h"

#include <cstdlib>

#include "dialogs/options_dialog.h"
#include "platform/dialog.h"
#include "platform/graphics.h"
#include "resources/dialog_templates_options.h"
#include "resources/ids.h"
#include "settings/center_dialog.h"
#include "settings/message_box.h"
#include "settings/options.h"

void (*tabIntervalChangedHook)() = nullptr;

namespace {

constexpr int FIELD_LIMIT = 2;

void InitDialog(HWND dlg) {
  CenterOnOwnerFrame(dlg);
  WinSendDlgItemMsg(dlg, IDE_TABINTERVAL, EM_SETTEXTLIMIT, MPFROMSHORT(FIELD_LIMIT), 0);
  WinSetDlgItemShort(dlg, IDE_TABINTERVAL, displayOptions.tabInterval, FALSE);
  WinSetFocus(HWND_DESKTOP, WinWindowFromID(dlg, IDE_TABINTERVAL));
}

void Accept(HWND dlg) {
  char text[FIELD_LIMIT + 1] = "";
  WinQueryDlgItemText(dlg, IDE_TABINTERVAL, sizeof text, text);
  if (text[0] == '\0') return;
  // Text that is no number reads as 0, as a plain decimal conversion gives it.
  int value = std::atoi(text);
  if (value < 0 || value > TAB_INTERVAL_MAX) {
    ShowMessageBox(dlg, IDS_TABRANGE, nullptr, MB_OK | MB_ICONASTERISK);
    return;
  }
  displayOptions.tabInterval = static_cast<std::uint8_t>(value);
  WinInvalidateRect(WinQueryWindow(dlg, QW_OWNER), nullptr, FALSE);
  if (tabIntervalChangedHook) tabIntervalChangedHook();
  WinDismissDlg(dlg, 1);
}

}  // namespace

MRESULT TABSETDLG(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_INITDLG:
      InitDialog(hwnd);
      return FALSE;
    case WM_COMMAND:
      OptionsDialogCommand(hwnd, mp1, Accept);
      return 0;
  }
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

// The opening of a dialog built round one entry field.
#include "dialogs/entry_dialog.h"

#include "settings/center_dialog.h"

void InitEntryDialog(HWND dlg, void* state, USHORT id, SHORT limit, const char* text) {
  WinSetWindowPtr(dlg, QWL_USER, state);
  HWND client = WinQueryWindow(dlg, QW_OWNER);
  CenterDialog(dlg, WinQueryWindow(client, QW_PARENT));
  WinSendDlgItemMsg(dlg, id, EM_SETTEXTLIMIT, MPFROMSHORT(limit), 0);
  if (text) WinSetDlgItemText(dlg, id, text);
  WinSetFocus(HWND_DESKTOP, WinWindowFromID(dlg, id));
}

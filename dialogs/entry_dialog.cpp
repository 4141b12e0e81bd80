// The opening of a dialog built round one entry field.
#include "dialogs/entry_dialog.h"

#include "settings/center_dialog.h"

void InitEntryDialog(HWND dlg, void* state, USHORT id, SHORT limit, const char* text) {
  WinSetWindowPtr(dlg, QWL_USER, state);
  CenterOnOwnerFrame(dlg);
  WinSendDlgItemMsg(dlg, id, EM_SETTEXTLIMIT, MPFROMSHORT(limit), 0);
  if (text) WinSetDlgItemText(dlg, id, text);
  WinSetFocus(HWND_DESKTOP, WinWindowFromID(dlg, id));
}

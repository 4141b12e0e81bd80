// The buttons of the dialogs that set options.
#include "dialogs/options_dialog.h"

#include "platform/dialog.h"

void OptionsDialogCommand(HWND dlg, MPARAM mp1, void (*accept)(HWND dlg)) {
  if (SHORT1FROMMP(mp1) == DID_OK)
    accept(dlg);
  else if (SHORT1FROMMP(mp1) == DID_CANCEL)
    WinDismissDlg(dlg, 1);
}

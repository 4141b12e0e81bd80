// What the dialogs built round one entry field share (Search, Go To): they open
// centred on the main window with the field ready for typing, and OK hands what
// was typed to the dialog's own check, which keeps the dialog open while it
// refuses it.
#pragma once

#include "platform/dialog.h"
#include "platform/window.h"

// Keeps state for the dialog procedure, centres dlg on its owner's frame, and
// gives the entry field id a limit of limit characters, text when there is one,
// and the focus.
void InitEntryDialog(HWND dlg, void* state, USHORT id, SHORT limit, const char* text = nullptr);

// A WM_COMMAND of such a dialog: OK calls accept with the state InitEntryDialog
// kept, Cancel dismisses the dialog. False for any other command.
template <typename State>
bool EntryDialogCommand(HWND dlg, MPARAM mp1, void (*accept)(HWND, State&)) {
  switch (SHORT1FROMMP(mp1)) {
    case DID_OK:
      accept(dlg, *static_cast<State*>(WinQueryWindowPtr(dlg, QWL_USER)));
      return true;
    case DID_CANCEL:
      WinDismissDlg(dlg, DID_CANCEL);
      return true;
  }
  return false;
}

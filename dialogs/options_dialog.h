// What the dialogs that set options share (Font, Tabs, Save Options): OK hands
// the dialog to its own check, which dismisses it once the choice holds, and
// Cancel leaves the options as they were.
#pragma once

#include "platform/window.h"

// A WM_COMMAND of such a dialog: OK calls accept, Cancel dismisses the dialog;
// any other command is passed over.
void OptionsDialogCommand(HWND dlg, MPARAM mp1, void (*accept)(HWND dlg));

// Go To: the command that asks for a line or an offset and brings it into the
// middle of the main view, at once or as soon as the reader gets there.
#pragma once

#include "dialogs/goto_dialog.h"
#include "platform/window.h"

struct MainWindow;

// Search > Go To: the dialog, then GoToPlace with what it read.
void GoToCommand(MainWindow& w, HWND hwnd);

// Shows target, typed in the present display, in the middle of the view, or
// waits for the reader to get there; it replaces any target that waits.
void GoToPlace(MainWindow& w, HWND hwnd, const GoToTarget& target);

// More of the file was read (done: all of it): a target that waits is shown once
// it is there; one the whole file does not reach gets its message.
void GoOnToTarget(MainWindow& w, HWND hwnd, bool done);

// The document is closed: a target that waits goes with it.
void ForgetGoTo(MainWindow& w);

// The menu item's text for the display: Go To, or Go To Offset in hex display.
void SetGoToItemText(HWND menu, bool hex);

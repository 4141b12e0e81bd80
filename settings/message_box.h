// The message boxes of the dialogs: a string of the table, with an argument
// appended, under the program's title.
#pragma once

#include "platform/window.h"

// The text of stringId followed by argument (null for none), cut to the 80-byte
// message buffer, in a box owned by owner with the given buttons and icon.
// Returns the button pressed.
ULONG ShowMessageBox(HWND owner, ULONG stringId, PCSZ argument, ULONG style);
// The same for a failed file or port operation: the system's reason for the
// failure follows on a second line.
ULONG ShowFailureBox(HWND owner, ULONG stringId, PCSZ argument, ULONG style);

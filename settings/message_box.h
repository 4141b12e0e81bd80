// The program's message boxes: a string of the table with an argument appended,
// under the program's title, from whichever subsystem has something to tell.
#pragma once

#include "platform/window.h"

// The room most boxes give their first line: the string and its argument are cut
// to one byte less.
inline constexpr ULONG MESSAGE_TEXT_SIZE = 80;

// The text of stringId followed by argument (null for none), cut to textSize - 1
// characters, in a box owned by owner with the given buttons and icon. Returns
// the button pressed.
ULONG ShowMessageBox(HWND owner, ULONG stringId, PCSZ argument, ULONG style,
                     ULONG textSize = MESSAGE_TEXT_SIZE);
// The same for a failed file or port operation: the system's reason for the
// failure follows on a second line, which the cut leaves whole.
ULONG ShowFailureBox(HWND owner, ULONG stringId, PCSZ argument, ULONG style,
                     ULONG textSize = MESSAGE_TEXT_SIZE);

// Seams for tests of dialogs: keys and typing as the user produces them, and
// where a dialog lives on the desktop. Never used by the program.
#pragma once

#include "platform/types.h"

// Presses and releases a key (VK_ESC, VK_NEWLINE, VK_ENTER, VK_TAB, VK_SPACE,
// VK_UP, VK_DOWN) in the window of hwnd, at whatever widget has its focus.
BOOL PlatformPressKey(HWND hwnd, USHORT virtualKey);
// Types text (UTF-8) into the window of hwnd, at its focus.
BOOL PlatformTypeText(HWND hwnd, PCSZ text);
// Whether the window is a window of its own on the desktop rather than inside
// its parent.
BOOL PlatformIsTopLevelWindow(HWND hwnd);

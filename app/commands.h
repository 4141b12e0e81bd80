// The menu commands and the menu state shown when a pull-down opens.
#pragma once

#include "platform/window.h"

struct MainWindow;

// WM_COMMAND of main window w (client hwnd): carries out command (a menu item's
// or an accelerator's id).
void DoCommand(MainWindow& w, HWND hwnd, USHORT command);

// WM_CHAR of the main client window: the characters users of less know give the
// commands of their keys, as the accelerators do: / Find, n Next, N Reverse, q
// Exit. TRUE when the key was one of them.
BOOL OnCommandKey(HWND hwnd, MPARAM mp1, MPARAM mp2);
// WM_INITMENU: enables and checks the items of the pull-down about to open.
void SetMenuState(const MainWindow& w, USHORT pulldown);

// The menu commands and the menu state shown when a pull-down opens.
#pragma once

#include "platform/window.h"

struct MainWindow;

// WM_COMMAND of main window w (client hwnd): carries out command (a menu item's
// or an accelerator's id).
void DoCommand(MainWindow& w, HWND hwnd, USHORT command);
// WM_INITMENU: enables and checks the items of the pull-down about to open.
void SetMenuState(const MainWindow& w, USHORT pulldown);

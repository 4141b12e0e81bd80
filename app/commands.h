// The menu commands and the menu state shown when a pull-down opens.
#pragma once

#include "platform/window.h"

// WM_COMMAND: carries out command (a menu item's or an accelerator's id).
void DoCommand(HWND hwnd, USHORT command);
// WM_INITMENU: enables and checks the items of the pull-down about to open.
void SetMenuState(USHORT pulldown);

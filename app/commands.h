// The menu commands and the menu state shown when a pull-down opens.
#pragma once

#include "platform/window.h"

void DoCommand(HWND hwnd, USHORT command);

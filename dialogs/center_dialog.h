// Placing a dialog over the window it belongs to.
#pragma once

#include "platform/window.h"

// Moves dialog so that its centre lies on the centre of over (the main frame
// window); neither clamped to the screen nor resized. Both must share a parent.
void CenterDialog(HWND dialog, HWND over);

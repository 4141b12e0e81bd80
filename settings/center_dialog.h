// Placing a dialog over the window it belongs to, or a status window in its corner.
#pragma once

#include "platform/window.h"

// Moves dialog so that its centre lies on the centre of over (the main frame
// window); neither clamped to the screen nor resized. Both must share a parent.
void CenterDialog(HWND dialog, HWND over);
// CenterDialog over the frame of dialog's owner, the main client window: where
// every dialog of the main window opens.
void CenterOnOwnerFrame(HWND dialog);

// Moves a modeless status window (Reading, Printing) so that its lower right
// corner lies on that of client's area.
void PlaceStatusAtLowerRight(HWND status, HWND client);
// Places it so, shows it, then gives the keyboard back to client.
void ShowStatusAtLowerRight(HWND status, HWND client);

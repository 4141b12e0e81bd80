// Centring of dialogs over the main frame window; status windows in its corner.
#include "settings/center_dialog.h"

// Positions windows by reading their rectangles and moving them without resizing. Dialogs go over
// a frame's centre: a frame at x 100, 640 wide, puts a box 300 wide at 100 + 320 - 150 = 270. If
// either rectangle cannot be read, the dialog stays where it is. Status windows go to a corner
// instead and can be shown without keeping the focus.
void CenterDialog(HWND dialog, HWND over) {
  SWP frame;
  SWP box;
  if (!WinQueryWindowPos(over, &frame) || !WinQueryWindowPos(dialog, &box)) return;
  LONG x = frame.x + frame.cx / 2 - box.cx / 2;
  LONG y = frame.y + frame.cy / 2 - box.cy / 2;
  WinSetWindowPos(dialog, nullptr, x, y, 0, 0, SWP_MOVE);
}

void CenterOnOwnerFrame(HWND dialog) {
  CenterDialog(dialog, WinQueryWindow(WinQueryWindow(dialog, QW_OWNER), QW_PARENT));
}

void PlaceStatusAtLowerRight(HWND status, HWND client) {
  SWP area;
  SWP box;
  WinQueryWindowPos(client, &area);
  WinQueryWindowPos(status, &box);
  // y grows upwards, so area.y is already the bottom edge; only x needs the box's width taken off.
  WinSetWindowPos(status, nullptr, area.x + area.cx - box.cx, area.y, 0, 0, SWP_MOVE);
}

void ShowStatusAtLowerRight(HWND status, HWND client) {
  PlaceStatusAtLowerRight(status, client);
  WinShowWindow(status, TRUE);
  WinSetFocus(HWND_DESKTOP, client);
}

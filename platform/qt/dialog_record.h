// What the dialog machinery and the control classes know of each other, and the
// hook through which WinCreateWindow makes controls. Platform sources only.
#pragma once

#include "platform/window.h"

namespace platform {

bool IsControlClass(PCSZ className);
// A control of class className at x, y, cx, cy in parent's window coordinates;
// its notifications go to owner. Null when the class is no control class.
HWND CreateControl(HWND parent, PCSZ className, PCSZ text, ULONG style, LONG x, LONG y, LONG cx,
                   LONG cy, HWND owner, USHORT id);

bool IsPushButton(HWND hwnd);
bool IsDefaultPushButton(HWND hwnd);
// Controls the user can put the focus on: not static texts or group boxes.
bool TakesFocus(HWND hwnd);

}  // namespace platform

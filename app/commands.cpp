// DoCommand: every menu command and accelerator arrives here by its id.
#include "app/commands.h"

#include "resources/ids.h"

void DoCommand(HWND hwnd, USHORT command) {
  switch (command) {
    case IDM_EXIT:
      WinSendMsg(hwnd, WM_CLOSE, 0, 0);
      break;
  }
}

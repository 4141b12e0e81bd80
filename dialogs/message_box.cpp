// Message boxes with texts of the string table.
#include "dialogs/message_box.h"

#include <cstring>

#include "platform/resources.h"
#include "resources/ids.h"

namespace {

constexpr int MESSAGE_SIZE = 80;  // only the shown text is cut

}  // namespace

ULONG ShowMessageBox(HWND owner, ULONG stringId, PCSZ argument, ULONG style) {
  HAB hab = WinQueryAnchorBlock(owner);
  char text[MESSAGE_SIZE] = "";
  WinLoadString(hab, NULLHANDLE, stringId, sizeof text, text);
  if (argument) {
    std::size_t length = std::strlen(text);
    std::strncat(text, argument, sizeof text - length - 1);
  }
  char caption[MESSAGE_SIZE] = "";
  WinLoadString(hab, NULLHANDLE, IDS_PROGRAMTITLE, sizeof caption, caption);
  return WinMessageBox(HWND_DESKTOP, owner, text, caption, 0, style);
}

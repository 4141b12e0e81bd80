// Message boxes with texts of the string table.
#include "settings/message_box.h"

#include <cstring>

#include "platform/failure_reason.h"
#include "platform/resources.h"
#include "resources/ids.h"

namespace {

constexpr int MESSAGE_SIZE = 80;  // only the shown text is cut

}  // namespace

namespace {

ULONG ShowBox(HWND owner, ULONG stringId, PCSZ argument, ULONG style, bool reason) {
  HAB hab = WinQueryAnchorBlock(owner);
  char text[MESSAGE_SIZE + FAILURE_REASON_SIZE] = "";
  WinLoadString(hab, NULLHANDLE, stringId, MESSAGE_SIZE, text);
  if (argument) {
    std::size_t length = std::strlen(text);
    std::strncat(text, argument, MESSAGE_SIZE - length - 1);
  }
  if (reason) AppendFailureReason(text, sizeof text);
  char caption[MESSAGE_SIZE] = "";
  WinLoadString(hab, NULLHANDLE, IDS_PROGRAMTITLE, sizeof caption, caption);
  return WinMessageBox(HWND_DESKTOP, owner, text, caption, 0, style);
}

}  // namespace

ULONG ShowMessageBox(HWND owner, ULONG stringId, PCSZ argument, ULONG style) {
  return ShowBox(owner, stringId, argument, style, false);
}

ULONG ShowFailureBox(HWND owner, ULONG stringId, PCSZ argument, ULONG style) {
  return ShowBox(owner, stringId, argument, style, true);
}

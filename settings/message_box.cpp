// Message boxes with texts of the string table.
#include "settings/message_box.h"

#include <cstring>
#include <string>

#include "platform/failure_reason.h"
#include "platform/resources.h"
#include "resources/ids.h"

namespace {

// Builds the text and caption of a message box and returns the button pressed. Both public
// functions end here and differ only in whether the system's failure reason is added. The buffer
// has extra room for that reason, beyond the part where string and argument are cut.
ULONG ShowBox(HWND owner, ULONG stringId, PCSZ argument, ULONG style, ULONG textSize, bool reason) {
  HAB hab = WinQueryAnchorBlock(owner);
  std::string text(textSize + FAILURE_REASON_SIZE, '\0');
  WinLoadString(hab, NULLHANDLE, stringId, static_cast<LONG>(textSize), text.data());
  if (argument) {
    std::size_t length = std::strlen(text.c_str());
    // strncat adds its own terminator, hence the - 1: with textSize 80, "Cannot open " takes 12,
    // leaving 67 characters for the argument.
    std::strncat(text.data(), argument, textSize - length - 1);
  }
  // Passes the size of the whole buffer, not textSize, so the reason can use the extra room.
  if (reason) AppendFailureReason(text.data(), static_cast<ULONG>(text.size()));
  char caption[MESSAGE_TEXT_SIZE] = "";
  WinLoadString(hab, NULLHANDLE, IDS_PROGRAMTITLE, sizeof caption, caption);
  return WinMessageBox(HWND_DESKTOP, owner, text.c_str(), caption, 0, style);
}

}  // namespace

ULONG ShowMessageBox(HWND owner, ULONG stringId, PCSZ argument, ULONG style, ULONG textSize) {
  return ShowBox(owner, stringId, argument, style, textSize, false);
}

ULONG ShowFailureBox(HWND owner, ULONG stringId, PCSZ argument, ULONG style, ULONG textSize) {
  return ShowBox(owner, stringId, argument, style, textSize, true);
}

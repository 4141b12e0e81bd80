// The one status message of the program and the timer that takes it away.
#include "settings/status_message.h"

#include <cstring>

#include "platform/graphics.h"

namespace {

char message[STATUS_MESSAGE_SIZE] = "";
HWND messageWindow = nullptr;

void Redraw() {
  if (messageWindow) WinInvalidateRect(messageWindow, nullptr, FALSE);
}

}  // namespace

void SetStatusMessage(const char* text, ULONG milliseconds) {
  std::size_t length = text ? strnlen(text, STATUS_MESSAGE_SIZE - 1) : 0;
  std::memcpy(message, text ? text : "", length);
  message[length] = '\0';
  if (messageWindow) {
    HAB hab = WinQueryAnchorBlock(messageWindow);
    // A later message starts its own time; a kept one stops the earlier one's.
    WinStopTimer(hab, messageWindow, STATUS_MESSAGE_TIMER);
    if (length > 0 && milliseconds != STATUS_MESSAGE_KEPT)
      WinStartTimer(hab, messageWindow, STATUS_MESSAGE_TIMER, milliseconds);
  }
  Redraw();
}

const char* QueryStatusMessage() {
  return message;
}

void SetStatusMessageWindow(HWND hwnd) {
  messageWindow = hwnd;
}

void ExpireStatusMessage() {
  if (messageWindow)
    WinStopTimer(WinQueryAnchorBlock(messageWindow), messageWindow, STATUS_MESSAGE_TIMER);
  message[0] = '\0';
  Redraw();
}

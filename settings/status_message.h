// The status line's message: a short text that any part of the program puts
// under the view ("Search cancelled", "Following"), beside the position the
// status line shows by itself.
#pragma once

#include "platform/window.h"

// How long a message stands unless told otherwise.
inline constexpr ULONG STATUS_MESSAGE_TIME = 5000;
// A message that stands until it is replaced or cleared.
inline constexpr ULONG STATUS_MESSAGE_KEPT = 0;
inline constexpr int STATUS_MESSAGE_SIZE = 80;
inline constexpr ULONG STATUS_MESSAGE_TIMER = 1;

// Shows text (cut to STATUS_MESSAGE_SIZE - 1 bytes) on the status line for
// milliseconds, or until replaced with STATUS_MESSAGE_KEPT; null or "" clears
// it. Main thread. Works with or without a status line on screen.
void SetStatusMessage(const char* text, ULONG milliseconds = STATUS_MESSAGE_TIME);

// The message standing now; "" when none.
const char* QueryStatusMessage();

// The window that shows the message (null when none): it is redrawn on every
// change, and its WM_TIMER with STATUS_MESSAGE_TIMER calls ExpireStatusMessage.
void SetStatusMessageWindow(HWND hwnd);
void ExpireStatusMessage();

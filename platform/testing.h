// Seams for tests: run the message loop until idle, answer message boxes,
// shrink the memory budget, end the desktop session. Never used by the program.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "platform/types.h"

struct MessageBoxRequest {
  HWND owner;
  std::string text;
  std::string caption;
  ULONG style;
};

// While set, WinMessageBox records the request and returns what the responder
// answers instead of showing a box. Pass an empty function to show boxes again.
void PlatformSetMessageBoxResponder(std::function<ULONG(const MessageBoxRequest&)> responder);

// Dispatches every queued and pending message, paints every invalid window and
// delivers due timers until nothing is left to do or the time limit (ms) passes.
void PlatformRunUntilIdle(int limitMs = 2000);

// The interval (ms) of window hwnd's timer id while it runs, else 0.
ULONG PlatformTimerInterval(HWND hwnd, ULONG id);
// While held, running timers bring no WM_TIMER: a test delivers the ticks itself,
// so that how many there are never depends on how long the loop ran.
void PlatformHoldTimers(bool hold);

// Runs the loop until predicate holds or the limit passes; returns the predicate.
bool PlatformRunUntil(const std::function<bool()>& predicate, int limitMs = 5000);

// Whether a WM_QUIT reached the queue while the loop ran for a test; reset clears it.
bool PlatformQuitSeen(bool reset = true);

// The desktop session ends (the user logs out): WM_QUIT reaches the queue unless
// the queue refuses shutdown requests.
void PlatformEndSession();

// The title and the visibility of the task-list entry, as the desktop shows it.
std::string PlatformSwitchEntryTitle(HSWITCH handle);

// The window records the layer holds: the live windows' and those of destroyed
// windows not yet freed (they go between two messages).
std::size_t PlatformWindowRecordCount();

// Reads a pixel (0x00RRGGBB) of the window's backing image, window coordinates.
COLOR PlatformQueryPixel(HWND hwnd, LONG x, LONG y);

// The text the desktop shows for a window, as UTF-8: a top-level window's title,
// an entry field's or a static text's contents, a list box's item.
std::string PlatformShownText(HWND hwnd, LONG item = -1);

// How far a list box scrolls sideways, in pixels: 0 when its widest item fits.
LONG PlatformListSidewaysRange(HWND list);

// The sizes (in pixels, smallest first) of the icon the desktop is given for a
// frame window, and for the program's windows in general with a null handle.
std::vector<int> PlatformWindowIconSizes(HWND frame);

// While on, a read-only DosOpen takes a FIFO as if it were a regular file, so
// that a test can give the program a file whose read does not return until the
// test writes to it (as a file on a stalled mount does).
void PlatformOpenFifosAsFiles(bool accept);

// As if no window had been shown yet: the next window shown makes the first
// picture due again, for limitMs at most.
void PlatformForgetFirstPicture(int limitMs);

// Presses and releases a key with KC_SHIFT / KC_CTRL / KC_ALT as the user does:
// accelerators and menu mnemonics see it first, then the window with the focus.
BOOL PlatformPressKeyWith(HWND hwnd, USHORT virtualKey, USHORT kcFlags, char character = 0);

// Drags a text/uri-list onto the window's top-level window and drops it, as a file
// manager does; TRUE when the window took the drop.
BOOL PlatformDropUriList(HWND hwnd, const std::string& uriList);

// Turns the mouse wheel over the window by dx, dy (120 a notch; dx is the
// horizontal wheel) with KC_SHIFT / KC_CTRL held.
BOOL PlatformTurnWheel(HWND hwnd, int dx, int dy, USHORT kcFlags);

// The desktop clipboard's text as another program would paste it (UTF-8).
std::string PlatformDesktopClipboardText();

// While on, a file watch started looks at its file once a second instead of
// asking the kernel for notice, as on a file system without notification.
void PlatformForceFileWatchPolling(bool force);

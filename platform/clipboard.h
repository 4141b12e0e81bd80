// The desktop's clipboard and the X11 primary selection. Text crosses as the
// program builds it (UTF-8, CR LF after each line); the desktop gets it
// in its own convention (LF line ends), so that a paste elsewhere shows
// what the viewer shows.
#pragma once

#include "platform/memory.h"
#include "platform/types.h"

inline constexpr ULONG CF_TEXT = 1;
// WinSetClipbrdData: the data is a segment selector.
inline constexpr ULONG CFI_SELECTOR = 0x0100;

BOOL WinOpenClipbrd(HAB hab);
// Gives up the clipboard's current content (the segments it was given are freed).
BOOL WinEmptyClipbrd(HAB hab);
// CF_TEXT with CFI_SELECTOR: data is a segment holding zero-terminated text,
// which becomes the clipboard's; the caller must not use or free it afterwards.
BOOL WinSetClipbrdData(HAB hab, ULONG data, ULONG format, ULONG flags);
// CF_TEXT: a segment of the clipboard's holding its text in the program's form,
// zero-terminated; 0 when the clipboard holds no text. The segment stays the
// clipboard's.
ULONG WinQueryClipbrdData(HAB hab, ULONG format);
BOOL WinCloseClipbrd(HAB hab);

// The primary selection (middle-click paste). Offering it makes no text yet:
// provide is called, on the main thread, only when another program asks for the
// text, and writes at most size bytes of text in the program's form (zero-
// terminated) into buffer. A null provide withdraws the offer.
using SelectionTextProvider = void (*)(char* buffer, ULONG size);
BOOL WinOfferPrimarySelection(HAB hab, SelectionTextProvider provide);

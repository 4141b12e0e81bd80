// The main client window's procedure and the state it keeps.
#pragma once

#include "platform/window.h"

extern int windowActive;
extern COLOR windowTextColor;
extern COLOR windowColor;
extern COLOR staticTextColor;

MRESULT WNDPROC(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// The Mark-mode cursor at (cursorX, cursorY): created flashing, one line high.
void CreateMarkCursor(HWND hwnd);

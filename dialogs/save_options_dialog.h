// The Save Options dialog (IDD_SAVEOPTIONS), run modally by the Save command with
// the main client window as its owner, and the font text it shows.
#pragma once

#include "platform/window.h"

// The font in use as "10 pt Name", then " Bold" and " Italic" as its selection
// has them. Every piece after the number is cut to what fits, so the text never
// exceeds size - 1 characters; empty when the font table has no such face.
// Returns the length written.
int FontDescription(char* buffer, int size);

// "Cannot save the options in " and the profile's path, the reason below, in a
// box owned by owner: after a write of the option records failed.
void ShowSaveFailure(HWND owner);

MRESULT OPTIONSAVEDLG(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

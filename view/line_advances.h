// The display text of one line (a hex row in hex display) with the advance of
// each of its characters, as the window draws it: what hit-testing and the Mark
// cursor walk along.
#pragma once

#include "platform/positions.h"
#include "platform/types.h"
#include "view/text_view.h"

// Room for a text line or a hex row and its terminating zero.
inline constexpr int LINE_ADVANCES_SIZE = 256;

// Fills text (zero-terminated, tabs kept) and advances (one per character) for
// line, in the current display mode, font and tab interval. Returns the number
// of characters, 0 for no line.
int LineAdvances(FileBuffer& document, ViewRow line, char* text, LONG* advances);

// The number of lines (hex rows) there are to select in view.
ViewRowCount SelectableLines(const TextView& view);

// What Select All covers in view as the display stands: every line (hex row)
// there is to select, the last one to its end.
SelectionRange SelectAllRange(const TextView& view);

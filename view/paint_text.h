// PaintText: the main client window's WM_PAINT. Draws the document lines in the
// update rectangle in the current display mode and font, shows the search hit,
// re-inverts the selection and reports the width the horizontal range must follow.
#pragma once

#include "platform/types.h"

struct ViewState;

struct ViewColors {
  COLOR windowText;
  COLOR window;
  COLOR staticText;
};

inline constexpr int CHAR_INCREMENTS_SIZE = 255;

// One advance per character of the run being drawn.
extern LONG charIncrements[CHAR_INCREMENTS_SIZE];
// Pixel width of one hex-dump row: 60 times the width of D.
extern SHORT hexRowWidth;

// Returns the document's width in pixels when the horizontal range must follow
// it: in hex display the row width; in text display the longest line's, once a
// painted line is wider than the range reaches. Otherwise 0. The view is only read.
LONG PaintText(HPS hps, const RECTL& update, const ViewState& view, const ViewColors& colors);

// Draws columns 0..43 of a hex row from the current position; returns the
// character block (column 44 on), leaving the position at its start.
char* DrawHexPrefix(HPS hps, char* row, const ViewColors& colors);

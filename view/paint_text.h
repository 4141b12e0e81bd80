// PaintText: the main client window's WM_PAINT. Draws the document lines in the
// update rectangle in the current display mode and font, shows the document's
// search hit, re-inverts the selection and reports the width the horizontal range must follow.
#pragma once

#include "platform/types.h"

struct Document;
struct TextView;

struct ViewColors {
  COLOR windowText;
  COLOR window;
  COLOR staticText;
};

// Returns the document's width in pixels when the horizontal range must follow
// it: in hex display the row width; in text display the longest line's, once a
// painted line is wider than the range reaches. Otherwise 0. Of the view only
// the advances and the row width that painting measures change.
LONG PaintText(HPS hps, const RECTL& update, Document& document, TextView& view,
               const ViewColors& colors);

// Draws columns 0..43 of a hex row from the current position; returns the
// character block (column 44 on), leaving the position at its start.
char* DrawHexPrefix(TextView& view, HPS hps, char* row, const ViewColors& colors);

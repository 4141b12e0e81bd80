// Measures of the font the views draw their text in, loaded whenever the font
// changes and read by scrolling, painting, selection and the help window.
#pragma once

#include "platform/types.h"

struct DisplayMetrics {
  // Until the fonts are loaded these stand for an average screen font, so that
  // nothing divides by zero.
  SHORT lineHeight = 16;       // lMaxBaselineExt: from one baseline to the next
  SHORT averageCharWidth = 8;  // lAveCharWidth
  SHORT maxDescender = 0;      // lMaxDescender: the baseline's height in a row
  SHORT externalLeading = 0;
  SHORT emIncrement = 0;
  SHORT maxCharIncrement = 0;
  LONG widthTable[256] = {};  // advance of each byte value, code page 850
  // Where in a row the text pointer's hotspot falls, for telling which row it points at.
  SHORT pointerRowOffset = 0;
};

extern DisplayMetrics displayMetrics;

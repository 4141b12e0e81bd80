// Seam for tests of font enumeration: the fonts the display offers, replaced by
// a table of records. Never used by the program.
#pragma once

#include "platform/fonts.h"

// From now on GpiQueryFonts reports these count records in this order (none when
// count is 0), and GpiCreateLogFont accepts their match numbers; a face the
// desktop lacks is drawn in its nearest font.
void PlatformSetFontList(const FONTMETRICS* fonts, LONG count);
// Brings back the desktop's own fonts.
void PlatformUseDesktopFonts();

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
// Forgets the table of the desktop's fonts and the font files the layer
// registered, as a new start of the program finds them: the next use builds the
// table again, from the copy kept beside the profile when that is still valid.
void PlatformForgetDesktopFonts();

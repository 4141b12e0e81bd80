// Seams for the benchmarks: floors measured with the toolkit's plain calls in
// the same run. Never used by the program.
#pragma once

#include <string>
#include <vector>

#include "platform/types.h"

// Milliseconds that plain drawText calls take to draw lines (one per row of
// lineHeight pixels) into an image of cx x cy pixels, in the font that hps has
// selected, averaged over repeats. The lines are code page 850, or UTF-8.
double PlatformDrawTextFloorMs(HPS hps, LONG cx, LONG cy, LONG lineHeight,
                               const std::vector<std::string>& lines, int repeats,
                               bool utf8 = false);

// Forgets the directory read last by this thread, so that the next search reads
// its directory again as a first listing does.
void PlatformForgetDirectoryListing();

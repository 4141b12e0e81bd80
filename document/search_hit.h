// The last search hit: shown highlighted, and where Next and Reverse go on from.
#pragma once

#include "platform/positions.h"
#include "platform/types.h"

// Field order as in the selection's range, so both can be handled alike; lines are
// the view's rows, as there.
struct SearchHit {
  USHORT active = 0;  // 1 while a hit is shown and the search may continue from it
  ViewRow startLine{};
  ViewRow endLine{};
  Column startColumn{0};
  USHORT lastLineCount = 0;
  // 1 once a change of display took the hit away: its rows and columns meant
  // other text there. Next and Reverse then search from the view.
  USHORT fromView = 0;
};

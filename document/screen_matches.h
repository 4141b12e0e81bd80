// Every match of the last search among the rows a view shows, marked lightly
// beside the hit until the next search or Esc. Found again, through the search
// itself, only when the rows, the display or the file read so far change.
#pragma once

#include <vector>

#include "document/search_hit.h"
#include "platform/positions.h"
#include "platform/types.h"

struct Document;

struct ScreenMatches {
  bool shown = false;
  // What marks were found for.
  bool valid = false;
  ViewRow top{};
  ViewRowCount rows{};
  ViewRowCount viewRows{};
  USHORT displayMode = 0;
  USHORT lineNumbers = 0;
  std::vector<SearchHit> marks;
};

// After a search from the dialog: its matches are shown when it found one.
void ShowScreenMatches(Document& document, bool shown);

// The matches that start on the rows [top, top + rows) of the current display,
// of a view of viewRows rows; none while they are not shown. Main thread.
const std::vector<SearchHit>& QueryScreenMatches(Document& document, ViewRow top, ViewRowCount rows,
                                                 ViewRowCount viewRows);

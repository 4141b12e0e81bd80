// Finding the matches on screen: the search run again and again from the top
// row, each time just after the last match, within the rows shown.
#include "document/screen_matches.h"

#include <algorithm>

#include "document/document.h"
#include "document/file_buffer.h"
#include "settings/options.h"

namespace {

// Enough for a screen full of matches; a pattern that matches everywhere stops
// there rather than make every paint slow.
constexpr std::size_t MAX_MARKS = 2048;

}  // namespace

void ShowScreenMatches(Document& document, bool shown) {
  document.screenMatches = ScreenMatches{};
  document.screenMatches.shown = shown;
}

const std::vector<SearchHit>& QueryScreenMatches(Document& document, ViewRow top, ViewRowCount rows,
                                                 ViewRowCount viewRows) {
  ScreenMatches& screen = document.screenMatches;
  static const std::vector<SearchHit> none;
  if (!screen.shown) return none;
  if (screen.valid && screen.top == top && screen.rows == rows && screen.viewRows == viewRows &&
      screen.displayMode == displayOptions.displayMode &&
      screen.lineNumbers == displayOptions.lineNumbers)
    return screen.marks;
  screen.valid = true;
  screen.top = top;
  screen.rows = rows;
  screen.viewRows = viewRows;
  screen.displayMode = displayOptions.displayMode;
  screen.lineNumbers = displayOptions.lineNumbers;
  screen.marks.clear();

  const FileBuffer& fb = document.fileBuffer;
  if (!fb.blockTable || top >= ViewRow{0} + viewRows) return screen.marks;
  HFILE file = 0;
  bool own = DosDupHandle(fb.fileHandle, &file) != FALSE;
  if (!own) file = fb.fileHandle;
  SearchDocument doc = SnapshotDocument(fb);
  SearchQuery query = CurrentQuery(document.searchState);
  PatternError error;
  if (!FitPatternToQuery(document.searchState, query, &error)) return screen.marks;
  ViewRowCount limit = std::min(viewRows, (top + rows) - ViewRow{0});
  SearchRange range{top, StartKind::ALL, 0, true, limit};
  while (screen.marks.size() < MAX_MARKS) {
    SearchFound found =
        RunAnySearch(file, doc, document.searchState.pattern, query, range, nullptr);
    if (!found.found) break;
    SearchHit mark;
    mark.active = 1;
    mark.startLine = found.startLine;
    mark.endLine = found.endLine;
    mark.startColumn = Column{found.startColumn};
    mark.lastLineCount = static_cast<USHORT>(found.lastLineCount);
    if (found.endLine > found.startLine || found.lastLineCount > 0) screen.marks.push_back(mark);
    range = {found.startLine, StartKind::AFTER, found.startColumn, true, limit};
  }
  if (own) DosClose(file);
  return screen.marks;
}

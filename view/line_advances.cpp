// Advances as PaintText and DrawHexPrefix lay the characters out.
#include "view/line_advances.h"

#include <algorithm>
#include <cstring>

#include "document/file_buffer.h"
#include "document/formatting.h"
#include "settings/options.h"
#include "settings/view_state.h"
#include "view/display_metrics.h"
#include "view/measure_text.h"

namespace {

// A row's address is 9 characters below 4 GiB; a longer one shifts the rest.
constexpr int ADDRESS_LENGTH = 9;
constexpr int HEX_BLOCK_LENGTH = 16;

// Address and digits are drawn in the width of D, the colon in its own, the three
// blanks as one average character each.
void HexPrefixAdvances(int rowLength, LONG* advances) {
  const LONG* widths = displayMetrics.widthTable;
  int addressLength = ADDRESS_LENGTH + (rowLength - HEX_ROW_LENGTH);
  int prefix = rowLength - HEX_BLOCK_LENGTH;
  for (int i = 0; i < prefix; ++i) advances[i] = CharWidth(widths, 'D');
  for (int colon = addressLength - 5; colon > 0; colon -= 5)
    advances[colon] = CharWidth(widths, ':');
  int firstBlank = addressLength;
  int groupWidth = 8 * 2 + 1;
  for (int blank = firstBlank; blank < prefix; blank += groupWidth)
    advances[blank] = displayMetrics.averageCharWidth;
}

}  // namespace

int LineAdvances(FileBuffer& document, ViewRow line, char* text, LONG* advances) {
  char scratch[LINE_ADVANCES_SIZE];
  const int tab = displayOptions.tabInterval;
  if (displayOptions.displayMode & DISPLAY_HEX) {
    int n = GetHexRow(document, HexRowOf(line), text);
    if (n < HEX_BLOCK_LENGTH) return 0;
    HexPrefixAdvances(n, advances);
    int prefix = n - HEX_BLOCK_LENGTH;
    std::memcpy(scratch, text + prefix, HEX_BLOCK_LENGTH);
    MeasureText(displayMetrics.widthTable, scratch, HEX_BLOCK_LENGTH, tab, advances + prefix);
    return n;
  }
  int n = GetLineText(document, LineOf(line), text);
  std::memcpy(scratch, text, static_cast<std::size_t>(n));
  MeasureLineText(displayMetrics.widthTable, scratch, n, tab, advances);
  return n;
}

ViewRowCount SelectableLines(const TextView& view) {
  if (displayOptions.displayMode & DISPLAY_HEX)
    return ViewRowsOf(RowsBefore(view.fileBuffer->fileSize.load()));
  return std::min(view.lineCount, ViewRowsOf(view.fileBuffer->linesAvailable.load()));
}

SelectionRange SelectAllRange(const TextView& view) {
  ViewRow last = std::max(ViewRow{0} + SelectableLines(view) - ViewRowCount{1}, ViewRow{0});
  char text[LINE_ADVANCES_SIZE];
  LONG advances[LINE_ADVANCES_SIZE];
  int length = LineAdvances(*view.fileBuffer, last, text, advances);
  return SelectionRange{ViewRow{0}, last, Column{0}, Column{length}};
}

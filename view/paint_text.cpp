// PaintText and DrawHexPrefix: every paint formats the visible lines afresh from
// the document and draws each run with the advances MeasureText gives it.
#include "view/paint_text.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "document/document.h"
#include "document/file_buffer.h"
#include "document/formatting.h"
#include "platform/fonts.h"
#include "platform/graphics.h"
#include "platform/window.h"
#include "settings/options.h"
#include "settings/view_state.h"
#include "view/display_metrics.h"
#include "view/fonts.h"
#include "view/measure_text.h"
#include "view/text_view.h"
#include "view/track_selection.h"

namespace {

// The address of a row below 4 GiB; a longer one shifts the rest of the row.
constexpr int ADDRESS_LENGTH = 9;
constexpr int HEX_GROUP_BYTES = 8;

// utf8: the run is text of the UTF-8 display, whose characters take one or more
// bytes.
void DrawRun(HPS hps, const RECTL& clip, const char* text, int count, const LONG* advances,
             bool utf8) {
  ULONG options = CHS_CLIP | CHS_VECTOR | (utf8 ? CHS_UTF8 : 0);
  if (count > 0) GpiCharStringPos(hps, &clip, options, count, text, advances);
}

void StepOverBlank(HPS hps) {
  POINTL p;
  GpiQueryCurrentPosition(hps, &p);
  p.x += displayMetrics.averageCharWidth;
  GpiMove(hps, &p);
}

// What a character of a run is drawn as: plain, a match on screen, or the hit.
enum : char { PLAIN, MARK, HIT };

// Gives the characters of run (its first at runStartColumn of line's text) that
// the hit record covers on line the style.
void StyleCovered(const SearchHit& hit, ViewRow line, int count, int runStartColumn, char style,
                  char* styles) {
  if (line < hit.startLine || line > hit.endLine) return;
  int first = 0;
  if (line == hit.startLine) first = std::clamp(hit.startColumn.value() - runStartColumn, 0, count);
  int end = count;
  if (line == hit.endLine) {
    int base = line == hit.startLine ? first : 0;
    end = std::clamp(base + hit.lastLineCount, first, count);
  }
  std::fill(styles + first, styles + end, style);
}

// The run of one line in pieces of one style each: the matches on screen on a
// light background, the hit highlighted.
void DrawMarked(const char* styles, const LONG* charIncrements, HPS hps, const RECTL& clip,
                const char* run, int count, bool utf8, const ViewColors& colors, COLOR markColor) {
  for (int from = 0; from < count;) {
    int to = from + 1;
    while (to < count && styles[to] == styles[from]) ++to;
    if (styles[from] != PLAIN) {
      GpiSetBackColor(hps, styles[from] == HIT ? colors.staticText : markColor);
      GpiSetBackMix(hps, BM_OVERPAINT);
      GpiSetColor(hps, styles[from] == HIT ? colors.window : colors.windowText);
    }
    DrawRun(hps, clip, run + from, to - from, charIncrements + from, utf8);
    if (styles[from] != PLAIN) {
      GpiSetBackColor(hps, colors.window);
      GpiSetBackMix(hps, BM_LEAVEALONE);
      GpiSetColor(hps, colors.windowText);
    }
    from = to;
  }
}

// Two parts the window's background to one of the highlight's: light in any
// theme, and still told apart from the hit.
COLOR MarkColor(const ViewColors& colors) {
  COLOR mixed = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    COLOR window = (colors.window >> shift) & 0xFF;
    COLOR highlight = (colors.staticText >> shift) & 0xFF;
    mixed |= ((2 * window + highlight) / 3) << shift;
  }
  return mixed;
}

}  // namespace

char* DrawHexPrefix(TextView& view, HPS hps, char* row, const ViewColors& colors) {
  LONG* charIncrements = view.charIncrements;
  const LONG* widths = displayMetrics.widthTable;
  int rowLength = static_cast<int>(std::strlen(row));
  int addressLength = ADDRESS_LENGTH + (rowLength - HEX_ROW_LENGTH);
  for (int i = 0; i < addressLength; ++i) charIncrements[i] = CharWidth(widths, 'D');
  for (int colon = addressLength - 5; colon > 0; colon -= 5)
    charIncrements[colon] = CharWidth(widths, ':');
  GpiCharStringPos(hps, nullptr, CHS_VECTOR, addressLength, row, charIncrements);
  StepOverBlank(hps);
  const char* digits = row + addressLength + 1;
  charIncrements[0] = charIncrements[1] = CharWidth(widths, 'D');
  for (int group = 0; group < 2; ++group) {
    for (int b = 0; b < HEX_GROUP_BYTES; ++b) {
      GpiSetColor(hps, b % 2 == 0 ? colors.staticText : colors.windowText);
      GpiCharStringPos(hps, nullptr, CHS_VECTOR, 2, digits, charIncrements);
      digits += 2;
    }
    StepOverBlank(hps);
    ++digits;
  }
  GpiSetColor(hps, colors.windowText);
  view.hexRowWidth = static_cast<SHORT>(rowLength * CharWidth(widths, 'D'));
  return row + rowLength - 16;
}

LONG PaintText(HPS hps, const RECTL& update, Document& document, TextView& view,
               const ViewColors& colors) {
  const SearchHit& searchHit = document.searchHit;
  FileBuffer& fileBuffer = document.fileBuffer;
  GpiCreateLogColorTable(hps, LCOL_RESET, LCOLF_RGB, 0, 0, nullptr);
  // The update rectangle covers all the paint may change: erasing the whole
  // window first would fill the same pixels twice.
  WinFillRect(hps, &update, colors.window);
  GpiSetColor(hps, colors.windowText);
  if (!fileBuffer.documentName[0]) return 0;

  if (fontChoice.fontId != 0) {
    CreateViewFont(hps, static_cast<LONG>(fontChoice.fontId),
                   static_cast<SHORT>(fontChoice.faceIndex),
                   static_cast<SHORT>(fontChoice.sizeIndex), fontChoice.selection);
    GpiSetCharSet(hps, static_cast<LONG>(fontChoice.fontId));
  }

  const bool hex = (displayOptions.displayMode & DISPLAY_HEX) != 0;
  const bool utf8 = !hex && ShownTextForm() == TextForm::UTF8;
  const LONG h = std::max<LONG>(displayMetrics.lineHeight, 1);
  const ViewRow end = ViewRow{0} + view.lineCount;
  ViewRow first = view.topLine + ViewRowCount((view.cyClient - update.yTop) / h);
  first = std::max(first, ViewRow{0});
  ViewRow last = view.topLine + ViewRowCount((view.cyClient - update.yBottom) / h + 1);
  last = std::min(last, end);
  if (first > ViewRow{0}) --first;
  if (last < end) ++last;

  RECTL grown{std::max<LONG>(update.xLeft - displayMetrics.averageCharWidth, 0), update.yBottom - h,
              update.xRight + displayMetrics.averageCharWidth, update.yTop + h};
  HRGN region = GpiCreateRegion(hps, 1, &grown);
  GpiSetClipRegion(hps, region, nullptr);

  const std::vector<SearchHit>& marks = QueryScreenMatches(
      document, view.topLine, ViewRowCount(view.cyClient / h + 1), view.lineCount);
  const COLOR markColor = MarkColor(colors);
  char styles[std::max(LINE_TEXT_BUFFER_SIZE, HEX_ROW_BUFFER_SIZE)];

  POINTL at{-view.hScrollPos,
            static_cast<LONG>(view.cyClient - ((first - view.topLine).value() + 1) * h +
                              displayMetrics.maxDescender)};
  LONG widest = 0;
  char text[std::max(LINE_TEXT_BUFFER_SIZE, HEX_ROW_BUFFER_SIZE)];
  for (ViewRow line = first; line < last; ++line) {
    GpiMove(hps, &at);
    char* run;
    int count;
    int runStartColumn = 0;
    if (hex) {
      if (GetHexRow(fileBuffer, HexRowOf(line), text) == 0) break;
      run = DrawHexPrefix(view, hps, text, colors);
      count = 16;
      runStartColumn = static_cast<int>(run - text);
    } else {
      count = GetLineText(fileBuffer, LineOf(line), text);
      run = text;
    }
    LONG width = hex ? MeasureText(displayMetrics.widthTable, run, count,
                                   displayOptions.tabInterval, view.charIncrements)
                     : MeasureLineText(displayMetrics.widthTable, run, count,
                                       displayOptions.tabInterval, view.charIncrements);
    std::fill(styles, styles + count, PLAIN);
    bool marked = false;
    for (const SearchHit& mark : marks) {
      if (line < mark.startLine || line > mark.endLine) continue;
      StyleCovered(mark, line, count, runStartColumn, MARK, styles);
      marked = true;
    }
    if (searchHit.active && line >= searchHit.startLine && line <= searchHit.endLine) {
      StyleCovered(searchHit, line, count, runStartColumn, HIT, styles);
      marked = true;
    }
    if (marked)
      DrawMarked(styles, view.charIncrements, hps, update, run, count, utf8, colors, markColor);
    else
      DrawRun(hps, update, run, count, view.charIncrements, utf8);
    widest = std::max(widest, width);
    at.y -= h;
  }

  // Inversion is an exclusive-or: the repainted area looks selected again.
  if (view.selection.shown || view.selection.tracking)
    InvertSelectionBand(view, hps);
  else if (view.selection.selectAll)
    WinInvertRect(hps, &grown);
  GpiSetClipRegion(hps, 0, nullptr);
  GpiDestroyRegion(hps, region);

  LONG extent = 0;
  if (hex)
    extent = view.hexRowWidth;
  else if (widest - view.cxClient > view.hScrollMax)
    // A line of fewer bytes than the longest may still be wider: its tabs, its
    // characters of two cells.
    extent = std::max(
        widest, MeasureLongestLine(fileBuffer, displayMetrics.widthTable, LinesOf(view.lineCount)));

  GpiSetCharSet(hps, 0);
  if (fontChoice.fontId != 0) GpiDeleteSetId(hps, static_cast<LONG>(fontChoice.fontId));
  return extent;
}

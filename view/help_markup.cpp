// Splitting, measuring and placing the lines of the markup texts.
#include "view/help_markup.h"

#include <algorithm>
#include <cstring>

namespace {

// The position of the tab in a K line, or length when it has none.
int KeyEnd(const MarkupLine& line) {
  // The search covers the code character as well, so the result counts from line.start. Without a
  // tab it equals length, which callers take to mean that there is no description.
  const void* tab = std::memchr(line.start, '\t', static_cast<std::size_t>(line.length));
  return tab ? static_cast<int>(static_cast<const char*>(tab) - line.start) : line.length;
}

}  // namespace

int SplitMarkupLines(const char* text, std::size_t size, MarkupLine* table, int capacity) {
  int count = 0;
  std::size_t pos = 0;
  while (pos < size && count < capacity) {
    // The limit makes long lines continue in the next entry: 300 characters without a carriage
    // return become entries of 255 and 45.
    std::size_t limit = std::min(size, pos + MARKUP_MAX_LINE);
    std::size_t end = pos;
    while (end < limit && text[end] != '\r') ++end;
    // Entries point into text and copy nothing, so text must outlive the table. An empty line
    // still takes an entry, of length 0.
    table[count++] = MarkupLine{text + pos, static_cast<int>(end - pos)};
    // Testing again here lets a line of exactly 255 characters take its own line end; otherwise
    // the next pass would add an empty entry. A line feed is skipped only after a carriage return;
    // alone it stays in the line.
    if (end < size && text[end] == '\r') {
      ++end;
      if (end < size && text[end] == '\n') ++end;
    }
    pos = end;
  }
  return count;
}

LONG MeasureChars(const LONG* widthTable, const char* text, int count) {
  LONG width = 0;
  for (int i = 0; i < count && text[i]; ++i) width += widthTable[static_cast<unsigned char>(text[i])];
  return width;
}

HelpMeasure MeasureHelpLines(const MarkupLine* lines, int count, const LONG* widthTable,
                             LONG averageCharWidth) {
  HelpMeasure m;
  for (int i = 0; i < count; ++i) {
    const MarkupLine& line = lines[i];
    LONG width;
    if (line.Code() == MARKUP_KEY) {
      int keyEnd = KeyEnd(line);
      LONG keyWidth = MeasureChars(widthTable, line.start, keyEnd);
      if (keyWidth > m.widestKeyWidth) {
        m.widestKeyWidth = keyWidth;
        m.widestKey = MarkupLine{line.start, keyEnd};
      }
      // For a K line without a tab, keyEnd + 1 would lie past the end; the minimum leaves zero
      // characters to measure.
      int rest = std::min(line.length, keyEnd + 1);
      width = m.widestKeyWidth + MeasureChars(widthTable, line.start + rest, line.length - rest);
    } else {
      width = MeasureChars(widthTable, line.start, line.length);
      if (line.Code() == MARKUP_INDENT) width += 10 * averageCharWidth;
    }
    m.widestLine = std::max(m.widestLine, width);
  }
  return m;
}

HelpLineLayout LayoutHelpLine(const MarkupLine& line, const LONG* widthTable,
                              LONG averageCharWidth, LONG keyColumn, LONG cxClient) {
  HelpLineLayout layout;
  if (line.length == 0 || line.Code() == MARKUP_BLANK) return layout;
  const char* text = line.start + 1;
  int length = line.length - 1;
  // run refers to the first slot inside layout, so the changes made in the switch reach the
  // result. Codes without a case keep the plain run at one average character.
  HelpRun& run = layout.runs[layout.runCount++];
  run = HelpRun{averageCharWidth, false, text, length};
  switch (line.Code()) {
    case MARKUP_TITLE:
      run.highlight = true;
      // A title 200 wide in a window of 600 starts at 300 - 100 = 200; one wider than the window
      // gets a negative x.
      run.x = cxClient / 2 - MeasureChars(widthTable, text, length) / 2;
      break;
    case MARKUP_SUBJECT:
      run.highlight = true;
      break;
    case MARKUP_INDENT:
      run.x = 10 * averageCharWidth;
      break;
    case MARKUP_KEY: {
      int keyEnd = KeyEnd(line);
      run.highlight = true;
      // keyEnd counts the code character, which the run leaves out. For K, a, b, tab, c, d it is
      // 3, so the key run has 2 characters and the description starts at offset 4 with 6 - 3 - 1 =
      // 2.
      run.length = keyEnd - 1;
      if (keyEnd < line.length)
        layout.runs[layout.runCount++] = HelpRun{keyColumn + averageCharWidth, false,
                                                 line.start + keyEnd + 1, line.length - keyEnd - 1};
      break;
    }
  }
  return layout;
}

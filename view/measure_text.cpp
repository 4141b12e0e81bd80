// Text widths with tab expansion and the widths of the widest document lines.
#include "view/measure_text.h"

#include <algorithm>
#include <cstring>

#include "document/file_buffer.h"
#include "document/formatting.h"
#include "platform/characters.h"
#include "platform/utf8.h"
#include "settings/options.h"

namespace {

constexpr unsigned char TAB = '\t';

}  // namespace

LONG MeasureText(const LONG* widthTable, char* text, int count, int tabInterval, LONG* advances) {
  // A zero width here would make the tab division below fail, hence the test at each tab.
  const LONG tabWidth = CharWidth(widthTable, ' ') * tabInterval;
  LONG total = 0;
  for (int i = 0; i < count && text[i] != '\0'; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    LONG advance;
    if (c == TAB) {
      // With spaces 6 wide and an interval of 8, stops are 48 apart: a tab at 100 advances (2 + 1)
      // * 48 - 100 = 44, and one at 48 advances a full 48.
      advance = tabWidth == 0 ? 0 : (total / tabWidth + 1) * tabWidth - total;
      text[i] = ' ';
    } else {
      advance = widthTable[c];
    }
    total += advance;
    if (advances) advances[i] = advance;
  }
  return total;
}

LONG MeasureUtf8Text(const LONG* widthTable, char* text, int count, int tabInterval,
                     LONG* advances) {
  const LONG tabWidth = CharWidth(widthTable, ' ') * tabInterval;
  const LONG cellWidth = CharWidth(widthTable, '0');
  const BYTE* bytes = reinterpret_cast<const BYTE*>(text);
  LONG total = 0;
  for (int i = 0; i < count && text[i] != '\0';) {
    BYTE c = bytes[i];
    LONG advance;
    int length = 1;
    if (c == TAB) {
      advance = tabWidth == 0 ? 0 : (total / tabWidth + 1) * tabWidth - total;
      text[i] = ' ';
    } else if (c < 0x80) {
      advance = widthTable[c];
    } else {
      // The remaining count bounds the sequence to the run, and the minimum of 1 keeps the loop
      // moving past a byte that begins no character.
      length = std::max(Utf8SequenceLength(bytes + i, static_cast<ULONG>(count - i)), 1);
      advance =
          length == 1 ? cellWidth : cellWidth * CharacterCells(Utf8CodePoint(bytes + i, length));
    }
    total += advance;
    if (advances) {
      advances[i] = advance;
      // The zeros keep advances indexed by byte, like the text, so PaintText can start a piece at
      // the same offset in both. A three-byte character of two cells, with digits 8 wide, gives
      // 16, 0, 0.
      for (int k = 1; k < length; ++k) advances[i + k] = 0;
    }
    i += length;
  }
  return total;
}

LONG MeasureLineText(const LONG* widthTable, char* text, int count, int tabInterval,
                     LONG* advances) {
  if (ShownTextForm() == TextForm::UTF8)
    return MeasureUtf8Text(widthTable, text, count, tabInterval, advances);
  return MeasureText(widthTable, text, count, tabInterval, advances);
}

LONG HexRowWidth(const LONG* widthTable, FileOffset fileSize) {
  // DrawHexPrefix sets hexRowWidth by the same rule, from the length of the row it draws.
  return HexRowLength(fileSize) * CharWidth(widthTable, 'D');
}

LONG MeasureLongestLine(const FileBuffer& document, const LONG* widthTable, LineCount lineCount) {
  char raw[LINE_TEXT_BUFFER_SIZE];
  int length = QueryLongestLine(document, raw);
  // The line feed has to go first: for a line ending in both, the carriage return is last only
  // once the line feed is gone.
  if (length > 0 && raw[length - 1] == '\n') --length;
  if (length > 0 && raw[length - 1] == '\r') --length;

  char text[LINE_TEXT_BUFFER_SIZE + LINE_NUMBER_BUFFER_SIZE];
  int count = 0;
  // The widest number field is the last line's; every other has as many digits
  // or fewer.
  if (displayOptions.lineNumbers)
    count = FormatLineNumber(std::max<std::int64_t>(lineCount.value(), 1), text);
  const char* chars = LineTextChars(ShownTextForm());
  // count already includes the line-number field, so field and text together stop at
  // MAX_LINE_LENGTH.
  for (int i = 0; i < length && count < MAX_LINE_LENGTH; ++i)
    text[count++] = chars[static_cast<unsigned char>(raw[i])];
  text[count] = '\0';
  // Measuring number and text as one run makes tab stops count from the start of the number field.
  // Tabs are overwritten only in the local copy, and no advances are needed for a width.
  return MeasureLineText(widthTable, text, count, displayOptions.tabInterval, nullptr);
}

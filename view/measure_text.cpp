// Text widths with tab expansion and the widths of the widest document lines.
#include "view/measure_text.h"

#include <cstring>

#include "document/file_buffer.h"
#include "document/formatting.h"
#include "settings/options.h"

namespace {

constexpr unsigned char TAB = '\t';

// As the text display turns a byte into a character: a tab and 32..126 stay, the
// rest shows as a blank.
char DisplayCharacter(unsigned char c, bool sevenBit) {
  if (sevenBit) c &= 0x7F;
  return (c == TAB || (c >= 32 && c <= 126)) ? static_cast<char>(c) : ' ';
}

}  // namespace

LONG MeasureText(const LONG* widthTable, char* text, int count, int tabInterval, LONG* advances) {
  const LONG tabWidth = widthTable[' '] * tabInterval;
  LONG total = 0;
  for (int i = 0; i < count && text[i] != '\0'; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    LONG advance;
    if (c == TAB) {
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

LONG HexRowWidth(const LONG* widthTable, FileOffset fileSize) {
  return HexRowLength(fileSize) * widthTable['D'];
}

LONG MeasureLongestLine(const FileBuffer& document, const LONG* widthTable, LineCount lineCount) {
  char raw[LINE_TEXT_BUFFER_SIZE];
  int length = QueryLongestLine(document, raw);
  if (length > 0 && raw[length - 1] == '\n') --length;
  if (length > 0 && raw[length - 1] == '\r') --length;

  char text[LINE_TEXT_BUFFER_SIZE + LINE_NUMBER_BUFFER_SIZE];
  int count = 0;
  // The widest number field is the last line's; every other has as many digits
  // or fewer.
  if (displayOptions.lineNumbers)
    count = FormatLineNumber(std::max<std::int64_t>(lineCount.value(), 1), text);
  bool sevenBit = (displayOptions.displayMode & DISPLAY_7BIT) != 0;
  for (int i = 0; i < length && count < MAX_LINE_LENGTH; ++i)
    text[count++] = DisplayCharacter(static_cast<unsigned char>(raw[i]), sevenBit);
  text[count] = '\0';
  return MeasureText(widthTable, text, count, displayOptions.tabInterval, nullptr);
}

// The hex-dump row and line-number field. The decimal conversion is reentrant, so
// the screen and the print thread may format at the same time without a lock.
#include "document/formatting.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "document/hex_row.h"
#include "document/line_split.h"
#include "platform/utf8.h"
#include "platform/byte_vectors.h"
#include "settings/options.h"

namespace {

// Tables, so that a row costs a few lookups per byte rather than arithmetic.
struct RowTables {
  char hexPair[256][2];
  constexpr RowTables() : hexPair() {
    for (int c = 0; c < 256; ++c) {
      hexPair[c][0] = HexDigit(static_cast<unsigned>(c) >> 4);
      hexPair[c][1] = HexDigit(static_cast<unsigned>(c) & 0xF);
    }
  }
};
constexpr RowTables rowTables;

// The characters of LineTextChars (by TextForm) and RowChars (index 1 masks to 7
// bits first).
struct CharTables {
  char text[3][256];
  char row[2][256];
  constexpr CharTables() : text(), row() {
    for (int c = 0; c < 256; ++c) {
      for (int seven = 0; seven < 2; ++seven) {
        int b = seven ? (c & 0x7F) : c;
        text[seven][c] = (b == 9 || (b >= 32 && b <= 126)) ? static_cast<char>(b) : ' ';
        row[seven][c] = (b >= 32 && b <= 126) ? static_cast<char>(b) : '.';
      }
      text[static_cast<int>(TextForm::UTF8)][c] = c >= 0x80 ? static_cast<char>(c) : text[0][c];
    }
  }
};
constexpr CharTables charTables;

// Groups of four digits with a colon between, as many as fit in length, the
// lowest 16 bits last.
void WriteLongAddress(std::uint64_t value, int length, char* out) {
  for (int end = length; end > 0; end -= 5, value >>= 16) {
    unsigned group = static_cast<unsigned>(value & 0xFFFF);
    out[end - 4] = rowTables.hexPair[group >> 8][0];
    out[end - 3] = rowTables.hexPair[group >> 8][1];
    out[end - 2] = rowTables.hexPair[group & 0xFF][0];
    out[end - 1] = rowTables.hexPair[group & 0xFF][1];
    if (end > 4) out[end - 5] = ':';
  }
}

}  // namespace

int HexAddressLength(FileOffset fileSize) {
  std::uint64_t size = fileSize.value();
  if (size >> 48) return 19;
  if (size >> 32) return 14;
  return 9;
}

int FormatHexAddress(FileOffset offset, FileOffset fileSize, char* buffer) {
  int length = HexAddressLength(fileSize);
  // Files below 4 GiB, nearly all of them, skip the general address.
  if (length == 9)
    WriteShortHexAddress(static_cast<std::uint32_t>(offset.value()), buffer);
  else
    WriteLongAddress(offset.value(), length, buffer);
  buffer[length] = '\0';
  return length;
}

int HexRowLength(FileOffset fileSize) {
  return HEX_ROW_LENGTH + HexAddressLength(fileSize) - 9;
}

int HexCharColumn(FileOffset fileSize) {
  return HEX_ROW_CHAR_COLUMN + HexAddressLength(fileSize) - 9;
}

int FormatHexRow(FileOffset offset, const BYTE* bytes, int count, FileOffset fileSize,
                 char* buffer) {
  return FormatHexRow(offset, bytes, count, fileSize, buffer,
                      (displayOptions.displayMode & DISPLAY_7BIT) != 0);
}

int FormatHexRow(FileOffset offset, const BYTE* bytes, int count, FileOffset fileSize,
                 char* buffer, bool sevenBit) {
  int pos = FormatHexAddress(offset, fileSize, buffer);
  buffer[pos++] = ' ';
  char* body = buffer + pos;
  WriteHexRowBody(bytes, sevenBit, body);
  // The bytes of a last row that the file does not have are shown as nothing,
  // not as zeros a user would take for the file's.
  for (int i = std::max(count, 0); i < 16; ++i) {
    char* pair = body + (i < 8 ? 2 * i : 17 + 2 * (i - 8));
    pair[0] = pair[1] = ' ';
    body[34 + i] = ' ';
  }
  pos += 50;
  buffer[pos] = '\0';
  return pos;
}

TextForm ShownTextForm() {
  if (displayOptions.displayMode & DISPLAY_7BIT) return TextForm::SEVEN_BIT;
  return displayOptions.displayMode & DISPLAY_UTF8 ? TextForm::UTF8 : TextForm::ASCII;
}

const char* LineTextChars(TextForm form) {
  return charTables.text[static_cast<int>(form)];
}

const char* LineTextChars(bool sevenBit) {
  return LineTextChars(sevenBit ? TextForm::SEVEN_BIT : TextForm::ASCII);
}

const char* RowChars(bool sevenBit) {
  return charTables.row[sevenBit ? 1 : 0];
}

int FormatLineText(const BYTE* bytes, ULONG length, std::int64_t shownNumber, TextForm form,
                   char* buffer) {
  int count = shownNumber > 0 ? FormatLineNumber(shownNumber, buffer) : 0;
  if (shownNumber < 0) {
    std::memset(buffer, ' ', LINE_NUMBER_WIDTH);
    count = LINE_NUMBER_WIDTH;
  }
  // A CR or LF only ever ends a line, so the text is the line without its
  // trailing LF and CR (a CR alone, or the CR of a CR LF pair).
  if (length > 0 && bytes[length - 1] == '\n') --length;
  if (length > 0 && bytes[length - 1] == '\r') --length;
  ULONG room = static_cast<ULONG>(std::max(0, MAX_LINE_LENGTH - count));
  if (length > room) {
    // Where the number field leaves no room for a character's last bytes, the
    // whole character goes rather than showing as invalid bytes.
    bool unsure;
    length = form == TextForm::UTF8 ? Utf8CutPoint(bytes, length, room, &unsure) : room;
  }
  const char* chars = LineTextChars(form);
  for (ULONG p = 0; p < length; ++p) buffer[count++] = chars[bytes[p]];
  buffer[count] = '\0';
  return count;
}

int FormatLineText(const BYTE* bytes, ULONG length, std::int64_t shownNumber, bool sevenBit,
                   char* buffer) {
  return FormatLineText(bytes, length, shownNumber,
                        sevenBit ? TextForm::SEVEN_BIT : TextForm::ASCII, buffer);
}

int FormatLineNumber(std::int64_t number, char* buffer) {
  auto result = std::to_chars(buffer, buffer + LINE_NUMBER_BUFFER_SIZE - 1, number);
  int length = static_cast<int>(result.ptr - buffer);
  while (length < LINE_NUMBER_WIDTH) buffer[length++] = ' ';
  buffer[length] = '\0';
  return length;
}

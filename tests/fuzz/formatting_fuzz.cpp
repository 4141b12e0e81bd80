// The dump row, the row address and the line-number field against printf.
#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "document/formatting.h"
#include "settings/options.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

// The row as a user reads it: as many groups of four digits as the file's size
// needs (two below 4 GiB, three below 256 TiB, else four), and blanks for the
// bytes from count on.
std::string ExpectedRow(std::uint64_t offset, const BYTE* bytes, int count,
                        std::uint64_t fileSize, bool sevenBit) {
  char text[128];
  int groups = fileSize >> 48 ? 4 : fileSize >> 32 ? 3 : 2;
  int pos = 0;
  for (int g = groups - 1; g >= 0; --g)
    pos += std::snprintf(text + pos, sizeof text - pos, g ? "%04X:" : "%04X ",
                         static_cast<unsigned>((offset >> (16 * g)) & 0xFFFF));
  for (int i = 0; i < 16; ++i) {
    if (i == 8) text[pos++] = ' ';
    if (i < count)
      pos += std::snprintf(text + pos, sizeof text - pos, "%02X", bytes[i]);
    else
      pos += std::snprintf(text + pos, sizeof text - pos, "  ");
  }
  text[pos++] = ' ';
  for (int i = 0; i < 16; ++i) {
    int c = sevenBit ? bytes[i] & 0x7F : bytes[i];
    text[pos++] = i >= count ? ' ' : c >= 32 && c <= 126 ? static_cast<char>(c) : '.';
  }
  return std::string(text, pos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t size) {
  if (size < 8 + 16 + 1) return 0;
  std::uint64_t offset;
  std::memcpy(&offset, input, 8);
  offset &= ~std::uint64_t{0xF};
  const BYTE* bytes = input + 8;
  bool sevenBit = input[24] & 1;
  displayOptions.displayMode = sevenBit ? DISPLAY_TEXT | DISPLAY_7BIT : DISPLAY_TEXT;

  char row[HEX_ROW_BUFFER_SIZE + 8];
  std::memset(row, 0x55, sizeof row);
  // The row is the file's last, of count bytes, or a whole row of a file that
  // reaches one of the sizes that widen the address.
  const std::uint64_t room = ~offset;  // bytes from offset to the largest offset
  int count = 16;
  std::uint64_t fileSize;
  if (input[24] & 0x80) {
    count = static_cast<int>(std::min<std::uint64_t>(1 + ((input[24] >> 1) & 15), room));
    fileSize = offset + static_cast<std::uint64_t>(count);
  } else {
    const std::uint64_t sizes[] = {0, std::uint64_t{1} << 32, std::uint64_t{1} << 48,
                                   ~std::uint64_t{0}};
    fileSize = std::max(offset + std::min<std::uint64_t>(16, room), sizes[(input[24] >> 5) & 3]);
  }
  int length = FormatHexRow(FileOffset(offset), bytes, count, FileOffset(fileSize), row);
  Check(length <= HEX_ROW_MAX_LENGTH && row[length] == '\0');
  Check(fileSize >= (std::uint64_t{1} << 32) || length == HEX_ROW_LENGTH);
  Check(ExpectedRow(offset, bytes, count, fileSize, sevenBit) == std::string(row, length));

  std::int64_t number;
  std::memcpy(&number, input + 8, sizeof number);
  char field[LINE_NUMBER_BUFFER_SIZE + 8];
  std::memset(field, 0x55, sizeof field);
  int width = FormatLineNumber(number, field);
  char expected[64];
  int expectedWidth = std::snprintf(expected, sizeof expected, "%-10" PRId64, number);
  Check(width == expectedWidth && width < LINE_NUMBER_BUFFER_SIZE);
  Check(std::memcmp(field, expected, width + 1) == 0);
  return 0;
}

// The dump row, the row address and the line-number field against printf.
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "document/formatting.h"
#include "settings/options.h"

namespace {

void Check(bool holds) {
  if (!holds) std::abort();
}

std::string ExpectedRow(std::uint64_t offset, const BYTE* bytes, bool sevenBit) {
  char text[128];
  int pos = std::snprintf(text, sizeof text, "%04" PRIX64 ":%04X ", offset >> 16,
                          static_cast<unsigned>(offset & 0xFFFF));
  for (int i = 0; i < 16; ++i)
    pos += std::snprintf(text + pos, sizeof text - pos, i == 8 ? " %02X" : "%02X", bytes[i]);
  text[pos++] = ' ';
  for (int i = 0; i < 16; ++i) {
    int c = sevenBit ? bytes[i] & 0x7F : bytes[i];
    text[pos++] = c >= 32 && c <= 126 ? static_cast<char>(c) : '.';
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
  int length = FormatHexRow(FileOffset(offset), bytes, row);
  Check(length <= HEX_ROW_MAX_LENGTH && row[length] == '\0');
  Check(offset >= (std::uint64_t{1} << 32) || length == HEX_ROW_LENGTH);
  Check(ExpectedRow(offset, bytes, sevenBit) == std::string(row, length));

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

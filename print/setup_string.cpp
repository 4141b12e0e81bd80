// ExpandSetupString and the decimal reading behind its escapes.
#include "print/setup_string.h"

#include <cstdint>
#include <cstring>

// Turns the setup string into raw bytes in one pass from left to right. Plain characters are
// copied as they stand; the characters after a backslash go through the decimal reader, and the
// low 8 bits of its result make one byte.
LONG DecimalValue(const char* text, std::size_t length) {
  std::size_t i = 0;
  auto at = [&](std::size_t k) { return k < length ? text[k] : '\0'; };
  while (at(i) == ' ' || (at(i) >= '\t' && at(i) <= '\r')) ++i;
  bool negative = false;
  if (at(i) == '+' || at(i) == '-') negative = at(i++) == '-';
  std::int64_t value = 0;
  for (; at(i) >= '0' && at(i) <= '9'; ++i) {
    value = value * 10 + (at(i) - '0');
    // Held at one above INT32_MAX, so that a minus sign can still reach -2147483648. Ten times the
    // held value fits in 64 bits, however many digits follow.
    if (value > INT32_MAX) value = INT32_MAX + std::int64_t{1};
  }
  if (negative) value = -value;
  if (value > INT32_MAX) value = INT32_MAX;
  return static_cast<LONG>(value);
}

int ExpandSetupString(const char* setupString, BYTE* bytes) {
  const std::size_t field = SETUP_STRING_SIZE;
  std::size_t length = strnlen(setupString, field);
  int count = 0;
  for (std::size_t i = 0; i < length;) {
    BYTE byte;
    if (setupString[i] == '\\') {
      std::size_t take = length - (i + 1) < 3 ? length - (i + 1) : 3;
      // "\300" gives 300 & 0xFF = 44 and "\-1" gives 255. A backslash with nothing after it reads
      // as 0 and so ends the bytes.
      byte = static_cast<BYTE>(DecimalValue(setupString + i + 1, take) & 0xFF);
      i += 1 + take;
    } else {
      byte = static_cast<BYTE>(setupString[i]);
      ++i;
    }
    // A zero byte ends what is sent, as the terminator of the expanded text would.
    if (byte == 0) break;
    bytes[count++] = byte;
  }
  return count;
}

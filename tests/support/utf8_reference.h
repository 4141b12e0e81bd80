// A plain statement of UTF-8 for the tests to hold the program to: a character
// by its bits and its code point, and where a piece of a line that the length
// limit ends would split one.
#pragma once

#include <cstddef>
#include <string>

#include "platform/types.h"

namespace utf8_reference {

// Whether bytes[p, p + length) of size is one well-formed character: lead and
// continuation bits, the shortest form, no surrogate, nothing past U+10FFFF.
inline bool WellFormed(const BYTE* bytes, std::size_t size, std::size_t p, std::size_t length) {
  static const unsigned LEAD_MARK[5] = {0, 0x00, 0xC0, 0xE0, 0xF0};
  static const unsigned LEAD_MASK[5] = {0, 0x80, 0xE0, 0xF0, 0xF8};
  static const char32_t SMALLEST[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (length < 1 || length > 4 || p + length > size) return false;
  if ((bytes[p] & LEAD_MASK[length]) != LEAD_MARK[length]) return false;
  char32_t c = bytes[p] & ~LEAD_MASK[length] & 0xFF;
  for (std::size_t k = 1; k < length; ++k) {
    if ((bytes[p + k] & 0xC0) != 0x80) return false;
    c = (c << 6) | (bytes[p + k] & 0x3F);
  }
  return c >= SMALLEST[length] && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
}

// The bytes the character at p takes: a well-formed character's, else 1 (a byte
// that begins none stands alone).
inline std::size_t CharLength(const BYTE* bytes, std::size_t size, std::size_t p) {
  for (std::size_t length = 4; length > 1; --length)
    if (WellFormed(bytes, size, p, length)) return length;
  return 1;
}

// Whether the bytes end inside bytes[p...], which some further bytes would make
// one well-formed character.
inline bool CutShort(const BYTE* bytes, std::size_t size, std::size_t p) {
  for (std::size_t length = 2; length <= 4; ++length) {
    if (p + length <= size) continue;
    for (int second = 0x80; second <= 0xBF; ++second) {
      std::basic_string<BYTE> whole(bytes + p, bytes + size);
      if (whole.size() == 1) whole.push_back(static_cast<BYTE>(second));
      whole.resize(length, 0x80);
      if (WellFormed(whole.data(), whole.size(), 0, length)) return true;
    }
  }
  return false;
}

// The last byte of a piece from start that the length limit ends at end: before
// the character that reaches past end, read from the piece's start. *unsure is
// set when the bytes end inside what may be such a character.
inline std::size_t PieceEnd(const BYTE* bytes, std::size_t size, std::size_t start, std::size_t end,
                            bool* unsure) {
  *unsure = false;
  std::size_t last = end;
  for (std::size_t c = start; c <= end;) {
    std::size_t length = CharLength(bytes, size, c);
    if (length == 1 && CutShort(bytes, size, c)) *unsure = true;
    if (c + length > end + 1) last = c - 1;
    c += length;
  }
  return last;
}

}  // namespace utf8_reference

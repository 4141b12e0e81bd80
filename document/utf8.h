// Which bytes make one UTF-8 character: the one rule that line splitting, the
// UTF-8 display and its search share, so that a character the display shows is
// never split by a piece's end nor missed by a search.
#pragma once

#include "platform/types.h"

// The bytes end inside a sequence that is well formed so far.
inline constexpr int UTF8_NEEDS_MORE = -1;

inline bool IsUtf8Continuation(BYTE b) {
  return (b & 0xC0) == 0x80;
}

// The length (1 to 4) of the well-formed sequence that begins bytes[0, size),
// size > 0; 0 when bytes[0] begins none (an overlong form, a surrogate, a lone
// continuation byte, a lead cut short: that byte stands alone as invalid);
// UTF8_NEEDS_MORE when the bytes end before the sequence could be told.
inline int Utf8SequenceLength(const BYTE* bytes, ULONG size) {
  BYTE lead = bytes[0];
  if (lead < 0x80) return 1;
  int length;
  BYTE low = 0x80, high = 0xBF;  // the second byte's range
  if (lead < 0xC2) {
    return 0;
  } else if (lead < 0xE0) {
    length = 2;
  } else if (lead < 0xF0) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead < 0xF5) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  for (int k = 1; k < length; ++k) {
    if (static_cast<ULONG>(k) >= size) return UTF8_NEEDS_MORE;
    BYTE b = bytes[k];
    if (k == 1 ? (b < low || b > high) : !IsUtf8Continuation(b)) return 0;
  }
  return length;
}

// The code point of a well-formed sequence of the given length.
inline char32_t Utf8CodePoint(const BYTE* bytes, int length) {
  static constexpr BYTE LEAD_BITS[5] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  char32_t c = bytes[0] & LEAD_BITS[length];
  for (int k = 1; k < length; ++k) c = (c << 6) | (bytes[k] & 0x3F);
  return c;
}

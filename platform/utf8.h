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

// Where a cut before bytes[at] goes so that it splits no well-formed character:
// at, or the start of the character at falls inside. bytes[0, size), at <= size.
// *unsure is set when the bytes end before that could be told.
inline ULONG Utf8CutPoint(const BYTE* bytes, ULONG size, ULONG at, bool* unsure) {
  *unsure = false;
  if (at == 0 || at >= size || !IsUtf8Continuation(bytes[at])) return at;
  ULONG lead = at - 1;
  while (lead > 0 && lead + 3 > at && IsUtf8Continuation(bytes[lead])) --lead;
  int length = Utf8SequenceLength(bytes + lead, size - lead);
  *unsure = length == UTF8_NEEDS_MORE;
  return length > 0 && lead + static_cast<ULONG>(length) > at ? lead : at;
}

// Whether bytes[0, size) read as UTF-8 text: well formed throughout (a sequence
// the end cuts short aside) and holding a character of more than one byte, or
// beginning with the byte-order mark.
inline bool LooksLikeUtf8Text(const BYTE* bytes, ULONG size) {
  if (size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) return true;
  bool wide = false;
  for (ULONG i = 0; i < size;) {
    if (bytes[i] < 0x80) {
      ++i;
      continue;
    }
    int length = Utf8SequenceLength(bytes + i, size - i);
    if (length == UTF8_NEEDS_MORE) break;
    if (length == 0) return false;
    wide = true;
    i += static_cast<ULONG>(length);
  }
  return wide;
}

// Writes the well-formed sequence of c (at most 4 bytes) to out; its length.
inline int EncodeUtf8(char32_t c, BYTE* out) {
  if (c < 0x80) {
    out[0] = static_cast<BYTE>(c);
    return 1;
  }
  if (c < 0x800) {
    out[0] = static_cast<BYTE>(0xC0 | (c >> 6));
    out[1] = static_cast<BYTE>(0x80 | (c & 0x3F));
    return 2;
  }
  if (c < 0x10000) {
    out[0] = static_cast<BYTE>(0xE0 | (c >> 12));
    out[1] = static_cast<BYTE>(0x80 | ((c >> 6) & 0x3F));
    out[2] = static_cast<BYTE>(0x80 | (c & 0x3F));
    return 3;
  }
  out[0] = static_cast<BYTE>(0xF0 | (c >> 18));
  out[1] = static_cast<BYTE>(0x80 | ((c >> 12) & 0x3F));
  out[2] = static_cast<BYTE>(0x80 | ((c >> 6) & 0x3F));
  out[3] = static_cast<BYTE>(0x80 | (c & 0x3F));
  return 4;
}

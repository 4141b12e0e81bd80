// The UTF-8 sequence rule against a plain statement of UTF-8, over every pair
// of bytes and every run of four from the bytes where the ranges change, cut
// short at every length.
#include "platform/utf8.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/utf8_reference.h"

namespace {

using namespace utf8_reference;

// What the rule must say of bytes[0, size).
int ExpectedLength(const BYTE* bytes, std::size_t size) {
  std::size_t length = CharLength(bytes, size, 0);
  if (length > 1 || bytes[0] < 0x80) return static_cast<int>(length);
  return CutShort(bytes, size, 0) ? UTF8_NEEDS_MORE : 0;
}

char32_t ReferenceCodePoint(const BYTE* bytes, std::size_t length) {
  static const unsigned LEAD_BITS[5] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  char32_t c = bytes[0] & LEAD_BITS[length];
  for (std::size_t k = 1; k < length; ++k) c = c * 64 + (bytes[k] - 0x80);
  return c;
}

void CheckAllCuts(const BYTE* bytes, std::size_t size) {
  for (std::size_t cut = 1; cut <= size; ++cut) {
    int got = Utf8SequenceLength(bytes, static_cast<ULONG>(cut));
    ASSERT_EQ(got, ExpectedLength(bytes, cut))
        << std::hex << int{bytes[0]} << " " << int{bytes[1]} << " " << int{bytes[2]} << " "
        << int{bytes[3]} << " cut at " << cut;
    if (got > 0) {
      ASSERT_EQ(Utf8CodePoint(bytes, got),
                ReferenceCodePoint(bytes, static_cast<std::size_t>(got)));
    }
  }
}

TEST(Utf8Test, SequenceLengthsAndCodePointsAgreeWithThePlainRules) {
  for (int a = 0; a < 256; ++a)
    for (int b = 0; b < 256; ++b) {
      BYTE bytes[4] = {static_cast<BYTE>(a), static_cast<BYTE>(b), 0x80, 0x80};
      CheckAllCuts(bytes, 4);
    }
  const std::vector<BYTE> edges = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF,
                                   0xC0, 0xC1, 0xC2, 0xDF, 0xE0, 0xE1, 0xEC, 0xED, 0xEE,
                                   0xEF, 0xF0, 0xF1, 0xF3, 0xF4, 0xF5, 0xFF};
  for (BYTE a : edges)
    for (BYTE b : edges)
      for (BYTE c : edges)
        for (BYTE d : edges) {
          BYTE bytes[4] = {a, b, c, d};
          CheckAllCuts(bytes, 4);
        }
}

}  // namespace

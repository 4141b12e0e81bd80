// The byte vectors against the byte-by-byte rule each stands for, over every byte
// value and in every lane; the same tests prove the plain lanes in a build
// without vector instructions.
#include "platform/byte_vectors.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Bytes 0, 1, ... 255, 0, 1, ...: the windows at every seventh byte put every
// value in every lane.
std::vector<BYTE> AllBytes() {
  std::vector<BYTE> bytes(256 * 7 + 32);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<BYTE>(i);
  return bytes;
}

// The 32-lane forms run only where the wide vectors do.
WIDE_VECTOR_CODE std::uint32_t WideEqual(const BYTE* p, BYTE b) {
  return Mask(Equal(Load32(p), Splat32(b)));
}
WIDE_VECTOR_CODE std::uint32_t WideAtMost(const BYTE* p, BYTE b) {
  return Mask(AtMost(Load32(p), Splat32(b)));
}

template <class Rule>
std::uint32_t Expected(const BYTE* p, int lanes, Rule rule) {
  std::uint32_t bits = 0;
  for (int i = 0; i < lanes; ++i)
    if (rule(p[i])) bits |= std::uint32_t{1} << i;
  return bits;
}

TEST(ByteVectors, ComparisonsMarkTheLanesTheirRuleNames) {
  std::vector<BYTE> bytes = AllBytes();
  for (int value : {0, 10, 13, 26, 127, 128, 255}) {
    auto b = static_cast<BYTE>(value);
    for (std::size_t w = 0; w + 32 <= bytes.size(); w += 7) {
      const BYTE* p = bytes.data() + w;
      auto equal = [&](BYTE x) { return x == b; };
      auto atMost = [&](BYTE x) { return x <= b; };
      ASSERT_EQ(Mask(Equal(Load16(p), Splat16(b))), Expected(p, 16, equal)) << value << " at " << w;
      ASSERT_EQ(Mask(AtMost(Load16(p), Splat16(b))), Expected(p, 16, atMost))
          << value << " at " << w;
      if (!WideVectors()) continue;
      ASSERT_EQ(WideEqual(p, b), Expected(p, 32, equal)) << value << " at " << w;
      ASSERT_EQ(WideAtMost(p, b), Expected(p, 32, atMost)) << value << " at " << w;
    }
  }
}

TEST(ByteVectors, InRangeHoldsBothEndsAndNothingBeyond) {
  struct Case {
    BYTE low, high;
  };
  std::vector<BYTE> bytes = AllBytes();
  for (Case c : {Case{32, 126}, Case{0, 9}, Case{128, 255}, Case{200, 200}, Case{0, 254}}) {
    for (std::size_t w = 0; w + 16 <= bytes.size(); w += 7) {
      const BYTE* p = bytes.data() + w;
      auto inside = [&](BYTE x) { return x >= c.low && x <= c.high; };
      ASSERT_EQ(Mask(InRange(Load16(p), c.low, c.high)), Expected(p, 16, inside))
          << int{c.low} << ".." << int{c.high} << " at " << w;
    }
  }
}

TEST(ByteVectors, HexPairsSelectAndLaneOrder) {
  std::vector<BYTE> bytes = AllBytes();
  for (std::size_t w = 0; w + 16 <= 256; w += 16) {
    char expected[33];
    for (int i = 0; i < 16; ++i) std::snprintf(expected + 2 * i, 3, "%02X", bytes[w + i]);
    Bytes16 first, second;
    HexPairs(Load16(bytes.data() + w), &first, &second);
    char got[32];
    Store16(got, first);
    Store16(got + 16, second);
    EXPECT_EQ(std::string(got, 32), std::string(expected, 32));
  }
  // Lane 0 is the lowest byte both ways.
  EXPECT_EQ(Low64(FromUint32(0x89ABCDEF)), 0x89ABCDEFu);
  Bytes16 digits = Load16("0123456789ABCDEF");
  char picked[16];
  Store16(picked, Select(InRange(digits, '0', '9'), digits, Splat16('.')));
  EXPECT_EQ(std::string(picked, 16), "0123456789......");
}

}  // namespace

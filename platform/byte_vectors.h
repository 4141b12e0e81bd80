// Byte vectors of 16, 32 and 64 lanes for the program's scanning loops (line ends,
// search candidates, print runs, dump rows). On x86-64 they are SSE2, AVX2 and
// AVX-512BW registers; elsewhere, or when the build turns vector code off (SCANLET_VECTOR),
// plain arrays that give the same results, so that each loop is written once and
// builds on any machine.
//
//   Load16/Load32, Splat16/Splat32, Store16   lanes from and to memory
//   Equal, AtMost, InRange                    0xFF in the lanes that qualify, else 0
//   And, Or, Select                           lane by lane
//   Mask                                      bit i set when lane i is 0xFF
//   HexPairs                                  the hex digits of 16 lanes, as a dump shows them
//   Load64, EqualBits                         64 lanes to a bit mask at once
//   WideVectors()                             whether code marked WIDE_VECTOR_CODE may run
//   WidestVectors()                           whether code marked WIDEST_VECTOR_CODE may run
#pragma once

#include <cstdint>

#include "platform/types.h"

#if defined(__x86_64__) && !defined(SCANLET_NO_VECTOR)
#define SCANLET_X86_VECTORS 1
#include <immintrin.h>
#endif

#if defined(SCANLET_X86_VECTORS)

// A function whose loops work on Bytes32 (with the bit instructions found beside
// AVX2): run it only when WideVectors() says so.
#define WIDE_VECTOR_CODE __attribute__((target("avx2,bmi,popcnt")))
// A step on Bytes32 of such a function, always inlined into it.
#define BYTES32_OP __attribute__((target("avx2"), always_inline)) inline
#define BYTES16_OP __attribute__((always_inline)) inline

struct Bytes16 {
  __m128i v;
};
struct Bytes32 {
  __m256i v;
};

inline bool WideVectors() {
  static const bool wide = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
                           __builtin_cpu_supports("popcnt");
  return wide;
}

BYTES16_OP Bytes16 Load16(const void* p) {
  return {_mm_loadu_si128(static_cast<const __m128i*>(p))};
}
BYTES16_OP void Store16(void* p, Bytes16 a) {
  _mm_storeu_si128(static_cast<__m128i*>(p), a.v);
}
BYTES16_OP Bytes16 Splat16(BYTE b) {
  return {_mm_set1_epi8(static_cast<char>(b))};
}
// Lanes 0 to 3 the bytes of value from its lowest, the rest 0.
BYTES16_OP Bytes16 FromUint32(std::uint32_t value) {
  return {_mm_cvtsi32_si128(static_cast<int>(value))};
}
// Lanes 0 to 7, lane 0 the lowest byte.
BYTES16_OP std::uint64_t Low64(Bytes16 a) {
  return static_cast<std::uint64_t>(_mm_cvtsi128_si64(a.v));
}
BYTES16_OP Bytes16 Equal(Bytes16 a, Bytes16 b) {
  return {_mm_cmpeq_epi8(a.v, b.v)};
}
BYTES16_OP Bytes16 AtMost(Bytes16 a, Bytes16 limit) {
  return {_mm_cmpeq_epi8(_mm_min_epu8(a.v, limit.v), a.v)};
}
// The lanes from low to high, both included; low <= high, and not all 256 values.
BYTES16_OP Bytes16 InRange(Bytes16 a, BYTE low, BYTE high) {
  // Moved so that low is the least signed byte, the range is one signed comparison.
  __m128i moved = _mm_add_epi8(a.v, _mm_set1_epi8(static_cast<char>(128 - low)));
  return {_mm_cmplt_epi8(moved, _mm_set1_epi8(static_cast<char>(-128 + (high - low) + 1)))};
}
BYTES16_OP Bytes16 And(Bytes16 a, Bytes16 b) {
  return {_mm_and_si128(a.v, b.v)};
}
BYTES16_OP Bytes16 Or(Bytes16 a, Bytes16 b) {
  return {_mm_or_si128(a.v, b.v)};
}
// a where mask is 0xFF, b where it is 0.
BYTES16_OP Bytes16 Select(Bytes16 mask, Bytes16 a, Bytes16 b) {
  return {_mm_or_si128(_mm_and_si128(mask.v, a.v), _mm_andnot_si128(mask.v, b.v))};
}
BYTES16_OP std::uint32_t Mask(Bytes16 a) {
  return static_cast<std::uint32_t>(_mm_movemask_epi8(a.v));
}

// The high and low hex digit of each lane, in that order: lanes 0 to 7 give
// *first, lanes 8 to 15 *second.
BYTES16_OP void HexPairs(Bytes16 a, Bytes16* first, Bytes16* second) {
  const __m128i nibble = _mm_set1_epi8(0x0F);
  auto digits = [](__m128i n) {
    __m128i letters =
        _mm_and_si128(_mm_cmpgt_epi8(n, _mm_set1_epi8(9)), _mm_set1_epi8('A' - '0' - 10));
    return _mm_add_epi8(_mm_add_epi8(n, _mm_set1_epi8('0')), letters);
  };
  __m128i high = digits(_mm_and_si128(_mm_srli_epi16(a.v, 4), nibble));
  __m128i low = digits(_mm_and_si128(a.v, nibble));
  first->v = _mm_unpacklo_epi8(high, low);
  second->v = _mm_unpackhi_epi8(high, low);
}

BYTES32_OP Bytes32 Load32(const void* p) {
  return {_mm256_loadu_si256(static_cast<const __m256i*>(p))};
}
BYTES32_OP Bytes32 Splat32(BYTE b) {
  return {_mm256_set1_epi8(static_cast<char>(b))};
}
BYTES32_OP Bytes32 Equal(Bytes32 a, Bytes32 b) {
  return {_mm256_cmpeq_epi8(a.v, b.v)};
}
BYTES32_OP Bytes32 AtMost(Bytes32 a, Bytes32 limit) {
  return {_mm256_cmpeq_epi8(_mm256_min_epu8(a.v, limit.v), a.v)};
}
BYTES32_OP Bytes32 And(Bytes32 a, Bytes32 b) {
  return {_mm256_and_si256(a.v, b.v)};
}
BYTES32_OP Bytes32 Or(Bytes32 a, Bytes32 b) {
  return {_mm256_or_si256(a.v, b.v)};
}
BYTES32_OP std::uint32_t Mask(Bytes32 a) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(a.v));
}

// 64 lanes (AVX-512BW) for the line-end scan, the one loop that is most of the
// reader's work: run code marked WIDEST_VECTOR_CODE only when WidestVectors() says so.
#define WIDEST_VECTOR_CODE __attribute__((target("avx512f,avx512bw,avx2,bmi,popcnt")))
#define BYTES64_OP __attribute__((target("avx512f,avx512bw"), always_inline)) inline

struct Bytes64 {
  __m512i v;
};

inline bool WidestVectors() {
  static const bool widest =
      WideVectors() && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
  return widest;
}

BYTES64_OP Bytes64 Load64(const void* p) {
  return {_mm512_loadu_si512(p)};
}
// Bit i set when lane i is b.
BYTES64_OP std::uint64_t EqualBits(Bytes64 a, BYTE b) {
  return _mm512_cmpeq_epi8_mask(a.v, _mm512_set1_epi8(static_cast<char>(b)));
}

#else  // plain lanes

#define WIDE_VECTOR_CODE
#define BYTES32_OP inline
#define WIDEST_VECTOR_CODE
#define BYTES64_OP inline

template <int N>
struct PlainBytes {
  BYTE b[N];

  template <class F>
  static PlainBytes Each(F f) {
    PlainBytes r;
    for (int i = 0; i < N; ++i) r.b[i] = f(i);
    return r;
  }
};
using Bytes16 = PlainBytes<16>;
using Bytes32 = PlainBytes<32>;
using Bytes64 = PlainBytes<64>;

// The plain lanes are as wide as any: the loops written for 32 lanes run too, so
// that a build without vector code runs and proves every loop.
inline bool WideVectors() {
  return true;
}
inline bool WidestVectors() {
  return true;
}

template <int N>
PlainBytes<N> LoadPlain(const void* p) {
  auto bytes = static_cast<const BYTE*>(p);
  return PlainBytes<N>::Each([&](int i) { return bytes[i]; });
}
inline Bytes16 Load16(const void* p) {
  return LoadPlain<16>(p);
}
inline Bytes32 Load32(const void* p) {
  return LoadPlain<32>(p);
}
inline Bytes64 Load64(const void* p) {
  return LoadPlain<64>(p);
}
inline std::uint64_t EqualBits(Bytes64 a, BYTE b) {
  std::uint64_t bits = 0;
  for (int i = 0; i < 64; ++i) bits |= std::uint64_t{a.b[i] == b} << i;
  return bits;
}
inline void Store16(void* p, Bytes16 a) {
  for (int i = 0; i < 16; ++i) static_cast<BYTE*>(p)[i] = a.b[i];
}
inline Bytes16 Splat16(BYTE b) {
  return Bytes16::Each([&](int) { return b; });
}
inline Bytes32 Splat32(BYTE b) {
  return Bytes32::Each([&](int) { return b; });
}
inline Bytes16 FromUint32(std::uint32_t value) {
  return Bytes16::Each(
      [&](int i) { return i < 4 ? static_cast<BYTE>(value >> (8 * i)) : BYTE{0}; });
}
inline std::uint64_t Low64(Bytes16 a) {
  std::uint64_t value = 0;
  for (int i = 0; i < 8; ++i) value |= std::uint64_t{a.b[i]} << (8 * i);
  return value;
}

constexpr BYTE LaneIf(bool yes) {
  return yes ? BYTE{0xFF} : BYTE{0};
}
template <int N>
PlainBytes<N> Equal(PlainBytes<N> a, PlainBytes<N> b) {
  return PlainBytes<N>::Each([&](int i) { return LaneIf(a.b[i] == b.b[i]); });
}
template <int N>
PlainBytes<N> AtMost(PlainBytes<N> a, PlainBytes<N> limit) {
  return PlainBytes<N>::Each([&](int i) { return LaneIf(a.b[i] <= limit.b[i]); });
}
inline Bytes16 InRange(Bytes16 a, BYTE low, BYTE high) {
  return Bytes16::Each([&](int i) { return LaneIf(a.b[i] >= low && a.b[i] <= high); });
}
template <int N>
PlainBytes<N> And(PlainBytes<N> a, PlainBytes<N> b) {
  return PlainBytes<N>::Each([&](int i) { return static_cast<BYTE>(a.b[i] & b.b[i]); });
}
template <int N>
PlainBytes<N> Or(PlainBytes<N> a, PlainBytes<N> b) {
  return PlainBytes<N>::Each([&](int i) { return static_cast<BYTE>(a.b[i] | b.b[i]); });
}
inline Bytes16 Select(Bytes16 mask, Bytes16 a, Bytes16 b) {
  return Bytes16::Each([&](int i) { return mask.b[i] ? a.b[i] : b.b[i]; });
}
template <int N>
std::uint32_t Mask(PlainBytes<N> a) {
  std::uint32_t bits = 0;
  for (int i = 0; i < N; ++i) bits |= static_cast<std::uint32_t>(a.b[i] >> 7) << i;
  return bits;
}

inline void HexPairs(Bytes16 a, Bytes16* first, Bytes16* second) {
  auto digit = [](unsigned n) { return static_cast<BYTE>(n < 10 ? '0' + n : 'A' + n - 10); };
  auto pairs = [&](int from) {
    return Bytes16::Each([&](int i) {
      BYTE b = a.b[from + i / 2];
      return digit(i % 2 ? b & 0xF : b >> 4);
    });
  };
  *first = pairs(0);
  *second = pairs(8);
}

#endif

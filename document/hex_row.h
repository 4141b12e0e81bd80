// The two vector steps of a dump row below 4 GiB, inline so that a loop of rows
// pays no call for each: a print job of a dump formats millions of them.
#pragma once

#include <cstdint>
#include <cstring>

#include "platform/byte_vectors.h"
#include "platform/types.h"

// "HHHH:LLLL" for an offset below 4 GiB: its eight digits in one vector step.
inline void WriteShortHexAddress(std::uint32_t value, char* out) {
  Bytes16 digits, unused;
  HexPairs(FromUint32(__builtin_bswap32(value)), &digits, &unused);
  std::uint64_t eight = Low64(digits);
  std::memcpy(out, &eight, 4);
  out[4] = ':';
  eight >>= 32;
  std::memcpy(out + 5, &eight, 4);
}

// The sixteen bytes' hex pairs, eight and eight with a blank between, a blank,
// and their characters: the 50 characters after the address.
inline void WriteHexRowBody(const BYTE* bytes, bool sevenBit, char* out) {
  Bytes16 v = Load16(bytes);
  Bytes16 first, second;
  HexPairs(v, &first, &second);
  Store16(out, first);
  out[16] = ' ';
  Store16(out + 17, second);
  out[33] = ' ';
  if (sevenBit) v = And(v, Splat16(0x7F));
  Store16(out + 34, Select(InRange(v, 32, 126), v, Splat16('.')));
}

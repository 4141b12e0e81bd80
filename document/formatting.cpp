// The hex-dump row and line-number field. The decimal conversion is reentrant, so
// the screen and the print thread may format at the same time without a lock.
#include "document/formatting.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "document/line_split.h"
#include "settings/options.h"

namespace {

// Tables, so that a row costs a few lookups per byte rather than arithmetic.
struct RowTables {
  char hexPair[256][2];
  constexpr RowTables() : hexPair() {
    for (int c = 0; c < 256; ++c) {
      hexPair[c][0] = HexDigit(static_cast<unsigned>(c) >> 4);
      hexPair[c][1] = HexDigit(static_cast<unsigned>(c) & 0xF);
    }
  }
};
constexpr RowTables rowTables;

// The characters of LineTextChars and RowChars; index 1 masks to 7 bits first.
struct CharTables {
  char text[2][256];
  char row[2][256];
  constexpr CharTables() : text(), row() {
    for (int c = 0; c < 256; ++c) {
      for (int seven = 0; seven < 2; ++seven) {
        int b = seven ? (c & 0x7F) : c;
        text[seven][c] = (b == 9 || (b >= 32 && b <= 126)) ? static_cast<char>(b) : ' ';
        row[seven][c] = (b >= 32 && b <= 126) ? static_cast<char>(b) : '.';
      }
    }
  }
};
constexpr CharTables charTables;

void WriteFourDigits(unsigned value, char* out) {
  out[0] = rowTables.hexPair[(value >> 8) & 0xFF][0];
  out[1] = rowTables.hexPair[(value >> 8) & 0xFF][1];
  out[2] = rowTables.hexPair[value & 0xFF][0];
  out[3] = rowTables.hexPair[value & 0xFF][1];
}

#if defined(__SSE2__)
__m128i HexDigits(__m128i nibbles) {
  __m128i letters =
      _mm_and_si128(_mm_cmpgt_epi8(nibbles, _mm_set1_epi8(9)), _mm_set1_epi8('A' - '0' - 10));
  return _mm_add_epi8(_mm_add_epi8(nibbles, _mm_set1_epi8('0')), letters);
}

// "HHHH:LLLL" for an offset below 4 GiB: its eight digits in one vector step.
void WriteShortAddress(std::uint32_t value, char* out) {
  __m128i v = _mm_cvtsi32_si128(static_cast<int>(__builtin_bswap32(value)));
  const __m128i nibble = _mm_set1_epi8(0x0F);
  __m128i digits = _mm_unpacklo_epi8(HexDigits(_mm_and_si128(_mm_srli_epi16(v, 4), nibble)),
                                     HexDigits(_mm_and_si128(v, nibble)));
  auto eight = static_cast<std::uint64_t>(_mm_cvtsi128_si64(digits));
  std::memcpy(out, &eight, 4);
  out[4] = ':';
  eight >>= 32;
  std::memcpy(out + 5, &eight, 4);
}

// The sixteen bytes' hex pairs, eight and eight with a blank between, a blank,
// and their characters: the 50 characters after the address. A print job and a
// screen of hex rows format millions of rows, so a row is a few vector steps.
void WriteRowBody(const BYTE* bytes, bool sevenBit, char* out) {
  __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
  const __m128i nibble = _mm_set1_epi8(0x0F);
  __m128i high = HexDigits(_mm_and_si128(_mm_srli_epi16(v, 4), nibble));
  __m128i low = HexDigits(_mm_and_si128(v, nibble));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(high, low));
  out[16] = ' ';
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 17), _mm_unpackhi_epi8(high, low));
  out[33] = ' ';
  if (sevenBit) v = _mm_and_si128(v, _mm_set1_epi8(0x7F));
  // 32 to 126 show as themselves: shifted by 96 they are the signed bytes below -33.
  __m128i shows = _mm_cmplt_epi8(_mm_add_epi8(v, _mm_set1_epi8(96)), _mm_set1_epi8(-33));
  __m128i chars = _mm_or_si128(_mm_and_si128(shows, v), _mm_andnot_si128(shows, _mm_set1_epi8('.')));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 34), chars);
}
#else
void WriteShortAddress(std::uint32_t value, char* out) {
  WriteFourDigits(value >> 16, out);
  out[4] = ':';
  WriteFourDigits(value & 0xFFFF, out + 5);
}

void WriteRowBody(const BYTE* bytes, bool sevenBit, char* out) {
  int pos = 0;
  for (int i = 0; i < 16; ++i) {
    if (i == 8) out[pos++] = ' ';
    std::memcpy(out + pos, rowTables.hexPair[bytes[i]], 2);
    pos += 2;
  }
  out[pos++] = ' ';
  const char* chars = RowChars(sevenBit);
  for (int i = 0; i < 16; ++i) out[pos++] = chars[bytes[i]];
}
#endif

}  // namespace

int FormatRowAddress(USHORT low, std::uint64_t high, char* buffer) {
  if (high <= 0xFFFF) {
    WriteShortAddress(static_cast<std::uint32_t>(high << 16 | low), buffer);
    buffer[9] = '\0';
    return 9;
  }
  // As many digits as the high part needs, so that every row keeps its own address.
  int length = 0;
  for (std::uint64_t rest = high; rest; rest >>= 4) ++length;
  for (int i = length - 1; i >= 0; --i, high >>= 4) buffer[i] = HexDigit(high & 0xF);
  buffer[length++] = ':';
  WriteFourDigits(low, buffer + length);
  length += 4;
  buffer[length] = '\0';
  return length;
}

int FormatHexRow(FileOffset offset, const BYTE* bytes, char* buffer) {
  return FormatHexRow(offset, bytes, buffer, (displayOptions.displayMode & DISPLAY_7BIT) != 0);
}

int FormatHexRow(FileOffset offset, const BYTE* bytes, char* buffer, bool sevenBit) {
  // Rows below 4 GiB, nearly all of them, skip the general address.
  int pos = 9;
  if (offset.value() >> 32)
    pos = FormatRowAddress(static_cast<USHORT>(offset.value() & 0xFFFF), offset.value() >> 16, buffer);
  else
    WriteShortAddress(static_cast<std::uint32_t>(offset.value()), buffer);
  buffer[pos++] = ' ';
  WriteRowBody(bytes, sevenBit, buffer + pos);
  pos += 50;
  buffer[pos] = '\0';
  return pos;
}

const char* LineTextChars(bool sevenBit) {
  return charTables.text[sevenBit ? 1 : 0];
}

const char* RowChars(bool sevenBit) {
  return charTables.row[sevenBit ? 1 : 0];
}

int FormatLineText(const BYTE* bytes, ULONG length, std::int64_t shownNumber, bool sevenBit,
                   char* buffer) {
  int count = shownNumber > 0 ? FormatLineNumber(shownNumber, buffer) : 0;
  // A CR or LF only ever ends a line, so the text is the line without its
  // trailing LF and CR (a CR alone, or the CR of a CR LF pair).
  if (length > 0 && bytes[length - 1] == '\n') --length;
  if (length > 0 && bytes[length - 1] == '\r') --length;
  length = std::min<ULONG>(length, static_cast<ULONG>(std::max(0, MAX_LINE_LENGTH - count)));
  const char* chars = LineTextChars(sevenBit);
  for (ULONG p = 0; p < length; ++p) buffer[count++] = chars[bytes[p]];
  buffer[count] = '\0';
  return count;
}

int FormatLineNumber(std::int64_t number, char* buffer) {
  auto result = std::to_chars(buffer, buffer + LINE_NUMBER_BUFFER_SIZE - 1, number);
  int length = static_cast<int>(result.ptr - buffer);
  while (length < LINE_NUMBER_WIDTH) buffer[length++] = ' ';
  buffer[length] = '\0';
  return length;
}

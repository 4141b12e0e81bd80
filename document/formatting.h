// The text layouts shared by screen and printer: the hex-dump row and the
// line-number field. Pure, reentrant and allocation-free.
#pragma once

#include "platform/positions.h"
#include "platform/types.h"

// A row below 4 GiB is HEX_ROW_LENGTH characters, its character column at
// HEX_ROW_CHAR_COLUMN. From 4 GiB on, the address needs more than 4 digits before
// the colon and the row grows by as many characters (at most HEX_ROW_MAX_LENGTH);
// the character column is always the last 16 characters of the row.
inline constexpr int HEX_ROW_LENGTH = 60;
inline constexpr int HEX_ROW_CHAR_COLUMN = 44;
inline constexpr int HEX_ROW_MAX_LENGTH = 68;
inline constexpr int HEX_ROW_BUFFER_SIZE = HEX_ROW_MAX_LENGTH + 1;

inline constexpr int LINE_NUMBER_WIDTH = 10;
// Room for any 64-bit line number and the terminating zero.
inline constexpr int LINE_NUMBER_BUFFER_SIZE = 21;

// '0'..'9', 'A'..'F' for 0..15.
constexpr char HexDigit(unsigned value) {
  return static_cast<char>(value < 10 ? '0' + value : value + 55);
}

// "HHHH:LLLL": high then low part of the offset, upper-case, zero-filled to four
// digits each. A high part above 0xFFFF (offsets from 4 GiB on) takes as many
// digits as it needs. Returns the length written (9 below 4 GiB); buffer of at
// least 18 bytes.
int FormatRowAddress(USHORT low, std::uint64_t high, char* buffer);

// The dump row of the 16 bytes at offset; the character column masks to 7 bits
// when displayOptions asks for 7-bit display. Returns the row's length (60 below
// 4 GiB); buffer of at least HEX_ROW_BUFFER_SIZE bytes.
int FormatHexRow(FileOffset offset, const BYTE* bytes, char* buffer);
// The same row with the masking given, for a thread that must not read the
// working display options.
int FormatHexRow(FileOffset offset, const BYTE* bytes, char* buffer, bool sevenBit);

// What each byte value shows as, masked to 7 bits first when sevenBit: in a line
// text TAB and 32..126 as they are and the rest as a space; in a dump row's
// character column 32..126 as they are and the rest as a full stop.
const char* LineTextChars(bool sevenBit);
const char* RowChars(bool sevenBit);

// The display text of a line from its bytes, terminators included: the
// line-number field of shownNumber first when shownNumber is above 0, then the
// bytes up to the line's closing LF and CR, as LineTextChars shows them, at most
// MAX_LINE_LENGTH characters in all. Returns the length; buffer of at least
// LINE_TEXT_BUFFER_SIZE bytes. Pure: any thread.
int FormatLineText(const BYTE* bytes, ULONG length, std::int64_t shownNumber, bool sevenBit,
                   char* buffer);

// The number in decimal, left-aligned and padded with spaces to 10 characters. A
// number of more than 10 digits is written in full, with no padding. Returns the
// length written; buffer of at least LINE_NUMBER_BUFFER_SIZE bytes (11 suffice
// for numbers of up to 10 digits).
int FormatLineNumber(std::int64_t number, char* buffer);

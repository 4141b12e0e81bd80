// The text layouts shared by screen and printer: the hex-dump row and the
// line-number field. Pure, reentrant and allocation-free.
#pragma once

#include "platform/positions.h"
#include "platform/types.h"

// Every row of a dump has the same address length, set by the file's size, so
// that the columns stand alike down the whole dump: "HHHH:LLLL" below 4 GiB, one
// more group of four digits from 4 GiB on ("0001:0000:0000") and another from
// 256 TiB on. A row of a file below 4 GiB is HEX_ROW_LENGTH characters, its
// character column at HEX_ROW_CHAR_COLUMN; a longer address moves both right, and
// the character column is always the last 16 characters of the row.
inline constexpr int HEX_ROW_LENGTH = 60;
inline constexpr int HEX_ROW_CHAR_COLUMN = 44;
inline constexpr int HEX_ROW_MAX_LENGTH = 70;
inline constexpr int HEX_ROW_BUFFER_SIZE = HEX_ROW_MAX_LENGTH + 1;

inline constexpr int LINE_NUMBER_WIDTH = 10;
// Room for any 64-bit line number and the terminating zero.
inline constexpr int LINE_NUMBER_BUFFER_SIZE = 21;

// '0'..'9', 'A'..'F' for 0..15.
constexpr char HexDigit(unsigned value) {
  return static_cast<char>(value < 10 ? '0' + value : value + 55);
}

// The length of every row address of a dump of a file of fileSize bytes: 9, 14
// or 19.
int HexAddressLength(FileOffset fileSize);
// The address of the row at offset as that dump shows it, zero-terminated;
// returns its length. Buffer of at least 20 bytes.
int FormatHexAddress(FileOffset offset, FileOffset fileSize, char* buffer);
// The length of every row of that dump, and where its character column starts.
int HexRowLength(FileOffset fileSize);
int HexCharColumn(FileOffset fileSize);

// The dump row of the count bytes at offset (16 for every row but a file's last)
// in a file of fileSize bytes. bytes holds 16 readable bytes; those from count on
// are not the file's and show as blanks in both columns. The character column
// masks to 7 bits when displayOptions asks for 7-bit display. Returns
// HexRowLength(fileSize); buffer of at least HEX_ROW_BUFFER_SIZE bytes.
int FormatHexRow(FileOffset offset, const BYTE* bytes, int count, FileOffset fileSize,
                 char* buffer);
// The same row with the masking given, for a thread that must not read the
// working display options.
int FormatHexRow(FileOffset offset, const BYTE* bytes, int count, FileOffset fileSize,
                 char* buffer, bool sevenBit);

// How a line's bytes become its display text: each byte as itself or a blank
// (ASCII), masked to 7 bits first (SEVEN_BIT), or with the bytes from 0x80 on
// kept as they are, for the view to read as UTF-8 (UTF8).
enum class TextForm { ASCII, SEVEN_BIT, UTF8 };

// The form displayOptions asks for in text display.
TextForm ShownTextForm();

// What each byte value shows as, masked to 7 bits first when sevenBit: in a line
// text TAB and 32..126 as they are and the rest as a space (in the UTF-8 form,
// 128..255 as they are); in a dump row's character column 32..126 as they are
// and the rest as a full stop.
const char* LineTextChars(TextForm form);
const char* LineTextChars(bool sevenBit);
const char* RowChars(bool sevenBit);

// The display text of a line from its bytes, terminators included: the
// line-number field of shownNumber first when shownNumber is above 0 (a blank
// field when it is below, for a piece that continues a line), then the
// bytes up to the line's closing LF and CR, as LineTextChars shows them, at most
// MAX_LINE_LENGTH characters in all (in the UTF-8 form, cut before a character
// that would not fit whole). Returns the length; buffer of at least
// LINE_TEXT_BUFFER_SIZE bytes. Pure: any thread.
int FormatLineText(const BYTE* bytes, ULONG length, std::int64_t shownNumber, TextForm form,
                   char* buffer);
int FormatLineText(const BYTE* bytes, ULONG length, std::int64_t shownNumber, bool sevenBit,
                   char* buffer);

// The number in decimal, left-aligned and padded with spaces to 10 characters. A
// number of more than 10 digits is written in full, with no padding. Returns the
// length written; buffer of at least LINE_NUMBER_BUFFER_SIZE bytes (11 suffice
// for numbers of up to 10 digits).
int FormatLineNumber(std::int64_t number, char* buffer);

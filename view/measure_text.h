// Widths of runs of display text with tab expansion, and the document widths the
// horizontal scroll range is made of.
#pragma once

#include "platform/positions.h"
#include "platform/types.h"

struct FileBuffer;

// A font's widths come as one entry per byte value (code page 850).
inline constexpr int WIDTH_TABLE_SIZE = 256;

// The width of character c. The table is read by byte value: a plain char above
// 127 would index before its start.
inline LONG CharWidth(const LONG* widthTable, unsigned char c) {
  return widthTable[c];
}

// The width of at most count characters of text, stopping early at a zero byte.
// A tab reaches the next multiple of tabInterval space widths, counted from the
// first character of the run (a tab standing on a stop moves a full interval; an
// interval of 0 gives tabs no width). Every tab read is overwritten with a space,
// so callers that must keep their text measure a copy. When advances is given it
// receives one advance per character read.
LONG MeasureText(const LONG* widthTable, char* text, int count, int tabInterval, LONG* advances);

// MeasureText for the text of the UTF-8 display: an ASCII character takes its own
// width, any other its cells (CharacterCells) in the width of a digit, and its
// advance goes to its first byte, 0 to the others; a byte that begins no
// character is one cell, as its replacement mark. Tabs as MeasureText has them.
LONG MeasureUtf8Text(const LONG* widthTable, char* text, int count, int tabInterval,
                     LONG* advances);

// MeasureText or MeasureUtf8Text, as the text display's form asks.
LONG MeasureLineText(const LONG* widthTable, char* text, int count, int tabInterval,
                     LONG* advances);

// The width of one hex-dump row of a file of fileSize bytes: every column counts
// as the width of D. Rows from 4 GiB on have a longer address, so the last row
// decides.
LONG HexRowWidth(const LONG* widthTable, FileOffset fileSize);

// The width of the document's longest line as the text display shows it: without
// its line end, bytes mapped to display characters (7-bit when asked), with the
// line-number field of a document of lineCount lines in front when line numbers
// are on, and with the current tab interval. longestLine itself is not changed.
LONG MeasureLongestLine(const FileBuffer& document, const LONG* widthTable, LineCount lineCount);

// The line-code markup of the help and About texts: the text split into a table
// of lines, the widths the help window is sized from, and where each part of a
// help line is drawn.
#pragma once

#include <cstddef>

#include "platform/types.h"

inline constexpr int MARKUP_MAX_LINES = 2048;
inline constexpr int MARKUP_MAX_LINE = 255;

// Layout codes, the first character of every line.
inline constexpr char MARKUP_TITLE = 'T';
inline constexpr char MARKUP_SUBJECT = 'S';
inline constexpr char MARKUP_INDENT = '\t';
inline constexpr char MARKUP_KEY = 'K';
inline constexpr char MARKUP_LEFT = 'L';
inline constexpr char MARKUP_CENTER = 'C';
inline constexpr char MARKUP_BLANK = 'B';

// One line as it stands in the text: its code (when it has one) and its text, at
// most 255 characters, never including the line end.
struct MarkupLine {
  const char* start = nullptr;
  int length = 0;
  char Code() const { return length > 0 ? start[0] : 0; }
};

// Splits size bytes into lines: a line ends at a carriage return (its line feed is
// skipped) or after 255 characters, when the rest continues on the next line, or
// at the end of the text. Fills at most capacity entries and returns the number
// filled; lines beyond capacity are dropped.
int SplitMarkupLines(const char* text, std::size_t size, MarkupLine* table, int capacity);

// The width of at most count characters, stopping at a zero byte; a tab is a
// character like any other here.
LONG MeasureChars(const LONG* widthTable, const char* text, int count);

// The widest key name (the part of a K line before its tab, code included) and
// the widest line, measured as the help window is sized: a K line counts as the
// widest key name so far plus its description; a TAB line is indented by ten
// average characters.
struct HelpMeasure {
  MarkupLine widestKey;  // empty when the text has no K line
  LONG widestKeyWidth = 0;
  LONG widestLine = 0;
};
HelpMeasure MeasureHelpLines(const MarkupLine* lines, int count, const LONG* widthTable,
                             LONG averageCharWidth);

// Where a help line is drawn: up to two runs (a K line's key name and its
// description), each with its x and whether it is highlighted.
struct HelpRun {
  LONG x = 0;
  bool highlight = false;
  const char* text = nullptr;
  int length = 0;
};
struct HelpLineLayout {
  int runCount = 0;
  HelpRun runs[2];
};
// keyColumn is the width of the widest key name in the font being drawn with.
HelpLineLayout LayoutHelpLine(const MarkupLine& line, const LONG* widthTable,
                              LONG averageCharWidth, LONG keyColumn, LONG cxClient);

// The selection and Mark mode: what the mouse or the keyboard cursor has marked.
#pragma once

#include <cstdint>

#include "platform/positions.h"
#include "platform/types.h"

// The selected text: from (startLine, startColumn) inclusive to (endLine,
// endColumn) exclusive, whole lines between. Lines are the view's rows (hex rows
// in hex display); columns count the display text, line-number field included.
struct SelectionRange {
  ViewRow startLine{};
  ViewRow endLine{};
  Column startColumn{0};
  Column endColumn{0};
};

// One end of the band where it stands in the document: its line, the column of
// the display text and the boundary's x counted from the text's left end.
struct TextPosition {
  ViewRow line{};
  Column column{0};
  LONG x = 0;
};

// The band on the screen (window pixels, y upward) and the range it stands for.
// The ends are kept as document positions (anchorAt, lastAt, endAt); the window
// points are made from them for the view as it stands, so the band moves with
// the text when the view scrolls, and an end scrolled out of the window is
// pinned just outside the edge it left.
struct SelectionState {
  USHORT tracking = 0;   // 1 while a selection is being made
  USHORT shown = 0;      // 1 while a finished band is on the screen
  USHORT selectAll = 0;  // 0, or all bits set while Select All is on
  USHORT markMode = 0;   // 0, or all bits set while Mark mode is on
  bool autoscroll = false;  // a drag held beyond the top or bottom edge: the timer runs
  POINTL endPoint{0, 0};
  POINTL anchorPoint{0, 0};
  POINTL currentPoint{0, 0};
  POINTL lastPoint{0, 0};
  SelectionRange range;
  TextPosition anchorAt;
  TextPosition lastAt;
  TextPosition endAt;
};

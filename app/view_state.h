// The moves of a text view (the main window's and the help window's) and the
// frame's scroll bars kept in step with it.
#pragma once

#include "settings/view_state.h"
#include "view/text_view.h"

// SetTopLine placements.
enum class Placement { TOP, CENTER, BOTTOM };

// ScrollHorizontal commands of the End and Home keys.
inline constexpr USHORT HSCROLL_END = 19;
inline constexpr USHORT HSCROLL_HOME = 20;

// Rows that fit wholly in the view's window.
LONG VisibleLines(const ViewState* view);

// Recomputes view for a document of count lines (in hex display the rows come
// from the file size instead) and sets both scroll bars. Reset empties the view;
// redraw invalidates the view's window, as does any move of the view that a
// shrunken range forces.
void UpdateScrollBars(TextView& view, LineCount count, BOOL reset, BOOL redraw);

// More of the document is in memory (count text lines; the dump counts the bytes
// in): the ranges grow as UpdateScrollBars sets them, the view stays where it
// is, and only the rows that were drawn empty and now have content are redrawn.
void ExtendDocument(TextView& view, LineCount count);

// Widens or narrows the horizontal range to a document width that painting
// measured, and sets the bar.
void SetHorizontalExtent(ViewState* view, LONG width);

// Sets lineCount, vScrollScale and vScrollMax; draws nothing and leaves the bars
// to the UpdateScrollBars that follows.
void SetLineCount(ViewState* view, ViewRowCount count);

// Puts line of view at the top, centre or bottom of the window and moves the
// thumb. No upper limit: a line near the end may leave empty rows below. The
// caller invalidates.
void SetTopLine(TextView& view, ViewRow line, Placement placement);

// WM_VSCROLL of a view's window (also the keys): a line, a page or the thumb.
// While the thumb is dragged the view follows it; when it is let go the thumb is
// put where the view is.
void ScrollVertical(HWND hwnd, USHORT command, SHORT position, ViewState* view);

// WM_HSCROLL of a view's window (also the keys), with HSCROLL_END and
// HSCROLL_HOME for the two ends.
void ScrollHorizontal(HWND hwnd, USHORT command, SHORT position, ViewState* view);

// WM_SIZE of a view's window; the new size is the width in the low and the height
// in the high 16 bits.
void ResizeView(HWND hwnd, MPARAM size, ViewState* view);
// The same for a text view, whose ranges follow the document.
void ResizeTextView(TextView& view, MPARAM size);

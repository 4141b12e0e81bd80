// TrackSelection, InvertBand, ToggleSelectAll, MarkCursorStep and the Mark-mode
// keys. A band on the screen is always the one its document positions give for
// the view as it stands: a scroll moves the pixels and the positions' window
// points alike, and a repaint inverts the same band again, so inverting it once
// more always removes it exactly.
#include "view/track_selection.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>

#include "document/formatting.h"
#include "document/messages.h"
#include "platform/graphics.h"
#include "platform/window.h"
#include "settings/options.h"
#include "settings/view_state.h"
#include "view/copy_selection.h"
#include "view/display_metrics.h"
#include "view/line_advances.h"
#include "view/text_view.h"

namespace {

LONG LineHeight() {
  return std::max<LONG>(displayMetrics.lineHeight, 1);
}

// Whole rows in the window; row k spans y from cyClient - (k+1)H to cyClient - kH.
LONG FullRows(TextView& view) {
  return std::max<LONG>(view.cyClient / LineHeight(), 1);
}

LONG RowBottom(TextView& view, LONG row) {
  return view.cyClient - (row + 1) * LineHeight();
}

LONG FloorDiv(LONG a, LONG b) {
  LONG q = a / b;
  if (a % b != 0 && (a < 0) != (b < 0)) --q;
  return q;
}

// The row the pointer's hotspot points at: a row begins where the hotspot, which
// stands pointerRowOffset below the top of the pointer, enters it.
LONG PointerRow(TextView& view, LONG y) {
  LONG h = LineHeight();
  LONG d = view.cyClient - h + displayMetrics.pointerRowOffset - y;
  LONG row = FloorDiv(d, h);
  if (d - row * h > h / 2) ++row;
  return row;
}

// The row of a point given in window coordinates (the Mark cursor's bottom left).
LONG PointRow(TextView& view, LONG y) {
  return FloorDiv(view.cyClient - 1 - y, LineHeight());
}

// The window point of a document position: the bottom of its row, its boundary
// shifted by the view. A position above the window stands at the start of the
// row just above it, one below at the end of the row at (or below) the bottom
// edge, so that the band still covers every visible row between.
POINTL WindowPoint(TextView& view, const TextPosition& at) {
  std::int64_t row = (at.line - view.topLine).value();
  LONG bottomRow = view.cyClient / LineHeight();
  if (row < -1) return POINTL{0, RowBottom(view, -1)};
  if (row > bottomRow) return POINTL{view.cxClient, RowBottom(view, bottomRow)};
  LONG x = std::clamp<LONG>(at.x - view.hScrollPos, 0, view.cxClient);
  return POINTL{x, RowBottom(view, static_cast<LONG>(row))};
}

void RefreshPoints(TextView& view) {
  view.selection.anchorPoint = WindowPoint(view, view.selection.anchorAt);
  view.selection.lastPoint = WindowPoint(view, view.selection.lastAt);
  view.selection.endPoint = WindowPoint(view, view.selection.endAt);
}

// The character boundary at or left of x (window coordinates) on line, or the
// end of its text when x lies beyond it; its column is the index of the
// character that follows the boundary.
TextPosition HitTest(TextView& view, ViewRow line, LONG x) {
  char text[LINE_ADVANCES_SIZE];
  LONG advances[LINE_ADVANCES_SIZE];
  int count = LineAdvances(*view.fileBuffer, line, text, advances);
  LONG boundary = -view.hScrollPos;
  int column = 0;
  while (boundary < x && column < count) boundary += advances[column++];
  if (boundary > x && column > 0) boundary -= advances[--column];
  // In UTF-8 display the bytes after a character's first, and a combining mark,
  // take no room: no boundary falls before them.
  if (!(displayOptions.displayMode & DISPLAY_HEX) && ShownTextForm() == TextForm::UTF8)
    while (column < count && advances[column] == 0 && text[column] != '\t') ++column;
  return TextPosition{line, Column{column}, boundary + view.hScrollPos};
}

// The position at the given window row and x. Below the last line: the end of the
// last line when toEnd is set, else nothing (FALSE).
BOOL PositionAt(TextView& view, LONG row, LONG x, BOOL toEnd, TextPosition* at) {
  ViewRow end = ViewRow{0} + SelectableLines(view);
  ViewRow line = std::max(view.topLine + ViewRowCount{row}, ViewRow{0});
  if (line >= end) {
    if (!toEnd || end == ViewRow{0}) return FALSE;
    line = end - ViewRowCount{1};
    x = INT32_MAX / 2;
  }
  *at = HitTest(view, line, x);
  return TRUE;
}

// The row and x a message points at.
void PointedAt(TextView& view, HWND hwnd, MPARAM mp1, LONG* row, LONG* x) {
  if (view.selection.markMode) {
    *x = static_cast<SHORT>(SHORT1FROMMP(mp1));
    *row = PointRow(view, static_cast<SHORT>(SHORT2FROMMP(mp1)));
    return;
  }
  POINTL p;
  WinQueryPointerPos(HWND_DESKTOP, &p);
  WinMapWindowPoints(HWND_DESKTOP, hwnd, &p, 1);
  *x = p.x;
  *row = PointerRow(view, p.y);
}

void InvertBetween(TextView& view, HWND hwnd, const TextPosition& a, const TextPosition& b) {
  HPS hps = WinGetPS(hwnd);
  InvertBand(view, hps, WindowPoint(view, a), WindowPoint(view, b));
  WinReleasePS(hps);
}

bool SamePlace(const TextPosition& a, const TextPosition& b) {
  return a.line == b.line && a.column == b.column;
}

bool Before(const TextPosition& a, const TextPosition& b) {
  return a.line < b.line || (a.line == b.line && a.column < b.column);
}

void SetAutoscroll(TextView& view, HWND hwnd, bool on) {
  if (on == view.selection.autoscroll) return;
  view.selection.autoscroll = on;
  HAB hab = WinQueryAnchorBlock(hwnd);
  if (on)
    WinStartTimer(hab, hwnd, AUTOSCROLL_TIMER_ID, AUTOSCROLL_TICK_MS);
  else
    WinStopTimer(hab, hwnd, AUTOSCROLL_TIMER_ID);
}

// Takes the band off the screen, whichever is there, and ends tracking.
void RemoveBand(TextView& view, HWND hwnd) {
  if (view.selection.shown)
    InvertBetween(view, hwnd, view.selection.anchorAt, view.selection.endAt);
  else if (view.selection.tracking)
    InvertBetween(view, hwnd, view.selection.anchorAt, view.selection.lastAt);
  if (view.selection.tracking) WinSetCapture(HWND_DESKTOP, nullptr);
  SetAutoscroll(view, hwnd, false);
  view.selection.shown = 0;
  view.selection.tracking = 0;
}

void OnButtonDown(TextView& view, HWND hwnd, MPARAM mp1, MPARAM mp2) {
  LONG row, x;
  PointedAt(view, hwnd, mp1, &row, &x);
  // A press is always inside the window: the partial row at the bottom counts
  // as the last whole row.
  row = std::clamp<LONG>(row, 0, FullRows(view) - 1);
  TextPosition at;
  if (!PositionAt(view, row, x, FALSE, &at)) return;
  WinSetCapture(HWND_DESKTOP, hwnd);
  if (view.selection.selectAll) ToggleSelectAll(view, hwnd);
  if (view.selection.shown || view.selection.tracking) {
    view.selection.range = SelectionRange{};
    RemoveBand(view, hwnd);
    WinSetCapture(HWND_DESKTOP, hwnd);
  }
  view.selection.anchorAt = view.selection.lastAt = view.selection.endAt = at;
  view.selection.shown = 0;
  view.selection.tracking = 1;
  view.selection.range.startLine = view.selection.range.endLine = at.line;
  view.selection.range.startColumn = at.column;
  RefreshPoints(view);
  view.selection.currentPoint = view.selection.anchorPoint;
  WinSendMsg(hwnd, UM_EXTENDSELECTION, mp1, mp2);
}

// Beyond the top or bottom row the view scrolls by as many lines as the point
// lies beyond it (a window's worth at most), and the point comes back to that
// row. The band's ends keep their places in the text; an anchor scrolled out
// stays pinned at the edge.
LONG ScrollToRow(TextView& view, HWND hwnd, LONG row) {
  LONG lastRow = FullRows(view) - 1;
  if (row >= 0 && row <= lastRow) return row;
  LONG lines = std::min(row < 0 ? -row : row - lastRow, FullRows(view));
  USHORT command = row < 0 ? SB_LINEUP : SB_LINEDOWN;
  for (LONG i = 0; i < lines; ++i)
    WinSendMsg(hwnd, WM_VSCROLL, MPFROMSHORT(FID_VERTSCROLL), MPFROM2SHORT(0, command));
  return std::clamp<LONG>(row, 0, lastRow);
}

// tick: the autoscroll timer's, rather than a motion or a Mark-mode step.
void OnExtend(TextView& view, HWND hwnd, MPARAM mp1, bool tick) {
  if (!view.selection.tracking) return;
  LONG row, x;
  PointedAt(view, hwnd, mp1, &row, &x);
  LONG lastRow = FullRows(view) - 1;
  bool beyond = row < 0 || row > lastRow;
  LONG inside;
  if (view.selection.markMode) {
    // A step of the cursor scrolls by itself; keys repeat while held.
    inside = ScrollToRow(view, hwnd, row);
  } else {
    // A drag scrolls as it crosses the edge, then on the timer's ticks, so that
    // the speed is the pointer's distance from the edge and not how much it moves.
    inside = beyond && (tick || !view.selection.autoscroll) ? ScrollToRow(view, hwnd, row)
                                                             : std::clamp<LONG>(row, 0, lastRow);
    SetAutoscroll(view, hwnd, beyond);
  }
  TextPosition at;
  if (!PositionAt(view, inside, x, TRUE, &at)) return;
  RefreshPoints(view);
  view.selection.currentPoint = WindowPoint(view, at);
  if (inside != row) {
    view.cursorX = static_cast<SHORT>(view.selection.currentPoint.x);
    view.cursorY = static_cast<SHORT>(view.selection.currentPoint.y);
  }
  if (SamePlace(at, view.selection.lastAt)) return;
  // Exclusive-or: the text between the old and the new end joins the band or
  // leaves it.
  InvertBetween(view, hwnd, view.selection.lastAt, at);
  view.selection.lastAt = at;
  view.selection.lastPoint = view.selection.currentPoint;
}

void OnButtonUp(TextView& view, HWND hwnd) {
  if (!view.selection.tracking) return;
  WinSetCapture(HWND_DESKTOP, nullptr);
  SetAutoscroll(view, hwnd, false);
  view.selection.endAt = view.selection.lastAt;
  view.selection.tracking = 0;
  if (view.selection.markMode) {
    view.selection.markMode = 0;
    WinDestroyCursor(hwnd);
  }
  RefreshPoints(view);
  view.selection.shown = SamePlace(view.selection.endAt, view.selection.anchorAt) ? 0 : 1;
  if (!view.selection.shown) return;
  const TextPosition& first = Before(view.selection.endAt, view.selection.anchorAt)
                                  ? view.selection.endAt
                                  : view.selection.anchorAt;
  const TextPosition& last = Before(view.selection.endAt, view.selection.anchorAt)
                                 ? view.selection.anchorAt
                                 : view.selection.endAt;
  view.selection.range = SelectionRange{first.line, last.line, first.column, last.column};
  OfferSelection(view, hwnd);
}

void InvertRect(HPS hps, LONG left, LONG bottom, LONG right, LONG top) {
  if (left >= right || bottom >= top) return;
  RECTL r{left, bottom, right, top};
  WinInvertRect(hps, &r);
}

// The Mark cursor's line: the one shown in its row.
ViewRow CursorLine(TextView& view) {
  return view.topLine + ViewRowCount{PointRow(view, view.cursorY)};
}

MPARAM CursorPoint(TextView& view) {
  return MPFROM2SHORT(static_cast<USHORT>(view.cursorX), static_cast<USHORT>(view.cursorY));
}

bool IsArrow(USHORT key) {
  return key == VK_LEFT || key == VK_RIGHT || key == VK_UP || key == VK_DOWN;
}

// Without a selection in progress the cursor stays in the window: the view
// scrolls under it instead, a line at a time, or a step to the right.
void KeepCursorInWindow(TextView& view, HWND hwnd, LONG step) {
  LONG h = LineHeight();
  if (view.cursorY + h > view.cyClient) {
    WinSendMsg(hwnd, WM_VSCROLL, MPFROMSHORT(FID_VERTSCROLL), MPFROM2SHORT(0, SB_LINEUP));
    view.cursorY = static_cast<SHORT>(view.cursorY - h);
  } else if (view.cursorY < RowBottom(view, FullRows(view) - 1)) {
    WinSendMsg(hwnd, WM_VSCROLL, MPFROMSHORT(FID_VERTSCROLL), MPFROM2SHORT(0, SB_LINEDOWN));
    view.cursorY = static_cast<SHORT>(view.cursorY + h);
  }
  if (view.cursorX + step > view.cxClient) {
    SHORT before = view.hScrollPos;
    WinSendMsg(hwnd, WM_HSCROLL, MPFROMSHORT(FID_HORZSCROLL), MPFROM2SHORT(0, SB_LINERIGHT));
    view.cursorX = static_cast<SHORT>(view.cursorX - (view.hScrollPos - before));
  }
}

void MarkArrow(TextView& view, HWND hwnd, USHORT key, bool shift) {
  LONG step = 0;
  LONG h = LineHeight();
  switch (key) {
    case VK_LEFT:
      view.cursorX = static_cast<SHORT>(
          view.cursorX - MarkCursorStep(view, hwnd, CursorLine(view), view.cursorX, 0));
      break;
    case VK_RIGHT:
      step = MarkCursorStep(view, hwnd, CursorLine(view), view.cursorX, 1);
      view.cursorX = static_cast<SHORT>(view.cursorX + step);
      break;
    case VK_UP:
      view.cursorY = static_cast<SHORT>(view.cursorY + h);
      break;
    case VK_DOWN:
      // The cursor stops on the last line.
      if (CursorLine(view) + ViewRowCount{1} < ViewRow{0} + SelectableLines(view))
        view.cursorY = static_cast<SHORT>(view.cursorY - h);
      break;
  }
  if (key == VK_UP || key == VK_DOWN) {
    // Right of the end of its new line the cursor comes back to that end.
    SHORT back = MarkCursorStep(view, hwnd, CursorLine(view), view.cursorX, 1);
    if (back < 0) view.cursorX = static_cast<SHORT>(view.cursorX + back);
  }
  view.cursorX = std::max<SHORT>(view.cursorX, 0);

  if (view.selection.tracking && !shift)
    WinSendMsg(hwnd, WM_BUTTON1UP, CursorPoint(view), 0);
  else if (!view.selection.tracking && shift)
    WinSendMsg(hwnd, WM_BUTTON1DOWN, CursorPoint(view), 0);
  else if (view.selection.tracking && shift)
    WinSendMsg(hwnd, UM_EXTENDSELECTION, CursorPoint(view), 0);
  else
    KeepCursorInWindow(view, hwnd, step);
  if (view.selection.markMode) {
    WinCreateCursor(hwnd, view.cursorX, view.cursorY, 0, 0, CURSOR_SETPOS, nullptr);
    WinShowCursor(hwnd, TRUE);
  }
}

}  // namespace

void TrackSelection(TextView& view, HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_BUTTON1DOWN:
      OnButtonDown(view, hwnd, mp1, mp2);
      break;
    case UM_EXTENDSELECTION:
      OnExtend(view, hwnd, mp1, false);
      break;
    case WM_TIMER:
      // A tick may still wait in the queue when the drag has ended.
      if (view.selection.autoscroll) OnExtend(view, hwnd, mp1, true);
      break;
    case WM_BUTTON1UP:
      OnButtonUp(view, hwnd);
      break;
    case UM_CLEARSELECTION:
      if (view.selection.selectAll)
        ToggleSelectAll(view, hwnd);
      else
        RemoveBand(view, hwnd);
      break;
  }
}

void InvertBand(TextView& view, HPS hps, POINTL p, POINTL q) {
  LONG h = LineHeight();
  LONG rows = std::labs(p.y - q.y) / h + 1;
  bool pFirst = p.y > q.y || (p.y == q.y && p.x < q.x);
  POINTL e = pFirst ? p : q;
  POINTL f = pFirst ? q : p;
  LONG cx = view.cxClient;
  if (rows == 1) {
    InvertRect(hps, e.x, e.y, f.x, e.y + h);
    return;
  }
  InvertRect(hps, e.x, e.y, cx, e.y + h);
  InvertRect(hps, 0, f.y, f.x, f.y + h);
  if (rows >= 3) InvertRect(hps, 0, f.y + h, cx, e.y);
}

void InvertSelectionBand(TextView& view, HPS hps) {
  if (view.selection.shown)
    InvertBand(view, hps, WindowPoint(view, view.selection.anchorAt),
               WindowPoint(view, view.selection.endAt));
  else if (view.selection.tracking)
    InvertBand(view, hps, WindowPoint(view, view.selection.anchorAt),
               WindowPoint(view, view.selection.lastAt));
}

void ToggleSelectAll(TextView& view, HWND hwnd) {
  if (!view.selection.selectAll) RemoveBand(view, hwnd);
  view.selection.selectAll = view.selection.selectAll ? 0 : 0xFFFF;
  // What Select All covers depends on the display at the time it is used
  // (SelectedRange), so that it survives a change of display.
  view.selection.range = SelectionRange{};
  HPS hps = WinGetPS(hwnd);
  RECTL all;
  WinQueryWindowRect(hwnd, &all);
  WinInvertRect(hps, &all);
  WinReleasePS(hps);
  if (view.selection.selectAll) OfferSelection(view, hwnd);
}

SHORT MarkCursorStep(TextView& view, HWND hwnd, ViewRow line, LONG x, int direction) {
  char text[LINE_ADVANCES_SIZE];
  LONG advances[LINE_ADVANCES_SIZE];
  int count = LineAdvances(*view.fileBuffer, line, text, advances);
  LONG start = -view.hScrollPos;
  LONG end = start;
  for (int i = 0; i < count; ++i) end += advances[i];
  LONG step = 0;
  if (end < x) {
    step = direction == 1 ? end - x : x - end;
  } else if (direction == 1) {
    LONG boundary = start;
    for (int i = 0; i < count && step == 0; ++i) {
      boundary += advances[i];
      if (boundary > x) step = boundary - x;
    }
  } else {
    // The nearest boundary left of x; at the first one there is none.
    LONG boundary = start;
    if (boundary < x) step = x - boundary;
    for (int i = 0; i < count; ++i) {
      boundary += advances[i];
      if (boundary >= x) break;
      step = x - boundary;
    }
  }
  return static_cast<SHORT>(std::clamp<LONG>(step, SHRT_MIN, SHRT_MAX));
}

BOOL SelectionKey(TextView& view, HWND hwnd, MPARAM mp1, MPARAM mp2) {
  USHORT flags = SHORT1FROMMP(mp1);
  USHORT key = SHORT2FROMMP(mp2);
  if (flags & KC_KEYUP) {
    // Releasing Shift itself may still report Shift as held.
    bool shift = (flags & KC_SHIFT) && key != VK_SHIFT;
    if (view.selection.tracking && !shift) WinSendMsg(hwnd, WM_BUTTON1UP, CursorPoint(view), 0);
    return TRUE;
  }
  if (!view.selection.markMode) return FALSE;
  bool shift = (flags & KC_SHIFT) || key == VK_SHIFT;
  if (IsArrow(key)) {
    MarkArrow(view, hwnd, key, shift);
    return TRUE;
  }
  if (!shift) return FALSE;
  // Shift going down starts a selection at the cursor; held down, it repeats.
  if (!view.selection.tracking) WinSendMsg(hwnd, WM_BUTTON1DOWN, CursorPoint(view), 0);
  return TRUE;
}

void ForgetSelection(TextView& view, HWND hwnd) {
  if (view.selection.tracking) WinSetCapture(HWND_DESKTOP, nullptr);
  SetAutoscroll(view, hwnd, false);
  if (view.selection.markMode) WinDestroyCursor(hwnd);
  view.selection.tracking = 0;
  view.selection.shown = 0;
  view.selection.selectAll = 0;
  view.selection.markMode = 0;
  WithdrawSelection(hwnd);
}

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

#include "document/messages.h"
#include "platform/graphics.h"
#include "platform/window.h"
#include "settings/view_state.h"
#include "view/copy_selection.h"
#include "view/display_metrics.h"
#include "view/line_advances.h"
#include "view/selection_state.h"

namespace {

LONG LineHeight() {
  return std::max<LONG>(displayMetrics.lineHeight, 1);
}

// Whole rows in the window; row k spans y from cyClient - (k+1)H to cyClient - kH.
LONG FullRows() {
  return std::max<LONG>(mainView.cyClient / LineHeight(), 1);
}

LONG RowBottom(LONG row) {
  return mainView.cyClient - (row + 1) * LineHeight();
}

LONG FloorDiv(LONG a, LONG b) {
  LONG q = a / b;
  if (a % b != 0 && (a < 0) != (b < 0)) --q;
  return q;
}

// The row the pointer's hotspot points at: a row begins where the hotspot, which
// stands pointerRowOffset below the top of the pointer, enters it.
LONG PointerRow(LONG y) {
  LONG h = LineHeight();
  LONG d = mainView.cyClient - h + displayMetrics.pointerRowOffset - y;
  LONG row = FloorDiv(d, h);
  if (d - row * h > h / 2) ++row;
  return row;
}

// The row of a point given in window coordinates (the Mark cursor's bottom left).
LONG PointRow(LONG y) {
  return FloorDiv(mainView.cyClient - 1 - y, LineHeight());
}

// The window point of a document position: the bottom of its row, its boundary
// shifted by the view. A position above the window stands at the start of the
// row just above it, one below at the end of the row at (or below) the bottom
// edge, so that the band still covers every visible row between.
POINTL WindowPoint(const TextPosition& at) {
  std::int64_t row = (at.line - mainView.topLine).value();
  LONG bottomRow = mainView.cyClient / LineHeight();
  if (row < -1) return POINTL{0, RowBottom(-1)};
  if (row > bottomRow) return POINTL{mainView.cxClient, RowBottom(bottomRow)};
  LONG x = std::clamp<LONG>(at.x - mainView.hScrollPos, 0, mainView.cxClient);
  return POINTL{x, RowBottom(static_cast<LONG>(row))};
}

void RefreshPoints() {
  selection.anchorPoint = WindowPoint(selection.anchorAt);
  selection.lastPoint = WindowPoint(selection.lastAt);
  selection.endPoint = WindowPoint(selection.endAt);
}

// The character boundary at or left of x (window coordinates) on line, or the
// end of its text when x lies beyond it; its column is the index of the
// character that follows the boundary.
TextPosition HitTest(ViewRow line, LONG x) {
  char text[LINE_ADVANCES_SIZE];
  LONG advances[LINE_ADVANCES_SIZE];
  int count = LineAdvances(line, text, advances);
  LONG boundary = -mainView.hScrollPos;
  int column = 0;
  while (boundary < x && column < count) boundary += advances[column++];
  if (boundary > x && column > 0) boundary -= advances[--column];
  return TextPosition{line, static_cast<USHORT>(column), boundary + mainView.hScrollPos};
}

// The position at the given window row and x. Below the last line: the end of the
// last line when toEnd is set, else nothing (FALSE).
BOOL PositionAt(LONG row, LONG x, BOOL toEnd, TextPosition* at) {
  ViewRow end = ViewRow{0} + SelectableLines();
  ViewRow line = std::max(mainView.topLine + ViewRowCount{row}, ViewRow{0});
  if (line >= end) {
    if (!toEnd || end == ViewRow{0}) return FALSE;
    line = end - ViewRowCount{1};
    x = INT32_MAX / 2;
  }
  *at = HitTest(line, x);
  return TRUE;
}

// The row and x a message points at.
void PointedAt(HWND hwnd, MPARAM mp1, LONG* row, LONG* x) {
  if (selection.markMode) {
    *x = static_cast<SHORT>(SHORT1FROMMP(mp1));
    *row = PointRow(static_cast<SHORT>(SHORT2FROMMP(mp1)));
    return;
  }
  POINTL p;
  WinQueryPointerPos(HWND_DESKTOP, &p);
  WinMapWindowPoints(HWND_DESKTOP, hwnd, &p, 1);
  *x = p.x;
  *row = PointerRow(p.y);
}

void InvertBetween(HWND hwnd, const TextPosition& a, const TextPosition& b) {
  HPS hps = WinGetPS(hwnd);
  InvertBand(hps, WindowPoint(a), WindowPoint(b));
  WinReleasePS(hps);
}

bool SamePlace(const TextPosition& a, const TextPosition& b) {
  return a.line == b.line && a.column == b.column;
}

bool Before(const TextPosition& a, const TextPosition& b) {
  return a.line < b.line || (a.line == b.line && a.column < b.column);
}

// Takes the band off the screen, whichever is there, and ends tracking.
void RemoveBand(HWND hwnd) {
  if (selection.shown)
    InvertBetween(hwnd, selection.anchorAt, selection.endAt);
  else if (selection.tracking)
    InvertBetween(hwnd, selection.anchorAt, selection.lastAt);
  if (selection.tracking) WinSetCapture(HWND_DESKTOP, nullptr);
  selection.shown = 0;
  selection.tracking = 0;
}

void OnButtonDown(HWND hwnd, MPARAM mp1, MPARAM mp2) {
  LONG row, x;
  PointedAt(hwnd, mp1, &row, &x);
  // A press is always inside the window: the partial row at the bottom counts
  // as the last whole row.
  row = std::clamp<LONG>(row, 0, FullRows() - 1);
  TextPosition at;
  if (!PositionAt(row, x, FALSE, &at)) return;
  WinSetCapture(HWND_DESKTOP, hwnd);
  if (selection.selectAll) ToggleSelectAll(hwnd);
  if (selection.shown || selection.tracking) {
    selection.range = SelectionRange{};
    RemoveBand(hwnd);
    WinSetCapture(HWND_DESKTOP, hwnd);
  }
  selection.anchorAt = selection.lastAt = selection.endAt = at;
  selection.shown = 0;
  selection.tracking = 1;
  selection.range.startLine = selection.range.endLine = at.line;
  selection.range.startColumn = at.column;
  RefreshPoints();
  selection.currentPoint = selection.anchorPoint;
  WinSendMsg(hwnd, UM_EXTENDSELECTION, mp1, mp2);
}

// Beyond the top or bottom row the view scrolls by as many lines as the point
// lies beyond it, and the point comes back to that row. The band's ends keep
// their places in the text; an anchor scrolled out stays pinned at the edge.
LONG ScrollToRow(HWND hwnd, LONG row) {
  LONG lastRow = FullRows() - 1;
  if (row >= 0 && row <= lastRow) return row;
  LONG lines = row < 0 ? -row : row - lastRow;
  USHORT command = row < 0 ? SB_LINEUP : SB_LINEDOWN;
  for (LONG i = 0; i < lines; ++i)
    WinSendMsg(hwnd, WM_VSCROLL, MPFROMSHORT(FID_VERTSCROLL), MPFROM2SHORT(0, command));
  return std::clamp<LONG>(row, 0, lastRow);
}

void OnExtend(HWND hwnd, MPARAM mp1) {
  if (!selection.tracking) return;
  LONG row, x;
  PointedAt(hwnd, mp1, &row, &x);
  LONG inside = ScrollToRow(hwnd, row);
  TextPosition at;
  if (!PositionAt(inside, x, TRUE, &at)) return;
  RefreshPoints();
  selection.currentPoint = WindowPoint(at);
  if (inside != row) {
    cursorX = static_cast<SHORT>(selection.currentPoint.x);
    cursorY = static_cast<SHORT>(selection.currentPoint.y);
    if (!selection.markMode) {
      // The pointer comes back to the edge, so that moving on scrolls further.
      POINTL p = selection.currentPoint;
      WinMapWindowPoints(hwnd, HWND_DESKTOP, &p, 1);
      WinSetPointerPos(HWND_DESKTOP, p.x, p.y);
      WinShowPointer(HWND_DESKTOP, TRUE);
    }
  }
  if (SamePlace(at, selection.lastAt)) return;
  // Exclusive-or: the text between the old and the new end joins the band or
  // leaves it.
  InvertBetween(hwnd, selection.lastAt, at);
  selection.lastAt = at;
  selection.lastPoint = selection.currentPoint;
}

void OnButtonUp(HWND hwnd) {
  if (!selection.tracking) return;
  WinSetCapture(HWND_DESKTOP, nullptr);
  selection.endAt = selection.lastAt;
  selection.tracking = 0;
  if (selection.markMode) {
    selection.markMode = 0;
    WinDestroyCursor(hwnd);
  }
  RefreshPoints();
  selection.shown = SamePlace(selection.endAt, selection.anchorAt) ? 0 : 1;
  if (!selection.shown) return;
  const TextPosition& first =
      Before(selection.endAt, selection.anchorAt) ? selection.endAt : selection.anchorAt;
  const TextPosition& last =
      Before(selection.endAt, selection.anchorAt) ? selection.anchorAt : selection.endAt;
  selection.range = SelectionRange{first.line, last.line, first.column, last.column};
  OfferSelection(hwnd);
}

void InvertRect(HPS hps, LONG left, LONG bottom, LONG right, LONG top) {
  if (left >= right || bottom >= top) return;
  RECTL r{left, bottom, right, top};
  WinInvertRect(hps, &r);
}

// The Mark cursor's line: the one shown in its row.
ViewRow CursorLine() {
  return mainView.topLine + ViewRowCount{PointRow(cursorY)};
}

MPARAM CursorPoint() {
  return MPFROM2SHORT(static_cast<USHORT>(cursorX), static_cast<USHORT>(cursorY));
}

bool IsArrow(USHORT key) {
  return key == VK_LEFT || key == VK_RIGHT || key == VK_UP || key == VK_DOWN;
}

// Without a selection in progress the cursor stays in the window: the view
// scrolls under it instead, a line at a time, or a step to the right.
void KeepCursorInWindow(HWND hwnd, LONG step) {
  LONG h = LineHeight();
  if (cursorY + h > mainView.cyClient) {
    WinSendMsg(hwnd, WM_VSCROLL, MPFROMSHORT(FID_VERTSCROLL), MPFROM2SHORT(0, SB_LINEUP));
    cursorY = static_cast<SHORT>(cursorY - h);
  } else if (cursorY < RowBottom(FullRows() - 1)) {
    WinSendMsg(hwnd, WM_VSCROLL, MPFROMSHORT(FID_VERTSCROLL), MPFROM2SHORT(0, SB_LINEDOWN));
    cursorY = static_cast<SHORT>(cursorY + h);
  }
  if (cursorX + step > mainView.cxClient) {
    SHORT before = mainView.hScrollPos;
    WinSendMsg(hwnd, WM_HSCROLL, MPFROMSHORT(FID_HORZSCROLL), MPFROM2SHORT(0, SB_LINERIGHT));
    cursorX = static_cast<SHORT>(cursorX - (mainView.hScrollPos - before));
  }
}

void MarkArrow(HWND hwnd, USHORT key, bool shift) {
  LONG step = 0;
  LONG h = LineHeight();
  switch (key) {
    case VK_LEFT:
      cursorX = static_cast<SHORT>(cursorX - MarkCursorStep(hwnd, CursorLine(), cursorX, 0));
      break;
    case VK_RIGHT:
      step = MarkCursorStep(hwnd, CursorLine(), cursorX, 1);
      cursorX = static_cast<SHORT>(cursorX + step);
      break;
    case VK_UP:
      cursorY = static_cast<SHORT>(cursorY + h);
      break;
    case VK_DOWN:
      // The cursor stops on the last line.
      if (CursorLine() + ViewRowCount{1} < ViewRow{0} + SelectableLines())
        cursorY = static_cast<SHORT>(cursorY - h);
      break;
  }
  if (key == VK_UP || key == VK_DOWN) {
    // Right of the end of its new line the cursor comes back to that end.
    SHORT back = MarkCursorStep(hwnd, CursorLine(), cursorX, 1);
    if (back < 0) cursorX = static_cast<SHORT>(cursorX + back);
  }
  cursorX = std::max<SHORT>(cursorX, 0);

  if (selection.tracking && !shift)
    WinSendMsg(hwnd, WM_BUTTON1UP, CursorPoint(), 0);
  else if (!selection.tracking && shift)
    WinSendMsg(hwnd, WM_BUTTON1DOWN, CursorPoint(), 0);
  else if (selection.tracking && shift)
    WinSendMsg(hwnd, UM_EXTENDSELECTION, CursorPoint(), 0);
  else
    KeepCursorInWindow(hwnd, step);
  if (selection.markMode) {
    WinCreateCursor(hwnd, cursorX, cursorY, 0, 0, CURSOR_SETPOS, nullptr);
    WinShowCursor(hwnd, TRUE);
  }
}

}  // namespace

void TrackSelection(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_BUTTON1DOWN:
      OnButtonDown(hwnd, mp1, mp2);
      break;
    case UM_EXTENDSELECTION:
      OnExtend(hwnd, mp1);
      break;
    case WM_BUTTON1UP:
      OnButtonUp(hwnd);
      break;
    case UM_CLEARSELECTION:
      if (selection.selectAll)
        ToggleSelectAll(hwnd);
      else
        RemoveBand(hwnd);
      break;
  }
}

void InvertBand(HPS hps, POINTL p, POINTL q) {
  LONG h = LineHeight();
  LONG rows = std::labs(p.y - q.y) / h + 1;
  bool pFirst = p.y > q.y || (p.y == q.y && p.x < q.x);
  POINTL e = pFirst ? p : q;
  POINTL f = pFirst ? q : p;
  LONG cx = mainView.cxClient;
  if (rows == 1) {
    InvertRect(hps, e.x, e.y, f.x, e.y + h);
    return;
  }
  InvertRect(hps, e.x, e.y, cx, e.y + h);
  InvertRect(hps, 0, f.y, f.x, f.y + h);
  if (rows >= 3) InvertRect(hps, 0, f.y + h, cx, e.y);
}

void InvertSelectionBand(HPS hps) {
  if (selection.shown)
    InvertBand(hps, WindowPoint(selection.anchorAt), WindowPoint(selection.endAt));
  else if (selection.tracking)
    InvertBand(hps, WindowPoint(selection.anchorAt), WindowPoint(selection.lastAt));
}

void ToggleSelectAll(HWND hwnd) {
  if (!selection.selectAll) RemoveBand(hwnd);
  selection.selectAll = selection.selectAll ? 0 : 0xFFFF;
  if (selection.selectAll) {
    ViewRow last = std::max(ViewRow{0} + SelectableLines() - ViewRowCount{1}, ViewRow{0});
    char text[LINE_ADVANCES_SIZE];
    LONG advances[LINE_ADVANCES_SIZE];
    int length = LineAdvances(last, text, advances);
    selection.range = SelectionRange{ViewRow{0}, last, 0, static_cast<USHORT>(length)};
  } else {
    selection.range = SelectionRange{};
  }
  HPS hps = WinGetPS(hwnd);
  RECTL all;
  WinQueryWindowRect(hwnd, &all);
  WinInvertRect(hps, &all);
  WinReleasePS(hps);
  if (selection.selectAll) OfferSelection(hwnd);
}

SHORT MarkCursorStep(HWND hwnd, ViewRow line, LONG x, int direction) {
  char text[LINE_ADVANCES_SIZE];
  LONG advances[LINE_ADVANCES_SIZE];
  int count = LineAdvances(line, text, advances);
  LONG start = -mainView.hScrollPos;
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

BOOL SelectionKey(HWND hwnd, MPARAM mp1, MPARAM mp2) {
  USHORT flags = SHORT1FROMMP(mp1);
  USHORT key = SHORT2FROMMP(mp2);
  if (flags & KC_KEYUP) {
    // Releasing Shift itself may still report Shift as held.
    bool shift = (flags & KC_SHIFT) && key != VK_SHIFT;
    if (selection.tracking && !shift) WinSendMsg(hwnd, WM_BUTTON1UP, CursorPoint(), 0);
    return TRUE;
  }
  if (!selection.markMode) return FALSE;
  bool shift = (flags & KC_SHIFT) || key == VK_SHIFT;
  if (IsArrow(key)) {
    MarkArrow(hwnd, key, shift);
    return TRUE;
  }
  if (!shift) return FALSE;
  // Shift going down starts a selection at the cursor; held down, it repeats.
  if (!selection.tracking) WinSendMsg(hwnd, WM_BUTTON1DOWN, CursorPoint(), 0);
  return TRUE;
}

void ForgetSelection(HWND hwnd) {
  if (selection.tracking) WinSetCapture(HWND_DESKTOP, nullptr);
  if (selection.markMode) WinDestroyCursor(hwnd);
  selection.tracking = 0;
  selection.shown = 0;
  selection.selectAll = 0;
  selection.markMode = 0;
  WithdrawSelection(hwnd);
}

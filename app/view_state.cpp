// The view records, their scroll ranges and the moves of a view for scroll bars,
// keys, program requests and new window sizes.
#include "app/view_state.h"

#include <algorithm>
#include <cstdlib>

#include "document/file_buffer.h"
#include "platform/graphics.h"
#include "platform/window.h"
#include "settings/options.h"
#include "view/display_metrics.h"
#include "view/measure_text.h"

namespace {

constexpr std::int64_t ROWS_PER_SCALE = 32767;
constexpr std::int64_t SHORT_LIMIT = 32767;

std::int64_t ScaleOf(const ViewState* view) {
  return std::max<std::int64_t>(1, view->vScrollScale);
}

// The lowest the view may go: the last line in the bottom row. The thumb's last
// unit ends here, so that lines that do not fill a whole unit stay reachable.
ViewRow MaxTopLine(const ViewState* view) {
  return std::max(ViewRow{0}, ViewRow{0} + view->lineCount - ViewRowCount(VisibleLines(view)));
}

SHORT VScrollMaxOf(const ViewState* view) {
  return static_cast<SHORT>(MaxTopLine(view).value() / ScaleOf(view));
}

SHORT HScrollMaxOf(const ViewState* view) {
  return static_cast<SHORT>(
      std::clamp<std::int64_t>(view->docWidth - view->cxClient, 0, SHORT_LIMIT));
}

// After a range has shrunk (a larger window, a smaller font, fewer lines than the
// estimate) the view goes back to the nearest place the bars can show. TRUE when
// it had to move.
BOOL BringIntoRange(ViewState* view) {
  ViewRow top = std::clamp(view->topLine, ViewRow{0}, MaxTopLine(view));
  SHORT left = std::clamp<SHORT>(view->hScrollPos, 0, view->hScrollMax);
  BOOL moved = top != view->topLine || left != view->hScrollPos;
  view->topLine = top;
  view->hScrollPos = left;
  view->vScrollPos = static_cast<SHORT>(top.value() / ScaleOf(view));
  return moved;
}

void SetBar(HWND bar, SHORT position, SHORT maximum) {
  if (!bar) return;
  WinSendMsg(bar, SBM_SETSCROLLBAR, MPFROMSHORT(static_cast<USHORT>(position)),
             MPFROM2SHORT(0, static_cast<USHORT>(maximum)));
  WinEnableWindow(bar, maximum > 0);
}

void SetBarPosition(HWND bar, SHORT position) {
  if (bar) WinSendMsg(bar, SBM_SETPOS, MPFROMSHORT(static_cast<USHORT>(position)), 0);
}

// The top line the thumb stands for at position: its unit's first line, and for
// the last unit the end of the document.
ViewRow ThumbTopLine(const ViewState* view, SHORT position) {
  if (position >= view->vScrollMax) return MaxTopLine(view);
  return ViewRow(std::max<std::int64_t>(0, position) * ScaleOf(view));
}

// Moves the window contents with the view; a move of a whole window or more
// uncovers everything, so the window is simply repainted (and no pixel distance
// overflows).
void ShiftContents(HWND hwnd, std::int64_t dx, std::int64_t dy, const ViewState* view) {
  if (std::llabs(dx) >= view->cxClient || std::llabs(dy) >= view->cyClient) {
    WinInvalidateRect(hwnd, nullptr, FALSE);
    return;
  }
  WinScrollWindow(hwnd, static_cast<LONG>(dx), static_cast<LONG>(dy), nullptr, nullptr, nullptr,
                  nullptr, SW_INVALIDATERGN);
}

}  // namespace

LONG VisibleLines(const ViewState* view) {
  SHORT height = displayMetrics.lineHeight;
  return height > 0 ? view->cyClient / height : 0;
}

void UpdateScrollBars(TextView& textView, LineCount count, BOOL reset, BOOL redraw) {
  TextView* view = &textView;
  ViewRowCount& linesWithContent = textView.linesWithContent;
  if (reset) {
    view->hScrollPos = 0;
    view->vScrollPos = 0;
    view->topLine = ViewRow{0};
    view->hScrollMax = 0;
    view->vScrollMax = 0;
    view->docSize = 0;
    view->docWidth = 0;
    view->lineCount = ViewRowCount{0};
    linesWithContent = ViewRowCount{0};
  } else {
    const FileBuffer& document = *view->fileBuffer;
    FileOffset size = document.fileSize.load();
    if (displayOptions.displayMode & DISPLAY_HEX) {
      // The rows in memory, and one scroll unit of rows beyond the last row, so
      // that the thumb's last unit still reaches it.
      linesWithContent = ViewRowsOf(AvailableHexRows(document));
      HexRowCount wholeRows = RowOfOffset(AvailableBytes(document)) - HexRow{0};
      view->lineCount = linesWithContent + ViewRowsOf(wholeRows / ROWS_PER_SCALE) + ViewRowCount{1};
      view->docWidth = HexRowWidth(displayMetrics.widthTable, size);
    } else {
      linesWithContent = ViewRowsOf(count);
      view->lineCount = ViewRowsOf(count);
      view->docWidth = MeasureLongestLine(document, displayMetrics.widthTable, count);
    }
    view->docSize = size.value();
    view->hScrollMax = HScrollMaxOf(view);
    SetLineCount(view, view->lineCount);
    if (BringIntoRange(view)) redraw = TRUE;
  }
  if (redraw) WinInvalidateRect(view->hwnd, nullptr, FALSE);
  SetBar(view->hwndHScroll, view->hScrollPos, view->hScrollMax);
  SetBar(view->hwndVScroll, view->vScrollPos, view->vScrollMax);
}

void ExtendDocument(TextView& textView, LineCount count) {
  TextView* view = &textView;
  const ViewRowCount& linesWithContent = textView.linesWithContent;
  ViewRowCount before = linesWithContent;
  UpdateScrollBars(textView, count, FALSE, FALSE);
  SHORT height = displayMetrics.lineHeight;
  if (linesWithContent <= before || height <= 0) return;
  // Window rows, from the top, that now have lines and were drawn without; the
  // partly visible row at the bottom counts.
  const ViewRow top = view->topLine;
  std::int64_t first = std::max<std::int64_t>((ViewRow{0} + before - top).value(), 0);
  std::int64_t last = std::min<std::int64_t>((ViewRow{0} + linesWithContent - top).value(),
                                             view->cyClient / height + 1);
  if (first >= last) return;
  RECTL band{0, std::max<LONG>(0, view->cyClient - static_cast<LONG>(last) * height),
             view->cxClient, view->cyClient - static_cast<LONG>(first) * height};
  WinInvalidateRect(view->hwnd, &band, FALSE);
}

void SetHorizontalExtent(ViewState* view, LONG width) {
  view->hScrollMax = static_cast<SHORT>(std::clamp<LONG>(width - view->cxClient, 0, SHORT_LIMIT));
  SetBar(view->hwndHScroll, view->hScrollPos, view->hScrollMax);
}

void SetLineCount(ViewState* view, ViewRowCount count) {
  view->lineCount = count;
  view->vScrollScale = std::max<std::int64_t>(0, count.value()) / ROWS_PER_SCALE + 1;
  view->vScrollMax = VScrollMaxOf(view);
}

void SetTopLine(TextView& textView, ViewRow line, Placement placement) {
  ViewState* view = &textView;
  LONG visible = VisibleLines(view);
  if (placement == Placement::CENTER)
    line -= ViewRowCount(visible / 2);
  else if (placement == Placement::BOTTOM)
    line -= ViewRowCount(visible);
  view->topLine = std::max(ViewRow{0}, line);
  view->vScrollPos = static_cast<SHORT>(
      std::min<std::int64_t>(view->topLine.value() / ScaleOf(view), SHORT_LIMIT));
  SetBarPosition(view->hwndVScroll, view->vScrollPos);
}

void ScrollVertical(HWND hwnd, USHORT command, SHORT position, ViewState* view) {
  LONG visible = VisibleLines(view);
  ViewRowCount step{0};
  switch (command) {
    case SB_LINEUP:
      step = ViewRowCount{-1};
      break;
    case SB_LINEDOWN:
      step = ViewRowCount{1};
      break;
    case SB_PAGEUP:
      step = ViewRowCount(-std::max<LONG>(visible, 1));
      break;
    case SB_PAGEDOWN:
      step = ViewRowCount(std::max<LONG>(visible, 1));
      break;
    case SB_SLIDERTRACK:
    case SB_SLIDERPOSITION:
      // A thumb that is let go where it stood leaves the view alone.
      if (position != view->vScrollPos) step = ThumbTopLine(view, position) - view->topLine;
      break;
  }
  // Limits in lines, so that a scale above 1 cannot carry the view past either end;
  // a view placed beyond the end by SetTopLine does not go further down.
  if (step > ViewRowCount{0})
    step = std::min(step, std::max(ViewRowCount{0}, MaxTopLine(view) - view->topLine));
  else if (step < ViewRowCount{0})
    step = std::max(step, ViewRow{0} - view->topLine);

  if (step != ViewRowCount{0}) {
    view->topLine += step;
    view->vScrollPos = static_cast<SHORT>(view->topLine.value() / ScaleOf(view));
    ShiftContents(hwnd, 0, step.value() * displayMetrics.lineHeight, view);
    if (command != SB_SLIDERTRACK) SetBarPosition(view->hwndVScroll, view->vScrollPos);
  } else if (command == SB_SLIDERPOSITION || command == SB_ENDSCROLL) {
    SetBarPosition(view->hwndVScroll, view->vScrollPos);
  }
}

void ScrollHorizontal(HWND hwnd, USHORT command, SHORT position, ViewState* view) {
  LONG step = 0;
  switch (command) {
    case SB_LINELEFT:
      step = -displayMetrics.averageCharWidth;
      break;
    case SB_LINERIGHT:
      step = displayMetrics.averageCharWidth;
      break;
    case SB_PAGELEFT:
      step = -std::max<LONG>(view->cxClient, 1);
      break;
    case SB_PAGERIGHT:
      step = std::max<LONG>(view->cxClient, 1);
      break;
    case SB_SLIDERTRACK:
    case SB_SLIDERPOSITION:
      step = position - view->hScrollPos;
      break;
    case HSCROLL_END:
      step = view->hScrollMax - view->hScrollPos;
      break;
    case HSCROLL_HOME:
      step = -view->hScrollPos;
      break;
  }
  if (step > 0)
    step = std::min<LONG>(step, std::max<LONG>(0, view->hScrollMax - view->hScrollPos));
  else if (step < 0)
    step = std::max<LONG>(step, -view->hScrollPos);

  if (step != 0) {
    view->hScrollPos = static_cast<SHORT>(view->hScrollPos + step);
    ShiftContents(hwnd, -step, 0, view);
    if (command != SB_SLIDERTRACK) SetBarPosition(view->hwndHScroll, view->hScrollPos);
  } else if (command == SB_SLIDERPOSITION || command == SB_ENDSCROLL) {
    SetBarPosition(view->hwndHScroll, view->hScrollPos);
  }
}

void ResizeView(HWND hwnd, MPARAM size, ViewState* view) {
  view->cxClient = static_cast<SHORT>(SHORT1FROMMP(size));
  view->cyClient = static_cast<SHORT>(SHORT2FROMMP(size));
  view->hScrollMax = HScrollMaxOf(view);
  view->vScrollMax = VScrollMaxOf(view);
  BringIntoRange(view);
  SetBar(view->hwndHScroll, view->hScrollPos, view->hScrollMax);
  SetBar(view->hwndVScroll, view->vScrollPos, view->vScrollMax);
  WinInvalidateRect(hwnd, nullptr, TRUE);
}

void ResizeTextView(TextView& view, MPARAM size) {
  view.cxClient = static_cast<SHORT>(SHORT1FROMMP(size));
  view.cyClient = static_cast<SHORT>(SHORT2FROMMP(size));
  UpdateScrollBars(view, LinesOf(view.lineCount), FALSE, TRUE);
}

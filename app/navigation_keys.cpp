// Keyboard and scroll-bar navigation of the main view.
#include "app/navigation_keys.h"

#include "app/view_state.h"
#include "document/file_buffer.h"
#include "platform/graphics.h"
#include "platform/window.h"
#include "settings/options.h"

// The end is that of what is in memory: the estimate of the whole file would
// show empty rows.
void ShowDocumentEnd(TextView& view) {
  ExtendDocument(view, view.fileBuffer->linesAvailable);
  if (displayOptions.displayMode & DISPLAY_HEX)
    SetTopLine(view, ViewRowOf(RowOfOffset(AvailableBytes(*view.fileBuffer))), Placement::CENTER);
  else
    SetTopLine(view, ViewRow{0} + view.lineCount, Placement::BOTTOM);
}

BOOL OnNavigationKey(TextView& view, HWND hwnd, MPARAM mp1, MPARAM mp2) {
  USHORT flags = SHORT1FROMMP(mp1);
  USHORT key = SHORT2FROMMP(mp2);
  if (flags & KC_KEYUP) return FALSE;
  bool ctrl = (flags & KC_CTRL) != 0;
  // g and G, as users of less know them: the top and the end, as Ctrl+Home and
  // Ctrl+End.
  if ((flags & KC_CHAR) && !(flags & (KC_CTRL | KC_ALT))) {
    switch (SHORT1FROMMP(mp2)) {
      case 'g':
        SetTopLine(view, ViewRow{0}, Placement::TOP);
        WinInvalidateRect(hwnd, nullptr, FALSE);
        return TRUE;
      case 'G':
        ShowDocumentEnd(view);
        WinInvalidateRect(hwnd, nullptr, FALSE);
        return TRUE;
    }
  }
  switch (key) {
    case VK_PAGEUP:
      if (ctrl)
        ScrollHorizontal(hwnd, SB_PAGELEFT, 0, &view);
      else
        ScrollVertical(hwnd, SB_PAGEUP, 0, &view);
      return TRUE;
    case VK_PAGEDOWN:
      if (ctrl)
        ScrollHorizontal(hwnd, SB_PAGERIGHT, 0, &view);
      else
        ScrollVertical(hwnd, SB_PAGEDOWN, 0, &view);
      return TRUE;
    case VK_HOME:
      if (ctrl) {
        SetTopLine(view, ViewRow{0}, Placement::TOP);
        WinInvalidateRect(hwnd, nullptr, FALSE);
      } else {
        ScrollHorizontal(hwnd, HSCROLL_HOME, 0, &view);
      }
      return TRUE;
    case VK_END:
      if (ctrl) {
        ShowDocumentEnd(view);
        WinInvalidateRect(hwnd, nullptr, FALSE);
      } else {
        ScrollHorizontal(hwnd, HSCROLL_END, 0, &view);
      }
      return TRUE;
    case VK_LEFT:
      ScrollHorizontal(hwnd, SB_LINELEFT, 0, &view);
      return TRUE;
    case VK_RIGHT:
      ScrollHorizontal(hwnd, SB_LINERIGHT, 0, &view);
      return TRUE;
    case VK_UP:
      ScrollVertical(hwnd, SB_LINEUP, 0, &view);
      return TRUE;
    case VK_DOWN:
      ScrollVertical(hwnd, SB_LINEDOWN, 0, &view);
      return TRUE;
  }
  // Keys 25 to 31 are left to the default handling; F1 (32) is taken before
  // any of these, in Mark mode too.
  return FALSE;
}

void OnVerticalScroll(TextView& view, HWND hwnd, MPARAM mp2) {
  ScrollVertical(hwnd, SHORT2FROMMP(mp2), static_cast<SHORT>(SHORT1FROMMP(mp2)), &view);
}

void OnHorizontalScroll(TextView& view, HWND hwnd, MPARAM mp2) {
  ScrollHorizontal(hwnd, SHORT2FROMMP(mp2), static_cast<SHORT>(SHORT1FROMMP(mp2)), &view);
}

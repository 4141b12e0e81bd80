// Follow mode, the notices about a file that changed (on the status line), and
// Reload: the main window's side of a file that is written while it is viewed.
#include "app/follow_mode.h"

#include <algorithm>
#include <cstring>

#include "app/navigation_keys.h"
#include "app/shell.h"
#include "app/view_state.h"
#include "document/document_loader.h"
#include "document/file_follow.h"
#include "platform/graphics.h"
#include "platform/resources.h"
#include "resources/ids.h"
#include "settings/options.h"
#include "settings/status_message.h"
#include "view/display_metrics.h"

namespace {

bool DocumentLoaded(const MainWindow& w) {
  return w.document.fileBuffer.documentName[0] != 0;
}

bool HexDisplay() {
  return (displayOptions.displayMode & DISPLAY_HEX) != 0;
}

// The top row that puts the last line at the bottom of the window.
ViewRow EndTopLine(const TextView& view) {
  return std::max(ViewRow{0}, ViewRow{0} + view.lineCount - ViewRowCount(VisibleLines(&view)));
}

void InvalidateAll(HWND hwnd) {
  WinInvalidateRect(hwnd, nullptr, FALSE);
}

// The window row that shows view row `row`, when one does.
void InvalidateViewRow(const TextView& view, ViewRow row) {
  SHORT height = displayMetrics.lineHeight;
  std::int64_t fromTop = (row - view.topLine).value();
  if (height <= 0 || fromTop < 0 || fromTop > view.cyClient / height) return;
  LONG top = view.cyClient - static_cast<LONG>(fromTop) * height;
  RECTL band{0, std::max<LONG>(0, top - height), view.cxClient, top};
  WinInvalidateRect(view.hwnd, &band, FALSE);
}

// Keeps the end in view as lines arrive: a move of less than a window shifts
// the rows drawn and draws only the new ones. The dump keeps its last row in
// the middle of the window where it can, the text its last line at the bottom.
void FollowEnd(TextView& view, HWND hwnd) {
  ViewRow before = view.topLine;
  ViewRowCount gap = EndTopLine(view) - before;
  bool hex = HexDisplay();
  if (hex) {
    ShowDocumentEnd(view);
    // The last row in the middle where the range lets it be: beyond that the
    // next step would bring the view back and draw the whole window.
    if (view.topLine > EndTopLine(view)) SetTopLine(view, EndTopLine(view), Placement::TOP);
    gap = view.topLine - before;
  }
  if (gap == ViewRowCount{0}) return;
  if (gap > ViewRowCount{0} && gap <= ViewRowCount(VisibleLines(&view))) {
    if (hex)
      WinScrollWindow(hwnd, 0, static_cast<LONG>(gap.value()) * displayMetrics.lineHeight, nullptr,
                      nullptr, nullptr, nullptr, SW_INVALIDATERGN);
    else
      ScrollVertical(hwnd, SB_PAGEDOWN, 0, &view);
    // Drawn at once: the desktop may show the window before the loop paints,
    // and the band the shift uncovered would show the rows it held before.
    WinUpdateWindow(hwnd);
  } else {
    ShowDocumentEnd(view);
    InvalidateAll(hwnd);
  }
}

void SetNotice(MainWindow& w, ULONG stringId) {
  w.fileNotice = stringId;
  ShowFollowStatus(w);
}

}  // namespace

void ShowFollowStatus(const MainWindow& w) {
  // The text last put up here, so that another part's message is cleared only
  // by its own sender.
  static char shown[STATUS_MESSAGE_SIZE] = "";
  char text[STATUS_MESSAGE_SIZE] = "";
  char part[STATUS_MESSAGE_SIZE];
  if (DocumentLoaded(w) && w.followMode)
    WinLoadString(hab, NULLHANDLE, IDS_FOLLOWING, sizeof text, text);
  if (DocumentLoaded(w) && w.fileNotice &&
      WinLoadString(hab, NULLHANDLE, w.fileNotice, sizeof part, part) > 0) {
    if (text[0]) std::strcat(text, ": ");
    std::strncat(text, part, sizeof text - std::strlen(text) - 1);
  }
  if (text[0])
    SetStatusMessage(text, STATUS_MESSAGE_KEPT);
  else if (shown[0] && !std::strcmp(QueryStatusMessage(), shown))
    SetStatusMessage(nullptr);
  std::strcpy(shown, text);
}

bool Followable(const MainWindow& w) {
  return DocumentLoaded(w) && !w.document.compressed;
}

void SetFollowMode(MainWindow& w, HWND hwnd, bool on) {
  w.restorePending = false;
  bool was = w.followMode;
  w.followMode = on && Followable(w);
  if (on && !w.followMode && DocumentLoaded(w)) {
    // Unpacked content ends where its stream does and is never followed: the
    // end is shown, and the status line does not say Following.
    ShowDocumentEnd(w.mainView);
    InvalidateAll(hwnd);
  }
  if (w.followMode && w.fileChanged) {
    // What is in memory is no longer the file under the name: follow that one.
    ReloadDocument(w, hwnd);
    w.followMode = true;
  }
  if (w.followMode) {
    ShowDocumentEnd(w.mainView);
    InvalidateAll(hwnd);
  }
  if (was != w.followMode) {
    w.fileNotice = 0;
    ShowFollowStatus(w);
  }
}

void InterruptFollow(MainWindow& w) {
  w.restorePending = false;
  if (!w.followMode) return;
  w.followMode = false;
  w.fileNotice = 0;
  ShowFollowStatus(w);
}

void OnFileGrew(MainWindow& w, HWND hwnd) {
  TextView& view = w.mainView;
  ViewRowCount before = view.linesWithContent;
  LineCount lines = TakeFileGrowth(w.document);
  // Another part's message may have stood in for it meanwhile.
  if (w.followMode && !QueryStatusMessage()[0]) ShowFollowStatus(w);
  // The last line or dump row drawn may have gone on.
  if (before > ViewRowCount{0}) InvalidateViewRow(view, ViewRow{0} + before - ViewRowCount{1});
  ExtendDocument(view, lines);
  if (w.followMode) FollowEnd(view, hwnd);
  RestoreReloadedView(w, hwnd);
}

void OnFileChanged(MainWindow& w, HWND hwnd, MPARAM mp1, MPARAM mp2) {
  if (!FromPresentReader(w.document, mp2)) return;
  auto change = static_cast<FileChange>(LONGFROMMP(mp1));
  if (change == FileChange::DELETED) {
    SetNotice(w, IDS_FILEDELETED);
    return;
  }
  if (!w.followMode) {
    w.fileChanged = true;
    SetNotice(w, IDS_FILECHANGED);
    return;
  }
  // As a follower of logs does: the file under the name, from its start.
  if (ReopenDocument(w.document, hwnd)) {
    ShowDocumentEnd(w.mainView);
    InvalidateAll(hwnd);
  }
  SetNotice(w, IDS_FILEREREAD);
}

void ReloadDocument(MainWindow& w, HWND hwnd) {
  if (!DocumentLoaded(w)) return;
  TextView& view = w.mainView;
  ViewRow top = view.topLine;
  bool atEnd =
      w.followMode || top + ViewRowCount(VisibleLines(&view)) >= ViewRow{0} + view.lineCount;
  if (!ReopenDocument(w.document, hwnd)) return;
  w.restorePending = true;
  w.restoreTop = top;
  w.restoreEnd = atEnd;
  RestoreReloadedView(w, hwnd);
}

void RestoreReloadedView(MainWindow& w, HWND hwnd) {
  if (!w.restorePending) return;
  TextView& view = w.mainView;
  bool reading = w.document.ReaderActive.IsSet();
  if (w.restoreEnd) {
    ShowDocumentEnd(view);
  } else if (w.restoreTop < ViewRow{0} + view.lineCount || !reading) {
    SetTopLine(view, std::min(w.restoreTop, EndTopLine(view)), Placement::TOP);
    reading = false;
  }
  InvalidateAll(hwnd);
  w.restorePending = reading;
}

BOOL FollowKey(MainWindow& w, HWND hwnd, MPARAM mp1, MPARAM mp2) {
  USHORT flags = SHORT1FROMMP(mp1);
  if (flags & KC_KEYUP) return FALSE;
  if ((flags & KC_CHAR) && !(flags & (KC_CTRL | KC_ALT))) {
    if (SHORT1FROMMP(mp2) == 'F') {
      SetFollowMode(w, hwnd, true);
      return TRUE;
    }
    // g takes the view to the top; G to the end, which following keeps anyway.
    if (SHORT1FROMMP(mp2) == 'g') InterruptFollow(w);
  }
  if (!(flags & KC_VIRTUALKEY)) return FALSE;
  switch (SHORT2FROMMP(mp2)) {
    case VK_END:
      if (flags & KC_CTRL) {
        SetFollowMode(w, hwnd, true);
        return TRUE;
      }
      [[fallthrough]];
    case VK_PAGEUP:
    case VK_PAGEDOWN:
    case VK_HOME:
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
      InterruptFollow(w);
      break;
  }
  return FALSE;
}

void FollowScrollCommand(MainWindow& w, USHORT command) {
  if (command == SB_LINEUP || command == SB_PAGEUP || command == SB_SLIDERTRACK ||
      command == SB_SLIDERPOSITION)
    InterruptFollow(w);
}

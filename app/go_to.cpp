// Go To's jump. A target shows in the middle of the window, as a search hit
// does; one the reader has not reached yet waits in the window's state, and the
// status line says so until it is reached.
#include "app/go_to.h"

#include <string>

#include "app/main_window.h"
#include "app/shell.h"
#include "app/view_state.h"
#include "document/file_buffer.h"
#include "document/file_lines.h"
#include "platform/dialog.h"
#include "platform/graphics.h"
#include "platform/resources.h"
#include "resources/ids.h"
#include "settings/message_box.h"
#include "settings/options.h"
#include "settings/status_message.h"

namespace {

std::string StringOf(ULONG id) {
  char text[MESSAGE_TEXT_SIZE];
  WinLoadString(hab, NULLHANDLE, id, sizeof text, text);
  return text;
}

// Shows target; false while its line or byte is not read yet.
bool ShowTarget(MainWindow& w, HWND hwnd, const GoToTarget& target, bool hex) {
  FileBuffer& fb = w.document.fileBuffer;
  ViewRow row;
  if (target.kind == GoToKind::LINE) {
    if (target.value > static_cast<std::uint64_t>(fb.fileLinesAvailable.load().value()))
      return false;
    row = ViewRowOf(FirstPieceOf(fb, Line{static_cast<std::int64_t>(target.value) - 1}));
  } else {
    FileOffset offset{target.value};
    if (offset >= AvailableBytes(fb)) return false;
    row = hex ? ViewRowOf(RowOfOffset(offset)) : ViewRowOf(LineAtOffset(fb, offset));
  }
  SetTopLine(w.mainView, row, Placement::CENTER);
  WinInvalidateRect(hwnd, nullptr, FALSE);
  return true;
}

std::string Describe(const GoToTarget& target) {
  return StringOf(target.kind == GoToKind::LINE ? IDS_STATUS_LINE : IDS_STATUS_OFFSET) +
         std::to_string(target.value);
}

}  // namespace

void GoToCommand(MainWindow& w, HWND hwnd) {
  bool hex = (displayOptions.displayMode & DISPLAY_HEX) != 0;
  GoToRequest request{&w.document.fileBuffer, hex, w.document.ReaderActive.IsSet() != FALSE, {}};
  WinDlgBox(HWND_DESKTOP, hwnd, GOTODLG, NULLHANDLE, IDD_GOTO, &request);
  // So that the keys reach the window at once, with or without a window manager.
  WinSetFocus(HWND_DESKTOP, hwnd);
  if (request.target.kind != GoToKind::NONE) GoToPlace(w, hwnd, request.target);
}

void GoToPlace(MainWindow& w, HWND hwnd, const GoToTarget& target) {
  bool hex = (displayOptions.displayMode & DISPLAY_HEX) != 0;
  ForgetGoTo(w);
  if (ShowTarget(w, hwnd, target, hex)) return;
  w.pendingGoTo = target;
  w.pendingGoToHex = hex;
  SetStatusMessage((StringOf(IDS_GOTOWAITING) + Describe(target)).c_str(), STATUS_MESSAGE_KEPT);
}

void ForgetGoTo(MainWindow& w) {
  if (w.pendingGoTo.kind == GoToKind::NONE) return;
  w.pendingGoTo = GoToTarget{};
  SetStatusMessage(nullptr);
}

void GoOnToTarget(MainWindow& w, HWND hwnd, bool done) {
  GoToTarget target = w.pendingGoTo;
  if (target.kind == GoToKind::NONE) return;
  bool hex = (displayOptions.displayMode & DISPLAY_HEX) != 0;
  // A change of display makes the place typed mean another.
  if (hex != w.pendingGoToHex || ShowTarget(w, hwnd, target, hex)) {
    ForgetGoTo(w);
    return;
  }
  if (!done) return;
  ForgetGoTo(w);
  const FileBuffer& fb = w.document.fileBuffer;
  std::string last =
      target.kind == GoToKind::LINE
          ? std::to_string(fb.fileLinesAvailable.load().value())
          : std::to_string(std::max<std::int64_t>(0, AvailableBytes(fb).value() - 1));
  ShowMessageBox(hwnd, target.kind == GoToKind::LINE ? IDS_GOTOLINERANGE : IDS_GOTOOFFSETRANGE,
                 last.c_str(), MB_OK | MB_ICONASTERISK);
}

void SetGoToItemText(HWND menu, bool hex) {
  std::string text =
      StringOf(hex ? IDS_GOTOOFFSETITEM : IDS_GOTOLINEITEM) + "\t" + StringOf(IDS_GOTOKEY);
  WinSendMsg(menu, MM_SETITEMTEXT, MPFROM2SHORT(IDM_GOTO, TRUE), MPFROMP(text.c_str()));
}

// Scripted dialog runs: a timer started at WM_INITDLG hands the dialog to the
// test's script inside the dialog's own loop.
#include "tests/support/dialog_script.h"

#include <utility>

#include "platform/directories.h"

namespace {

constexpr ULONG SCRIPT_TIMER = 77;

// Both are set by RunDialog before the dialog exists, because ScriptedProc forwards to realProc
// from the first message on.
PFNWP realProc = nullptr;
std::function<void(HWND)> pending;

MRESULT ScriptedProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_TIMER && SHORT1FROMMP(mp1) == SCRIPT_TIMER) {
    // A window timer repeats until stopped, so it ends before the script, which may run a message
    // loop of its own.
    WinStopTimer(0, hwnd, SCRIPT_TIMER);
    std::function<void(HWND)> script = std::move(pending);
    // A moved-from std::function has an unspecified value; clearing it makes the test below
    // dependable.
    pending = nullptr;
    if (script) script(hwnd);
    return 0;
  }
  MRESULT result = realProc(hwnd, msg, mp1, mp2);
  // Started after the real procedure has initialised the dialog, so the script finds its controls
  // set up.
  if (msg == WM_INITDLG) WinStartTimer(0, hwnd, SCRIPT_TIMER, 10);
  return result;
}

}  // namespace

ULONG RunDialog(PFNWP dialogProc, USHORT id, HWND owner, std::function<void(HWND)> script,
                PVOID createParams) {
  realProc = dialogProc;
  pending = std::move(script);
  return WinDlgBox(HWND_DESKTOP, owner, ScriptedProc, NULLHANDLE, id, createParams);
}

void PressButton(HWND dlg, USHORT id) {
  // Sent, not posted: the command has been handled when this returns.
  WinSendMsg(dlg, WM_COMMAND, MPFROMSHORT(id), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
}

std::string ItemText(HWND dlg, USHORT id) {
  // Holds 511 characters and the terminator; longer text is cut.
  char text[512] = "";
  WinQueryDlgItemText(dlg, id, sizeof text, text);
  return text;
}

bool IsChecked(HWND dlg, USHORT id) {
  return WinSendDlgItemMsg(dlg, id, BM_QUERYCHECK, 0, 0) != 0;
}

void SetChecked(HWND dlg, USHORT id, bool checked) {
  WinSendDlgItemMsg(dlg, id, BM_SETCHECK, MPFROMSHORT(checked ? 1 : 0), 0);
}

std::vector<std::string> ListItems(HWND dlg, USHORT id) {
  std::vector<std::string> items;
  auto count = static_cast<SHORT>(WinSendDlgItemMsg(dlg, id, LM_QUERYITEMCOUNT, 0, 0));
  for (SHORT i = 0; i < count; ++i) {
    char text[CCHMAXPATH];
    WinSendDlgItemMsg(dlg, id, LM_QUERYITEMTEXT, MPFROM2SHORT(static_cast<USHORT>(i), sizeof text),
                      MPFROMP(text));
    items.push_back(text);
  }
  return items;
}

LONG ListSelection(HWND dlg, USHORT id) {
  // LIT_NONE arrives as 0xFFFF in the low half; the signed cast makes it -1, not 65535.
  return static_cast<SHORT>(
      SHORT1FROMMR(WinSendDlgItemMsg(dlg, id, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), 0)));
}

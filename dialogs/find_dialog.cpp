// The Search dialog: the text, the direction, the case and whether the text is a
// regular expression or hex bytes, shown as last chosen; OK searches from the
// view and stays open when nothing is found or the pattern is wrong.
#include "dialogs/find_dialog.h"

#include <utility>

#include "dialogs/entry_dialog.h"
#include "document/document.h"
#include "platform/dialog.h"
#include "platform/graphics.h"
#include "resources/dialog_templates_search.h"
#include "resources/ids.h"
#include "settings/message_box.h"

namespace {

// Room for the library's account of a wrong regular expression.
constexpr ULONG PATTERN_MESSAGE_SIZE = 256;

// A pattern is either a regular expression or hex bytes, never both.
void KindChanged(HWND dlg, USHORT id) {
  if (!WinSendDlgItemMsg(dlg, id, BM_QUERYCHECK, 0, 0)) return;
  USHORT other = id == IDC_REGEX ? IDC_HEXBYTES : IDC_REGEX;
  WinSendDlgItemMsg(dlg, other, BM_SETCHECK, MPFROMSHORT(0), 0);
}

void InitDialog(HWND dlg, Document& document) {
  const SearchState& searchState = document.searchState;
  WinSendDlgItemMsg(dlg, searchState.dialogForward ? IDB_FORWARD : IDB_BACKWARD, BM_SETCHECK,
                    MPFROMSHORT(1), 0);
  WinSendDlgItemMsg(dlg, searchState.dialogMatchCase ? IDB_MATCHCASE : IDB_IGNORECASE, BM_SETCHECK,
                    MPFROMSHORT(1), 0);
  WinSendDlgItemMsg(dlg, IDC_REGEX, BM_SETCHECK, MPFROMSHORT(searchState.dialogRegex), 0);
  WinSendDlgItemMsg(dlg, IDC_HEXBYTES, BM_SETCHECK, MPFROMSHORT(searchState.dialogHexBytes), 0);
  // As many characters as the pattern holds, so that nothing typed is dropped.
  InitEntryDialog(dlg, &document, IDE_SEARCHTEXT, SEARCH_PATTERN_MAX, searchState.dialogText);
}

void EnableNextAndReverse(HWND client) {
  HWND menu = WinWindowFromID(WinQueryWindow(client, QW_PARENT), FID_MENU);
  for (USHORT id : {IDM_NEXT, IDM_REVERSE})
    WinSendMsg(menu, MM_SETITEMATTR, MPFROM2SHORT(id, TRUE), MPFROM2SHORT(MIA_DISABLED, 0));
}

void Search(HWND dlg, Document& document) {
  SearchState& searchState = document.searchState;
  WinQueryDlgItemText(dlg, IDE_SEARCHTEXT, sizeof searchState.dialogText, searchState.dialogText);
  searchState.dialogForward = WinSendDlgItemMsg(dlg, IDB_FORWARD, BM_QUERYCHECK, 0, 0) ? 1 : 0;
  searchState.dialogMatchCase = WinSendDlgItemMsg(dlg, IDB_MATCHCASE, BM_QUERYCHECK, 0, 0) ? 1 : 0;
  searchState.dialogRegex = WinSendDlgItemMsg(dlg, IDC_REGEX, BM_QUERYCHECK, 0, 0) ? 1 : 0;
  searchState.dialogHexBytes = WinSendDlgItemMsg(dlg, IDC_HEXBYTES, BM_QUERYCHECK, 0, 0) ? 1 : 0;
  PatternKind kind = searchState.dialogHexBytes ? PatternKind::HEX_BYTES
                     : searchState.dialogRegex  ? PatternKind::REGEX
                                                : PatternKind::TEXT;
  Pattern pattern;
  PatternError error;
  if (!MakePattern(kind, searchState.dialogText, searchState.dialogMatchCase != 0,
                   CurrentQuery(searchState).utf8, &pattern, &error)) {
    ShowMessageBox(dlg, error.stringId, error.argument.c_str(), MB_OK | MB_ICONEXCLAMATION,
                   PATTERN_MESSAGE_SIZE);
    WinSetFocus(HWND_DESKTOP, WinWindowFromID(dlg, IDE_SEARCHTEXT));
    return;
  }
  WinSetPointer(HWND_DESKTOP, WinQuerySysPointer(HWND_DESKTOP, SPTR_WAIT, FALSE));
  SearchResult result = StartSearch(document, searchState.dialogText, searchState.dialogForward,
                                    searchState.dialogMatchCase, dlg, std::move(pattern));
  WinSetPointer(HWND_DESKTOP, WinQuerySysPointer(HWND_DESKTOP, SPTR_ARROW, FALSE));
  HWND client = WinQueryWindow(dlg, QW_OWNER);
  if (result != SearchResult::CANCELLED) ShowScreenMatches(document, result == SearchResult::FOUND);
  if (result == SearchResult::FOUND) {
    EnableNextAndReverse(client);
    WinDismissDlg(dlg, DID_OK);
    WinInvalidateRect(client, nullptr, FALSE);
  } else if (result == SearchResult::NOT_FOUND) {
    // The earlier highlight is gone.
    WinInvalidateRect(client, nullptr, FALSE);
    ShowMessageBox(dlg, IDS_CANNOTFIND, searchState.dialogText, MB_OK | MB_ICONASTERISK);
  }
}

}  // namespace

MRESULT FINDDLG(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_INITDLG:
      InitDialog(hwnd, *static_cast<Document*>(PVOIDFROMMP(mp2)));
      return 0;
    case WM_CONTROL:
      if ((SHORT1FROMMP(mp1) == IDC_REGEX || SHORT1FROMMP(mp1) == IDC_HEXBYTES) &&
          SHORT2FROMMP(mp1) == BN_CLICKED)
        KindChanged(hwnd, SHORT1FROMMP(mp1));
      return 0;
    case WM_COMMAND:
      if (EntryDialogCommand(hwnd, mp1, Search)) return 0;
      break;
  }
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

// The progress window of a search that runs longer than a moment; it closes
// itself when the search ends.
#include "dialogs/search_status_dialog.h"

#include <cstdio>

#include "platform/dialog.h"
#include "platform/resources.h"
#include "resources/dialog_templates_search.h"
#include "resources/ids.h"
#include "settings/center_dialog.h"

HWND searchingWindow = nullptr;

namespace {

constexpr ULONG PROGRESS_TIMER = 1;
constexpr ULONG PROGRESS_TICK_MS = 25;
constexpr int MESSAGE_SIZE = 80;

RunningSearch* shownSearch = nullptr;  // the search SEARCHSTATDLG shows

}  // namespace

bool ShowSearchProgress(HWND owner, RunningSearch& search) {
  shownSearch = &search;
  ULONG result = WinDlgBox(HWND_DESKTOP, owner, SEARCHSTATDLG, NULLHANDLE, IDD_SEARCHING, &search);
  shownSearch = nullptr;
  searchingWindow = nullptr;
  return result != DID_ERROR;
}

MRESULT SEARCHSTATDLG(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  RunningSearch* search = shownSearch;
  switch (msg) {
    case WM_INITDLG: {
      HWND owner = WinQueryWindow(hwnd, QW_OWNER);
      HWND frame = owner ? WinQueryWindow(owner, QW_PARENT) : nullptr;
      CenterDialog(hwnd, frame ? frame : owner);
      if (owner && frame == HWND_DESKTOP) {
        // Owned by the Search dialog: below it, so that the dialog stays in sight.
        SWP over, self;
        WinQueryWindowPos(owner, &over);
        WinQueryWindowPos(hwnd, &self);
        LONG y = over.y - self.cy;
        if (y < 0) y = over.y + over.cy;
        WinSetWindowPos(hwnd, nullptr, over.x + (over.cx - self.cx) / 2, y, 0, 0, SWP_MOVE);
      }
      char label[MESSAGE_SIZE];
      char text[MESSAGE_SIZE + SEARCH_PATTERN_MAX + 1];
      WinLoadString(0, NULLHANDLE, IDS_SEARCHINGFOR, MESSAGE_SIZE, label);
      std::snprintf(text, sizeof text, "%s%s", label, search ? search->pattern : "");
      WinSetDlgItemText(hwnd, IDT_SEARCHINGFOR, text);
      WinSetDlgItemText(hwnd, IDT_SEARCHPROGRESS, "0%");
      WinStartTimer(0, hwnd, PROGRESS_TIMER, PROGRESS_TICK_MS);
      searchingWindow = hwnd;
      return 0;
    }
    case WM_TIMER:
      if (SHORT1FROMMP(mp1) != PROGRESS_TIMER || !search) break;
      if (!DosSemQuery(search->done)) {
        WinStopTimer(0, hwnd, PROGRESS_TIMER);
        WinDismissDlg(hwnd, DID_OK);
      } else {
        // A search that has caught up with the reader says why it does not end.
        char waiting[MESSAGE_SIZE] = "";
        if (search->control->awaitingReader.load())
          WinLoadString(0, NULLHANDLE, IDS_SEARCHAWAITSREADER, MESSAGE_SIZE, waiting);
        char text[MESSAGE_SIZE + 16];
        std::snprintf(text, sizeof text, waiting[0] ? "%d%%: %s" : "%d%%",
                      search->control->permille.load() / 10, waiting);
        WinSetDlgItemText(hwnd, IDT_SEARCHPROGRESS, text);
      }
      return 0;
    case WM_COMMAND:
      // Cancel, Esc or the close box: the search stops at its next chunk, and the
      // timer closes the window once it has.
      if (search) search->control->Cancel();
      WinEnableWindow(WinWindowFromID(hwnd, DID_CANCEL), FALSE);
      return 0;
  }
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

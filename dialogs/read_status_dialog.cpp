// The Reading window of a file that is read in the background; the reader asks
// the main window to destroy it when reading ends.
#include "dialogs/read_status_dialog.h"

#include "document/document_loader.h"
#include "platform/dialog.h"
#include "platform/directories.h"
#include "resources/ids.h"
#include "settings/center_dialog.h"

namespace {

constexpr USHORT ID_READING_NAME = 111;

}  // namespace

HWND ShowReadingWindow(HWND frame, HWND client, const char* hostPath) {
  HWND window =
      WinLoadDlg(frame, client, READSTATDLG, NULLHANDLE, IDD_READING, const_cast<char*>(hostPath));
  if (window) ShowStatusAtLowerRight(window, client);
  return window;
}

void ShowReadProgress(Document& document) {
  char text[CCHMAXPATH + 16];
  if (TakeReadProgress(document, text, sizeof text))
    WinSetDlgItemText(document.readingWindow, ID_READING_NAME, text);
}

MRESULT READSTATDLG(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_INITDLG:
      // The path is the document's own, which lasts as long as this window.
      WinSetWindowPtr(hwnd, QWL_USER, PVOIDFROMMP(mp2));
      WinSetDlgItemText(hwnd, ID_READING_NAME, static_cast<const char*>(PVOIDFROMMP(mp2)));
      return 0;
    case WM_SHOW:
      if (mp1)
        WinSetDlgItemText(hwnd, ID_READING_NAME,
                          static_cast<const char*>(WinQueryWindowPtr(hwnd, QWL_USER)));
      return 0;
  }
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

// The Printing window with Suspend/Resume and Cancel, on the main thread; the
// print thread asks the main window to destroy it when the job has ended.
#include "dialogs/print_status_dialog.h"

#include "platform/dialog.h"
#include "platform/resources.h"
#include "print/print_job.h"
#include "resources/ids.h"
#include "settings/center_dialog.h"

namespace {

constexpr USHORT ID_SUSPEND = 130;
constexpr int TEXT_SIZE = 80;

char suspendText[TEXT_SIZE] = "";
char resumeText[TEXT_SIZE] = "";

}  // namespace

HWND ShowPrintStatusWindow(PrintJob& job, HWND owner) {
  HWND frame = WinQueryWindow(owner, QW_PARENT);
  HWND window = WinLoadDlg(frame, owner, PRINTSTATDLG, NULLHANDLE, IDD_PRINTING, &job);
  if (window) ShowStatusAtLowerRight(window, owner);
  return window;
}

MRESULT PRINTSTATDLG(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_INITDLG:
      WinSetWindowPtr(hwnd, QWL_USER, PVOIDFROMMP(mp2));
      WinLoadString(0, NULLHANDLE, IDS_SUSPEND, sizeof suspendText, suspendText);
      WinLoadString(0, NULLHANDLE, IDS_RESUME, sizeof resumeText, resumeText);
      WinSetDlgItemText(hwnd, ID_SUSPEND, suspendText);
      return 0;
    case WM_COMMAND: {
      auto* job = static_cast<PrintJob*>(WinQueryWindowPtr(hwnd, QWL_USER));
      if (!job) return 0;
      if (SHORT1FROMMP(mp1) == ID_SUSPEND)
        WinSetWindowText(WinWindowFromID(hwnd, ID_SUSPEND),
                         ToggleSuspendPrintJob(*job) ? resumeText : suspendText);
      else if (SHORT1FROMMP(mp1) == DID_CANCEL)
        // The window stays until the thread has ended the job.
        CancelPrintJob(*job);
      return 0;
    }
  }
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

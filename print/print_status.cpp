// The Printing window with Suspend/Resume and Cancel, and the "Printer error"
// question, both on the main thread.
#include "dialogs/message_box.h"
#include "platform/dialog.h"
#include "platform/failure_reason.h"
#include "platform/resources.h"
#include "print/print_job.h"
#include "print/print_job_internal.h"
#include "resources/ids.h"

namespace {

constexpr USHORT ID_SUSPEND = 130;
constexpr int TEXT_SIZE = 80;

char suspendText[TEXT_SIZE] = "";
char resumeText[TEXT_SIZE] = "";

void ToggleSuspend(HWND dlg) {
  HWND button = WinWindowFromID(dlg, ID_SUSPEND);
  if (printPaused) {
    WinSetWindowText(button, suspendText);
    printPaused = 0;
    DosSemClear(&printPause);
  } else {
    WinSetWindowText(button, resumeText);
    DosSemSet(&printPause);
    printPaused = 1;
  }
}

}  // namespace

MRESULT PRINTSTATDLG(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_INITDLG:
      WinLoadString(0, NULLHANDLE, IDS_SUSPEND, sizeof suspendText, suspendText);
      WinLoadString(0, NULLHANDLE, IDS_RESUME, sizeof resumeText, resumeText);
      WinSetDlgItemText(hwnd, ID_SUSPEND, suspendText);
      return 0;
    case WM_COMMAND:
      if (SHORT1FROMMP(mp1) == ID_SUSPEND)
        ToggleSuspend(hwnd);
      else if (SHORT1FROMMP(mp1) == DID_CANCEL)
        // The window stays until the thread has ended the job.
        CancelPrintJob();
      return 0;
  }
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

void OnPrinterError(HWND owner) {
  if (printEndFailed.exchange(0)) {
    SetFailureReasonText(printEndFailure.c_str());
    ShowFailureBox(owner, IDS_PRINTERERROR, nullptr, MB_OK | MB_ICONHAND);
    return;
  }
  // A question that the job no longer waits for (it was cancelled meanwhile)
  // is not asked.
  if (!printErrorPending) return;
  ULONG answer = ShowMessageBox(owner, IDS_PRINTERERROR, nullptr, MB_RETRYCANCEL | MB_ICONHAND);
  if (answer != MBID_RETRY) {
    printRetry = 0;
    CancelPrintJob();
  }
  DosSemClear(&printErrorEvent);
}

// Tells the user of a printer that failed, in a box owned by the main window.
#include "dialogs/printer_error_box.h"

#include "print/print_job.h"
#include "resources/ids.h"
#include "settings/message_box.h"

void OnPrinterError(PrintJob& job, HWND owner) {
  switch (TakePrinterError(job)) {
    case PrinterError::ENDED:
      ShowFailureBox(owner, IDS_PRINTERERROR, nullptr, MB_OK | MB_ICONHAND);
      break;
    case PrinterError::ASK:
      AnswerPrinterError(job, ShowFailureBox(owner, IDS_PRINTERERROR, nullptr,
                                             MB_RETRYCANCEL | MB_ICONHAND) == MBID_RETRY);
      break;
    case PrinterError::NONE:
      break;
  }
}

// The File Statistics dialog: the open file's allocation, size, last change and
// attributes, from the handle the file was read through, when the dialog opens.
#include "dialogs/file_info_dialog.h"

#include <cinttypes>
#include <cstdio>

#include "document/file_buffer.h"
#include "document/file_date_time.h"
#include "document/file_info.h"
#include "platform/dialog.h"
#include "resources/dialog_templates_fileinfo.h"
#include "settings/center_dialog.h"

namespace {

constexpr int TEXT_SIZE = 80;

void SetNumber(HWND dlg, USHORT id, std::uint64_t value) {
  // snprintf is reentrant, so the print thread's conversions cannot disturb it.
  char text[24];
  std::snprintf(text, sizeof text, "%" PRIu64, value);
  WinSetDlgItemText(dlg, id, text);
}

void InitDialog(HWND dlg, const FileBuffer& document) {
  CenterOnOwnerFrame(dlg);
  FILEFINDBUF entry;
  if (!FindDocumentEntry(document, &entry)) return;
  SetNumber(dlg, IDT_FILEALLOCATED, entry.cbFileAlloc);
  SetNumber(dlg, IDT_FILESIZE, entry.cbFile);
  if (document.decoded)
    SetNumber(dlg, IDT_CONTENTSIZE, AvailableBytes(document).value());
  else
    WinSetDlgItemText(dlg, IDT_CONTENTLABEL, "");
  if (entry.fdateLastWrite.month != 0) {
    char text[FILE_DATE_TIME_BUFFER_SIZE];
    FormatFileDateTime(entry.ftimeLastWrite, entry.fdateLastWrite, text);
    WinSetDlgItemText(dlg, IDT_FILEWRITTEN, text);
  }
  char text[TEXT_SIZE];
  FormatFileAttributes(WinQueryAnchorBlock(dlg), entry.attrFile, text, sizeof text);
  WinSetDlgItemText(dlg, IDT_FILEATTRIBUTES, text);
}

}  // namespace

MRESULT FILEINFODLG(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_INITDLG:
      InitDialog(hwnd, *static_cast<const FileBuffer*>(PVOIDFROMMP(mp2)));
      return FALSE;
    case WM_COMMAND:
      if (SHORT1FROMMP(mp1) == DID_OK || SHORT1FROMMP(mp1) == DID_CANCEL) WinDismissDlg(hwnd, 1);
      return 0;
  }
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

// The File Statistics dialog: the open file's allocation, size, last change and
// attributes, as one directory search finds them when the dialog opens.
#include "document/file_info_dialog.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "dialogs/center_dialog.h"
#include "document/file_buffer.h"
#include "document/file_date_time.h"
#include "platform/dialog.h"
#include "platform/directories.h"
#include "platform/resources.h"
#include "resources/dialog_templates_fileinfo.h"
#include "resources/ids.h"

namespace {

constexpr int TEXT_SIZE = 80;
// Read-only, hidden and system files are found; directories are not.
constexpr USHORT FIND_ATTRIBUTES = FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM;

struct AttributeName {
  USHORT bit;
  ULONG stringId;
};
constexpr AttributeName ATTRIBUTE_NAMES[] = {
    {FILE_READONLY, IDS_READONLY},
    {FILE_HIDDEN, IDS_HIDDEN},
    {FILE_ARCHIVED, IDS_NOTARCHIVED},
    {FILE_SYSTEM, IDS_SYSTEM},
};

PCSZ LastComponent(PCSZ path) {
  PCSZ last = path;
  for (PCSZ p = path; *p; ++p)
    if (*p == '\\' || *p == '/') last = p + 1;
  return last;
}

// The entry of the open file itself. A name holding "*" or "?" is searched as a
// pattern, so the entry that carries exactly that name is picked among the
// matches.
bool FindDocument(FILEFINDBUF* entry) {
  PCSZ path = fileBuffer.hostPath[0] ? fileBuffer.hostPath : fileBuffer.documentName;
  if (!path[0]) return false;
  HDIR dir = HDIR_SYSTEM;
  PCSZ name = LastComponent(path);
  for (BOOL found = DosFindFirst(path, &dir, FIND_ATTRIBUTES, entry); found;
       found = DosFindNext(dir, entry)) {
    if (std::strcmp(entry->achName, name) == 0) return true;
  }
  return false;
}

void SetNumber(HWND dlg, USHORT id, std::uint64_t value) {
  // snprintf is reentrant, so the print thread's conversions cannot disturb it.
  char text[24];
  std::snprintf(text, sizeof text, "%" PRIu64, value);
  WinSetDlgItemText(dlg, id, text);
}

void InitDialog(HWND dlg) {
  HWND client = WinQueryWindow(dlg, QW_OWNER);
  CenterDialog(dlg, WinQueryWindow(client, QW_PARENT));
  FILEFINDBUF entry;
  if (!FindDocument(&entry)) return;
  SetNumber(dlg, IDT_FILEALLOCATED, entry.cbFileAlloc);
  SetNumber(dlg, IDT_FILESIZE, entry.cbFile);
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

int FormatFileAttributes(HAB hab, USHORT attributes, char* buffer, int bufferSize) {
  if (!buffer || bufferSize <= 0) return 0;
  buffer[0] = '\0';
  if (attributes == 0) return WinLoadString(hab, NULLHANDLE, IDS_NORMAL, bufferSize, buffer);
  for (const AttributeName& a : ATTRIBUTE_NAMES) {
    if (!(attributes & a.bit)) continue;
    std::size_t length = std::strlen(buffer);
    WinLoadString(hab, NULLHANDLE, a.stringId, bufferSize - static_cast<LONG>(length),
                  buffer + length);
  }
  std::size_t length = std::strlen(buffer);
  if (length > 0 && buffer[length - 1] == '+') buffer[--length] = '\0';
  return static_cast<int>(length);
}

MRESULT FILEINFODLG(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_INITDLG:
      InitDialog(hwnd);
      return FALSE;
    case WM_COMMAND:
      if (SHORT1FROMMP(mp1) == DID_OK || SHORT1FROMMP(mp1) == DID_CANCEL) WinDismissDlg(hwnd, 1);
      return 0;
  }
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

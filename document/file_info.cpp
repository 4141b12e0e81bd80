// The open file's directory entry and its attribute text, for File Statistics.
#include "document/file_info.h"

#include <cstring>

#include "document/file_buffer.h"
#include "platform/resources.h"
#include "resources/ids.h"

namespace {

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

}  // namespace

bool FindDocumentEntry(FILEFINDBUF* entry) {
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

// The open file's directory entry and its attribute text, for File Statistics.
#include "document/file_info.h"

#include <cstring>

#include "document/file_buffer.h"
#include "platform/resources.h"
#include "resources/ids.h"

namespace {

// Looks up the open file's directory entry through its handle, and builds attribute text by
// appending one string resource for each table bit that is set, in table order.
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

}  // namespace

bool FindDocumentEntry(const FileBuffer& fb, FILEFINDBUF* entry) {
  if (!fb.hostPath[0] || !fb.fileHandle) return false;
  return DosQueryFileInfo(fb.fileHandle, fb.hostPath, entry) != FALSE;
}

int FormatFileAttributes(HAB hab, USHORT attributes, char* buffer, int bufferSize) {
  if (!buffer || bufferSize <= 0) return 0;
  buffer[0] = '\0';
  if (attributes == 0) return WinLoadString(hab, NULLHANDLE, IDS_NORMAL, bufferSize, buffer);
  for (const AttributeName& a : ATTRIBUTE_NAMES) {
    if (!(attributes & a.bit)) continue;
    std::size_t length = std::strlen(buffer);
    // Loads over the previous terminating zero and passes only the room left: with 10 characters
    // in an 80-byte buffer, 70.
    WinLoadString(hab, NULLHANDLE, a.stringId, bufferSize - static_cast<LONG>(length),
                  buffer + length);
  }
  std::size_t length = std::strlen(buffer);
  // The loop adds no separator, so a "+" comes with the loaded strings; the last one's is dropped
  // here.
  if (length > 0 && buffer[length - 1] == '+') buffer[--length] = '\0';
  return static_cast<int>(length);
}

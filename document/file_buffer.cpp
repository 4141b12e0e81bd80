// The file buffer itself: its lifecycle, the block table and the longest line,
// which the reader's side and the main thread's side share.
#include "document/file_buffer.h"

#include <cstdlib>
#include <cstring>

#include "document/file_buffer_internal.h"

namespace {

// Text and length change under one lock, so QueryLongestLine cannot pair one line's length with
// another's text.
void ClearLongestLine(FileBuffer& fb) {
  std::lock_guard<std::mutex> guard(fb.longestLineLock);
  fb.longestLine.text[0] = '\0';
  fb.longestLine.length.store(0, std::memory_order_relaxed);
}

void ReleaseBlocks(FileBuffer& fb) {
  if (fb.blockTable) {
    for (std::size_t p = 0; p < BLOCK_PAGE_COUNT; ++p) {
      BlockDescriptor* page = fb.blockTable[p];
      if (!page) continue;
      for (std::size_t k = 0; k < BLOCK_PAGE_SIZE; ++k) {
        // Either selector may be 0: a block the reader did not keep has no segments until
        // SelectBlock first shows it.
        if (page[k].dataSegment) DosFreeSeg(page[k].dataSegment);
        if (page[k].lineTable) DosFreeSeg(page[k].lineTable);
      }
      std::free(page);
    }
    std::free(fb.blockTable);
    fb.blockTable = nullptr;
  }
  // LoadCurrentAccess compares only block numbers, so a remembered block 0 would pass for the next
  // document's block 0 and hand out freed addresses.
  ForgetCurrentAccess(fb);
  fb.fileSize.store(FileOffset{});
  fb.plannedBlocks.store(0);
  fb.availableBlocks.store(0);
  fb.currentBlock.store(0);
  fb.totalLines.store(LineCount{});
  fb.linesAvailable.store(LineCount{});
  fb.fileLinesAvailable.store(LineCount{});
  fb.bytesAvailable.store(FileOffset{});
  ClearLongestLine(fb);
  fb.failureReported.store(false);
}

}  // namespace

// The length may be at most 255, since the terminator goes to text[length]. Of equally long lines
// the first noted stays.
void NoteLineLength(FileBuffer& fb, const BYTE* line, ULONG length) {
  if (length <= fb.longestLine.length.load(std::memory_order_relaxed)) return;
  std::lock_guard<std::mutex> guard(fb.longestLineLock);
  // Checked again under the lock, because another thread may have stored a longer line since the
  // unlocked check.
  if (length <= fb.longestLine.length.load(std::memory_order_relaxed)) return;
  std::memcpy(fb.longestLine.text, line, length);
  fb.longestLine.text[length] = '\0';
  fb.longestLine.length.store(static_cast<USHORT>(length), std::memory_order_relaxed);
}

void ReportReadFailure(FileBuffer& fb, ULONG msg) {
  // The exchange lets just one of several failing threads go on to post.
  if (fb.failureReported.exchange(true)) return;
  if (fb.notifyWindow && fb.filePostMessage) fb.filePostMessage(fb.notifyWindow, msg, 0, 0);
}

BOOL ResetFileBuffer(FileBuffer& fb, FileOffset fileSize) {
  ReleaseBlocks(fb);
  // Zeroed, because BlockEntry and MakeBlockEntry take a null page as not yet made.
  auto** table = static_cast<BlockDescriptor**>(std::calloc(BLOCK_PAGE_COUNT, sizeof(void*)));
  if (!table) return FALSE;
  fb.blockTable = table;
  fb.fileSize.store(fileSize);
  // With chunks of 65535 bytes, a file of 65535 plans 1 block, 65536 plans 2 and an empty one 0.
  fb.plannedBlocks.store(fileSize.value() / CHUNK_SIZE + (fileSize.value() % CHUNK_SIZE ? 1 : 0));
  return TRUE;
}

void FreeFileBuffer(FileBuffer& fb) {
  ReleaseBlocks(fb);
  if (fb.fileHandle) DosClose(fb.fileHandle);
  fb.fileHandle = 0;
  fb.decoded = false;
  fb.documentName[0] = '\0';
  fb.hostPath[0] = '\0';
}

int QueryLongestLine(const FileBuffer& fb, char* text) {
  std::lock_guard<std::mutex> guard(fb.longestLineLock);
  USHORT length = fb.longestLine.length.load(std::memory_order_relaxed);
  // The extra byte is the terminator, so an empty line still yields a valid string.
  std::memcpy(text, fb.longestLine.text, length + 1u);
  return length;
}

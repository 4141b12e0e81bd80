// The file buffer itself: its lifecycle, the block table and the longest line,
// which the reader's side and the main thread's side share.
#include "document/file_buffer.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "document/file_buffer_internal.h"
#include "platform/window.h"

FileBuffer fileBuffer;
PostMessageFunction filePostMessage = WinPostMsg;

namespace {

std::mutex longestLineLock;

// Set by the first failure reported for the document, cleared with the document.
std::atomic<bool> failureReported{false};

void ClearLongestLine() {
  std::lock_guard<std::mutex> guard(longestLineLock);
  fileBuffer.longestLine.text[0] = '\0';
  fileBuffer.longestLine.length.store(0, std::memory_order_relaxed);
}

void ReleaseBlocks() {
  FileBuffer& fb = fileBuffer;
  if (fb.blockTable) {
    for (std::size_t p = 0; p < BLOCK_PAGE_COUNT; ++p) {
      BlockDescriptor* page = fb.blockTable[p];
      if (!page) continue;
      for (std::size_t k = 0; k < BLOCK_PAGE_SIZE; ++k) {
        if (page[k].dataSegment) DosFreeSeg(page[k].dataSegment);
        if (page[k].lineTable) DosFreeSeg(page[k].lineTable);
      }
      std::free(page);
    }
    std::free(fb.blockTable);
    fb.blockTable = nullptr;
  }
  ForgetCurrentAccess();
  fb.fileSize.store(FileOffset{});
  fb.plannedBlocks.store(0);
  fb.availableBlocks.store(0);
  fb.currentBlock.store(0);
  fb.totalLines.store(LineCount{});
  fb.linesAvailable.store(LineCount{});
  fb.bytesAvailable.store(FileOffset{});
  ClearLongestLine();
  failureReported.store(false);
}

}  // namespace

void NoteLineLength(const BYTE* line, ULONG length) {
  if (length <= fileBuffer.longestLine.length.load(std::memory_order_relaxed)) return;
  std::lock_guard<std::mutex> guard(longestLineLock);
  if (length <= fileBuffer.longestLine.length.load(std::memory_order_relaxed)) return;
  std::memcpy(fileBuffer.longestLine.text, line, length);
  fileBuffer.longestLine.text[length] = '\0';
  fileBuffer.longestLine.length.store(static_cast<USHORT>(length), std::memory_order_relaxed);
}

void ReportReadFailure(ULONG msg) {
  if (failureReported.exchange(true)) return;
  if (fileBuffer.notifyWindow && filePostMessage)
    filePostMessage(fileBuffer.notifyWindow, msg, 0, 0);
}

BlockDescriptor* BlockEntry(std::size_t index) {
  BlockDescriptor** table = fileBuffer.blockTable;
  if (!table || index / BLOCK_PAGE_SIZE >= BLOCK_PAGE_COUNT) return nullptr;
  BlockDescriptor* page = table[index / BLOCK_PAGE_SIZE];
  return page ? &page[index % BLOCK_PAGE_SIZE] : nullptr;
}

BOOL ResetFileBuffer(FileOffset fileSize) {
  ReleaseBlocks();
  auto** table = static_cast<BlockDescriptor**>(std::calloc(BLOCK_PAGE_COUNT, sizeof(void*)));
  if (!table) return FALSE;
  fileBuffer.blockTable = table;
  fileBuffer.fileSize.store(fileSize);
  fileBuffer.plannedBlocks.store(fileSize.value() / CHUNK_SIZE +
                                 (fileSize.value() % CHUNK_SIZE ? 1 : 0));
  return TRUE;
}

void FreeFileBuffer() {
  ReleaseBlocks();
  if (fileBuffer.fileHandle) DosClose(fileBuffer.fileHandle);
  fileBuffer.fileHandle = 0;
  fileBuffer.documentName[0] = '\0';
  fileBuffer.hostPath[0] = '\0';
}

int QueryLongestLine(char* buffer) {
  std::lock_guard<std::mutex> guard(longestLineLock);
  USHORT length = fileBuffer.longestLine.length.load(std::memory_order_relaxed);
  std::memcpy(buffer, fileBuffer.longestLine.text, length + 1u);
  return length;
}

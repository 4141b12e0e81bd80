// An open document: the file buffer, the reader that fills it in the
// background, and what the last Find asked for with the hit it made. Its window
// owns it and hands it to the operations that work on it.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <ctime>
#include <memory>

#include "document/compressed_content.h"
#include "document/compression.h"
#include "document/file_buffer.h"
#include "document/file_follow.h"
#include "document/screen_matches.h"
#include "document/search.h"
#include "document/search_hit.h"
#include "platform/threads.h"
#include "platform/window.h"

// The first block as the reader hands it to the opener (document_loader.cpp).
struct FirstBlock;

struct Document {
  FileBuffer fileBuffer;

  // The reader: its thread while it runs, the request that stops it, and the
  // Reading window it shows.
  std::atomic<TID> readerThreadId{0};
  RamSemaphore ReaderStopRequest;
  RamSemaphore ReaderActive;
  HWND readingWindow = nullptr;
  // The windows the reader reports to (SetDocumentWindows).
  HWND documentFrame = nullptr;
  HWND documentClient = nullptr;
  // The Reading window of the read in progress, for the reader's end message.
  std::atomic<HWND> readerStatusWindow{nullptr};
  // The last reader, joined by StopReader so that no thread outlives its document.
  TID lastReader = 0;
  // The blocks the reading pass published, set as ReaderActive clears (both in
  // the critical section): a search fed by the reader covers those, and not what
  // the follower adds or puts in place of the last one.
  std::atomic<std::size_t> blocksRead{0};
  // Set while a UM_READPROGRESS waits in the queue, so that at most one does.
  std::atomic<bool> progressPosted{false};
  std::chrono::steady_clock::time_point readStart{};
  // Shared with the reader, which may outlive the document when it was given up
  // in its first read.
  std::shared_ptr<FirstBlock> firstBlock;
  // The file as its reading began, for its kept index: used with the first
  // block, and saved when reading ends.
  FileIdentity openedFile{};
  timespec openedAt{};
  // The reader's watch on the file once it has read it.
  FileFollow follow;

  // A compressed file is shown as its content: the file buffer's handle reads it,
  // through what all its handles share (null for a file shown as it is).
  std::shared_ptr<CompressedContent> compressed;
  // The format the file is in, also while its own bytes are shown.
  Compression compression = Compression::NONE;
  // The next open shows a compressed file's own bytes (View > Raw Bytes).
  bool openRaw = false;

  SearchState searchState;
  SearchHit searchHit;
  ScreenMatches screenMatches;
};

// OpenDocument, the ReaderThread, StopReader and CloseDocument: a file is opened,
// the user sees its first screen as soon as the first block is in, and the rest
// is read in the background, one chunk at a time.
#include "document/document_loader.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

#include "document/block_reader.h"
#include "document/compressed_content.h"
#include "document/file_buffer.h"
#include "document/file_follow.h"
#include "document/line_index_cache.h"
#include "document/messages.h"
#include "platform/clock.h"
#include "platform/directories.h"
#include "platform/failure_reason.h"
#include "platform/files.h"
#include "resources/ids.h"
#include "settings/message_box.h"

DocumentHooks documentHooks;

// The first block, between the reader, which reads it (the opener never reads,
// so a read that does not return leaves the window answering), and the opener,
// which waits a moment for it and builds it, so that the first screen follows at
// once. One for each reader: a reader given up in its first read ends without
// touching the document once the read returns.
struct FirstBlock {
  enum State {
    READING,   // the reader is in its first read, the opener waits
    HANDED,    // the chunk is read: the opener builds it
    BUILT,     // the opener has built it; the reader goes on if there is more
    LATE,      // the opener stopped waiting: the reader builds it itself
    BUILDING,  // the reader is building it
    GIVEN_UP,  // StopReader gave up the reader while it read
  };
  std::mutex lock;
  std::condition_variable changed;
  State state = READING;
  Chunk chunk{};
  std::size_t built = 0;
  LineCount lines{};
  bool more = false;
};

namespace {

// What a reader is started with: its document and the window it reports to,
// its own handle and its first block.
struct ReaderStart {
  Document* document;
  HWND client;
  HFILE file;
  std::shared_ptr<FirstBlock> first;
};

// How long the opener waits for the first block before it shows the window and
// the Reading window that says it waits.
constexpr auto FIRST_BLOCK_WAIT = std::chrono::milliseconds(300);

using Clock = std::chrono::steady_clock;
// The view and the Reading window follow the reading this often at most: more
// would redraw faster than a screen shows it.
constexpr auto PROGRESS_INTERVAL = std::chrono::milliseconds(40);
// Reading that ends sooner than this needs no figure in the Reading window.
constexpr auto PROGRESS_SHOWN_AFTER = std::chrono::seconds(1);

void PostProgressWhenDue(Document& document, HWND client, Clock::time_point* last) {
  Clock::time_point now = DosQueryMonotonicTime();
  if (now - *last < PROGRESS_INTERVAL || document.progressPosted.exchange(true)) return;
  *last = now;
  WinPostMsg(client, UM_READPROGRESS, 0, 0);
}

// A first picture that does not come (a window never painted) holds reading back
// no longer than this; a stop is heard at once.
constexpr LONG FIRST_PICTURE_WAIT_MS = 200;
constexpr LONG FIRST_PICTURE_STEP_MS = 10;

void AwaitFirstPicture(Document& document) {
  for (LONG waited = 0; waited < FIRST_PICTURE_WAIT_MS && !document.ReaderStopRequest.IsSet();
       waited += FIRST_PICTURE_STEP_MS)
    if (WinWaitFirstPicture(FIRST_PICTURE_STEP_MS)) return;
}

constexpr ULONG OPEN_ACTION = OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW;
constexpr ULONG OPEN_MODE = OPEN_FLAGS_FAIL_ON_ERROR | OPEN_SHARE_DENYNONE | OPEN_ACCESS_READONLY;

BOOL OpenForReading(const char* hostPath, HFILE* file) {
  ULONG action;
  return DosOpen(hostPath, file, &action, 0, 0, OPEN_ACTION, OPEN_MODE);
}

// Builds the first chunk of a file; *more tells whether blocks follow. A size
// of 0 is what some files report whatever they hold (those of /proc): only a
// file whose first read gives no byte is empty.
// A kept index that fits the file lays out the blocks after the first at once:
// all of them (no more to read), or those before where the file has grown.
BuildResult BuildFirstBlock(Document& document, HFILE file, Chunk* chunk, std::size_t* built,
                            LineCount* lines, bool* more) {
  FileBuffer& fb = document.fileBuffer;
  BuildResult result = AddBlock(fb, chunk, built, lines);
  if (result == BuildResult::NOMEMORY) ReportReadFailure(fb, UM_READNOMEMORY);
  if (result == BuildResult::READERROR) ReportReadFailure(fb, UM_READERROR);
  *more = result == BuildResult::BLOCK;
  if (*more && !document.compressed) {
    IndexUse use = UseLineIndex(fb, file, document.openedFile);
    *built = fb.availableBlocks.load();
    *lines = fb.linesAvailable.load();
    *more = use != IndexUse::WHOLE;
  }
  if (!*more) {
    CriticalSection guard;
    FinishFileBuffer(fb, *built, *lines);
  }
  return result;
}

// The reader's first read, handed to the opener or built here. FALSE when the
// reader was given up while it read.
bool ReadFirstBlock(Document& document, HFILE file, FirstBlock& first, std::size_t* built,
                    LineCount* lines, bool* more) {
  Chunk chunk = ReadChunk(file, FileOffset{0});
  std::unique_lock<std::mutex> hold(first.lock);
  if (first.state == FirstBlock::GIVEN_UP) {
    hold.unlock();
    DropChunk(&chunk);
    return false;
  }
  if (first.state == FirstBlock::READING) {
    first.chunk = chunk;
    first.state = FirstBlock::HANDED;
    first.changed.notify_all();
    first.changed.wait(hold, [&] { return first.state == FirstBlock::BUILT; });
    *built = first.built;
    *lines = first.lines;
    *more = first.more;
    return true;
  }
  first.state = FirstBlock::BUILDING;
  hold.unlock();
  BuildFirstBlock(document, file, &chunk, built, lines, more);
  return true;
}

// Beyond the bytes in, what one step of the reader may add (a reader that
// publishes several blocks at once included).
constexpr std::uint64_t READ_AHEAD_ROOM = 4u << 20;

// A compressed file's content size is learnt only at its end: until then the
// file's size is what the ratio so far promises, and always at least a
// step of the reader beyond the bytes in, so that no block read is held back as
// past the end.
void EstimateContentEnd(Document& document) {
  FileBuffer& fb = document.fileBuffer;
  const CompressedContent& content = *document.compressed;
  double have = static_cast<double>(fb.bytesAvailable.load().value());
  double read = static_cast<double>(std::max<std::uint64_t>(content.InputRead(), 1));
  double promised = have / read * static_cast<double>(content.CompressedSize());
  std::uint64_t least = fb.bytesAvailable.load().value() + READ_AHEAD_ROOM;
  fb.fileSize.store(FileOffset{std::min(
      MAX_CONTENT, std::max(least, static_cast<std::uint64_t>(std::min(promised, 1e18))))});
}

// Says once that a compressed file's content ended where the file did not.
void PostDecodeStop(const Document& document, HWND client) {
  if (document.compressed && document.compressed->Stopped(nullptr))
    WinPostMsg(client, UM_DECODESTOPPED, 0, 0);
}

// The end of the reading pass, in the critical section: ReaderActive clears
// with the count of the blocks it published.
void EndReading(Document& document, std::size_t blocks) {
  document.readerThreadId = 0;
  document.blocksRead.store(blocks);
  DosSemClear(&document.ReaderActive);
}

// Reads through a second handle of the file the main thread opened (positioned
// reads only, so the two never disturb each other): opening the file again by
// its name could open another file if the name has been changed or replaced in
// between. The handle is the reader's own, so that a reader given up in a read
// that does not return holds nothing of a later document.
void ReaderThread(void* argument) {
  HAB readerHab = WinInitialize(0);
  ReaderStart start = *static_cast<ReaderStart*>(argument);
  delete static_cast<ReaderStart*>(argument);
  // A reader given up in its first read touches none of these: it may end
  // after its document.
  Document& document = *start.document;
  FileBuffer& fb = document.fileBuffer;
  HWND client = start.client;
  HFILE file = start.file;
  std::size_t built = 0;
  LineCount lines{};
  bool more = false;
  bool late = false;  // the opener stopped waiting: the view needs the news
  bool kept = ReadFirstBlock(document, file, *start.first, &built, &lines, &more);
  if (kept) {
    std::lock_guard<std::mutex> hold(start.first->lock);
    late = start.first->state != FirstBlock::BUILT;
  }
  if (!more && !late) {
    // Given up, or the opener has the whole file, and ends the reading: what is
    // left is to follow it.
    if (kept) {
      PostDecodeStop(document, client);
      FollowFile(document, file, client, built, lines);
    }
    DosClose(file);
    WinTerminate(readerHab);
    return;
  }
  // The first screen is being drawn while the reader goes on: the reader gives
  // way to the main thread, and goes on only once the program's first picture
  // is out.
  DosSetBackgroundPriority();
  if (more) AwaitFirstPicture(document);
  if (more) {
    // Every full chunk is cut back to its last complete line, so a file may need
    // more blocks than planned: reading goes on to the end of the file.
    // One pass in file order, which suits a decoder too.
    FileSource source(file);
    BlockReader blockReader(fb, source, NextBlockOffset(fb, built));
    Clock::time_point lastProgress = DosQueryMonotonicTime();
    for (;;) {
      if (document.ReaderStopRequest.IsSet()) break;
      BuildResult result = blockReader.ReadNextBlock(&built, &lines);
      if (document.compressed) EstimateContentEnd(document);
      if (result == BuildResult::END || result == BuildResult::LAST) {
        blockReader.Stop();
        // The index is of the file's own bytes.
        if (!document.compressed)
          SaveLineIndex(fb, file, document.openedFile, document.openedAt, built);
      }
      if (result == BuildResult::NOMEMORY) {
        ReportReadFailure(fb, UM_READNOMEMORY);
        break;
      }
      if (result == BuildResult::READERROR) {
        ReportReadFailure(fb, UM_READERROR);
        break;
      }
      if (result == BuildResult::END || result == BuildResult::LAST) break;
      PostProgressWhenDue(document, client, &lastProgress);
    }
  }
  // ReaderActive clears together with the counters: a StopReader that saw it set
  // has set its request before this point, and the last step below releases it.
  {
    CriticalSection guard;
    FinishFileBuffer(fb, built, lines);
    EndReading(document, built);
  }
  // A search that waits for more hears that no more comes.
  DosSemClear(&fb.blocksPublished);
  // A file of one block read at once had no Reading window and needs no news.
  if (more || late)
    WinPostMsg(client, UM_CLOSESTATUS, MPFROMHWND(document.readerStatusWindow.load()), 0);
  if (built > 1 || late) WinPostMsg(client, UM_READDONE, MPFROMLONG(lines.value()), 0);
  PostDecodeStop(document, client);
  if (!document.ReaderStopRequest.IsSet()) FollowFile(document, file, client, built, lines);
  DosClose(file);
  WinTerminate(readerHab);
  // Cleared last: the waiting main thread may free everything once it sees it.
  DosSemClear(&document.ReaderStopRequest);
  DosExit(EXIT_THREAD, 1);
}

void ShowReadingWindow(Document& document) {
  if (documentHooks.showReadingWindow)
    document.readingWindow = documentHooks.showReadingWindow(
        document.documentFrame, document.documentClient, document.fileBuffer.hostPath);
  document.readerStatusWindow = document.readingWindow;
}

// Starts the reader on a handle of its own; FALSE when it cannot start.
bool StartReader(Document& document, HFILE file) {
  document.readingWindow = nullptr;
  document.readerStatusWindow = nullptr;
  HFILE own = 0;
  if (!DosDupHandle(file, &own)) return false;
  document.firstBlock = std::make_shared<FirstBlock>();
  auto* start = new ReaderStart{&document, document.documentClient, own, document.firstBlock};
  document.readStart = DosQueryMonotonicTime();
  document.progressPosted = false;
  ResetFollow(document.follow);
  DosSemSet(&document.ReaderActive);
  TID tid = DosCreateThread(ReaderThread, start);
  if (!tid) {
    DosSemClear(&document.ReaderActive);
    document.firstBlock.reset();
    delete start;
    DosClose(own);
    return false;
  }
  document.lastReader = tid;
  // The reader clears readerThreadId when it ends; it may end before this line.
  CriticalSection guard;
  if (document.ReaderActive.IsSet()) document.readerThreadId = tid;
  return true;
}

// Waits a moment for the reader's first chunk and builds it. FALSE when it did
// not come: the reader builds it once it does. *empty: the file gave no byte.
bool TakeFirstBlock(Document& document, FileOffset size, bool* empty, bool* more) {
  FirstBlock& first = *document.firstBlock;
  std::unique_lock<std::mutex> hold(first.lock);
  if (!first.changed.wait_for(hold, FIRST_BLOCK_WAIT,
                              [&] { return first.state == FirstBlock::HANDED; })) {
    first.state = FirstBlock::LATE;
    return false;
  }
  Chunk chunk = first.chunk;
  hold.unlock();
  *empty = chunk.result == BuildResult::END && (size == FileOffset{0} || document.compressed);
  std::size_t built = 0;
  LineCount lines{};
  BuildFirstBlock(document, document.fileBuffer.fileHandle, &chunk, &built, &lines, more);
  hold.lock();
  first.built = built;
  first.lines = lines;
  first.more = *more;
  first.state = FirstBlock::BUILT;
  first.changed.notify_all();
  return true;
}

// The reader of a file that fits in its first block has nothing left to read: it
// follows the file until StopReader.
void EndOneBlockReading(Document& document) {
  CriticalSection guard;
  EndReading(document, document.fileBuffer.availableBlocks.load());
}

// The Reading window, unless the reader has ended meanwhile (it closes only the
// window it saw).
void ShowReadingWindowWhileReading(Document& document) {
  ShowReadingWindow(document);
  bool reading;
  {
    CriticalSection guard;
    reading = document.ReaderActive.IsSet();
  }
  if (!reading && document.readingWindow) {
    WinDestroyWindow(document.readingWindow);
    document.readingWindow = nullptr;
    document.readerStatusWindow = nullptr;
  }
}

// The document's buffer and its compressed content, with no reader left.
void FreeDocument(Document& document) {
  FreeFileBuffer(document.fileBuffer);
  document.compressed.reset();
  document.compression = Compression::NONE;
}

}  // namespace

void SetDocumentWindows(Document& document, HWND frame, HWND client) {
  document.documentFrame = frame;
  document.documentClient = client;
  document.fileBuffer.notifyWindow = client;
}

int OpenDocument(Document& document, HWND owner, const char* name) {
  char host[CCHMAXPATH];
  if (!HostPathFromDisplay(name, host, sizeof host)) {
    char shown[DOCUMENT_NAME_SIZE];
    FormatShownPath(name, shown, sizeof shown);
    SetFailureReason(ENAMETOOLONG);
    ShowFailureBox(owner, IDS_CANNOTOPEN, shown, MB_OKCANCEL | MB_ICONEXCLAMATION);
    return 0;
  }
  return OpenDocumentAt(document, owner, name, host);
}

namespace {

int OpenAt(Document& document, HWND owner, const char* name, const char* hostPath, bool keepEmpty) {
  FileBuffer& fb = document.fileBuffer;
  HFILE file;
  // A name cut to fit would name another file.
  bool fits = std::strlen(name) < DOCUMENT_NAME_SIZE && std::strlen(hostPath) < CCHMAXPATH;
  if (!fits) SetFailureReason(ENAMETOOLONG);
  if (!fits || !OpenForReading(hostPath, &file)) {
    ShowFailureBox(owner, IDS_CANNOTOPEN, hostPath, MB_OKCANCEL | MB_ICONEXCLAMATION);
    return 0;
  }
  bool raw = document.openRaw;
  document.openRaw = false;
  // The opener reads the first bytes of a regular file only: a FIFO's first read
  // may never return, and is the reader's to make.
  FILEFINDBUF entry;
  bool regular = DosQueryFileInfo(file, hostPath, &entry) && !(entry.attrFile & FILE_SYSTEM);
  Compression format = regular ? DetectFileCompression(file) : Compression::NONE;
  std::shared_ptr<CompressedContent> compressed;
  if (format != Compression::NONE && !raw) {
    HFILE content = 0;
    BOOL opened = OpenCompressedContent(file, format, &content, &compressed);
    DosClose(file);
    if (!opened) {
      ShowMessageBox(owner, IDS_NOMEMORYFOR, hostPath, MB_CANCEL | MB_ICONHAND);
      return 0;
    }
    file = content;
  }
  StopReader(document);
  CloseDocument(document);

  document.compressed = compressed;
  document.compression = format;
  fb.fileHandle = file;
  fb.decoded = compressed != nullptr;
  std::strcpy(fb.documentName, name);
  std::strcpy(fb.hostPath, hostPath);

  FileOffset size{0};
  DosChgFilePtr(file, 0, FILE_END, &size);
  DosChgFilePtr(file, 0, FILE_BEGIN, nullptr);
  document.openedAt = DosQueryWallTime();
  if (!DosQueryFileIdentity(file, &document.openedFile)) document.openedFile = FileIdentity{};
  bool reset =
      ResetFileBuffer(fb, compressed ? FileOffset{EstimateContentSize(*compressed)} : size);
  // Room for the first blocks before the reader makes a better estimate.
  if (compressed) fb.fileSize.store(std::max(fb.fileSize.load(), FileOffset{READ_AHEAD_ROOM}));
  if (!reset || !StartReader(document, file)) {
    ShowMessageBox(owner, IDS_NOMEMORYFOR, hostPath, MB_CANCEL | MB_ICONHAND);
    FreeDocument(document);
    return 0;
  }
  // The first block comes from the reader: a read that does not return leaves
  // the window answering, and the Reading window says that it waits.
  bool empty = false;
  bool more = false;
  if (!TakeFirstBlock(document, size, &empty, &more)) {
    ShowReadingWindowWhileReading(document);
    document.progressPosted = true;
    WinPostMsg(document.documentClient, UM_READPROGRESS, 0, 0);
  } else if (!more) {
    EndOneBlockReading(document);
    if (empty && !keepEmpty) {
      StopReader(document);
      char stop[DECODE_STOP_TEXT_SIZE];
      // This message stands alone: it names no file.
      if (FormatDecodeStop(document, stop, sizeof stop))
        ShowMessageBox(owner, IDS_DECODESTOPPED, stop, MB_OK | MB_ICONHAND, sizeof stop);
      else
        ShowMessageBox(owner, IDS_FILEEMPTY, nullptr, MB_OK | MB_ICONASTERISK);
      FreeDocument(document);
      return 0;
    }
  } else {
    // Only a file of more than one block has a Reading window while it is read.
    ShowReadingWindowWhileReading(document);
  }

  if (documentHooks.documentOpened) documentHooks.documentOpened(fb.linesAvailable);
  return 1;
}

}  // namespace

int OpenDocumentAt(Document& document, HWND owner, const char* name, const char* hostPath) {
  return OpenAt(document, owner, name, hostPath, false);
}

int ReopenDocument(Document& document, HWND owner) {
  const FileBuffer& fb = document.fileBuffer;
  if (!fb.documentName[0]) return 0;
  // Closing the document empties the names.
  char name[DOCUMENT_NAME_SIZE];
  char hostPath[CCHMAXPATH];
  std::strcpy(name, fb.documentName);
  std::strcpy(hostPath, fb.hostPath);
  return OpenAt(document, owner, name, hostPath, true);
}

void StopReader(Document& document) {
  std::shared_ptr<FirstBlock>& firstBlock = document.firstBlock;
  bool givenUp = false;
  if (firstBlock) {
    std::lock_guard<std::mutex> hold(firstBlock->lock);
    // Its first read may never return: the reader is left to end by itself,
    // and touches nothing once it does.
    FirstBlock::State& state = firstBlock->state;
    givenUp = state == FirstBlock::READING || state == FirstBlock::LATE;
    if (givenUp) state = FirstBlock::GIVEN_UP;
  }
  bool running;
  {
    CriticalSection guard;
    running = document.ReaderActive.IsSet();
    if (givenUp) {
      EndReading(document, document.fileBuffer.availableBlocks.load());
    } else if (running) {
      DosSemSet(&document.ReaderStopRequest);
    }
  }
  if (givenUp) {
    DosDetachThread(document.lastReader);
    document.lastReader = 0;
    firstBlock.reset();
    if (HWND status = document.readerStatusWindow.exchange(nullptr)) WinDestroyWindow(status);
    document.readingWindow = nullptr;
    return;
  }
  // A reader done with reading follows the file until told to stop.
  StopFollowing(document);
  if (running) WinMsgSemWait(&document.ReaderStopRequest, SEM_INDEFINITE_WAIT);
  // A reader that has ended may still be on its last steps: wait for its return.
  if (document.lastReader) {
    DosWaitThread(document.lastReader, nullptr);
    document.lastReader = 0;
  }
}

void CloseDocument(Document& document) {
  StopReader(document);
  FreeDocument(document);
  if (documentHooks.documentClosed) documentHooks.documentClosed();
}

bool FormatDecodeStop(const Document& document, char* text, std::size_t size) {
  DecodeStop stop;
  if (!document.compressed || !document.compressed->Stopped(&stop)) return false;
  std::snprintf(text, size,
                "at byte %" PRIu64 " of the compressed file, after %" PRIu64
                " bytes of content: %s",
                stop.input, stop.output, stop.why.c_str());
  return true;
}

bool TakeReadProgress(Document& document, char* text, std::size_t size) {
  const FileBuffer& fb = document.fileBuffer;
  document.progressPosted = false;
  if (document.readerStatusWindow.load() && document.ReaderActive.IsSet() &&
      AvailableBytes(fb) == FileOffset{0}) {
    std::snprintf(text, size, "Waiting  %s", fb.hostPath);
    return true;
  }
  // A compressed file's progress is how far into the file its decoding got.
  std::uint64_t fileSize =
      document.compressed ? document.compressed->CompressedSize() : fb.fileSize.load().value();
  std::uint64_t done =
      document.compressed ? document.compressed->InputRead() : AvailableBytes(fb).value();
  if (!document.readerStatusWindow.load() || !document.ReaderActive.IsSet() || fileSize == 0 ||
      DosQueryMonotonicTime() - document.readStart < PROGRESS_SHOWN_AFTER)
    return false;
  // The figure first: a long name is cut at the window's edges.
  std::snprintf(text, size, "%d%%  %s", static_cast<int>(std::min(done, fileSize) * 100 / fileSize),
                fb.hostPath);
  return true;
}

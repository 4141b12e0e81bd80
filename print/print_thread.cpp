// The print thread: the setup bytes, then the range laid out page by page, in
// logical pieces of 512 bytes (one 16-byte row in hexadecimal form) at whose
// boundaries Suspend and Cancel act. The file is read, and the port written, in
// larger blocks; the port receives the same bytes as if every 512 bytes of
// output had been written on their own.
#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "document/file_date_time.h"
#include "document/messages.h"
#include "platform/directories.h"
#include "platform/failure_reason.h"
#include "platform/files.h"
#include "platform/printer_ports.h"
#include "print/print_job.h"
#include "print/print_job_internal.h"
#include "print/print_layout.h"
#include "print/setup_string.h"

namespace {

constexpr std::size_t TEXT_PIECE = 512;
constexpr std::size_t HEX_PIECE = 16;
// Output goes to the port in whole blocks of this size until the end of the job.
constexpr std::size_t OUT_BLOCK = 512;
constexpr std::size_t SEND_SIZE = 2048 * OUT_BLOCK;
constexpr std::size_t READ_SIZE = 256 * 1024;
constexpr std::size_t RESERVE_EXTRA = 64 * 1024;  // a piece's output beyond a full block

bool Cancelled(const PrintJob& job) {
  return job.printCancel.load(std::memory_order_relaxed) != 0;
}

bool Paused(const PrintJob& job) {
  return job.printPaused.load(std::memory_order_relaxed) != 0;
}

// Asks the user through the main window; TRUE when the answer is Retry.
bool AskRetry(PrintJob& job) {
  DosSemSet(&job.printErrorEvent);
  // A cancel that came before the set would otherwise leave nobody to answer.
  if (Cancelled(job)) return false;
  {
    CriticalSection guard;
    job.printFailure = QueryFailureReason();
  }
  job.printErrorPending = 1;
  WinPostMsg(job.client, UM_PRINTERERROR, 0, 0);
  DosSemWait(&job.printErrorEvent, SEM_INDEFINITE_WAIT);
  job.printErrorPending = 0;
  if (!job.printRetry) job.errorAnswered = true;
  return job.printRetry && !Cancelled(job);
}

// The user may have pointed the port at another target before choosing Retry:
// the job goes on there.
void ReopenIfRetargeted(PrintJob& job) {
  char target[CCHMAXPATH] = "";
  DosQueryPortTarget(static_cast<USHORT>(job.settings.printerPort), target, sizeof target);
  if (job.portTarget == target) return;
  HFILE old = job.printer.load();
  if (old) {
    DosCancelPortWrites(old);
    DosClose(old);
  }
  char device[] = "LPT0";
  device[3] = static_cast<char>('0' + job.settings.printerPort);
  HFILE printer = 0;
  ULONG action;
  DosOpen(device, &printer, &action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_CREATE_IF_NEW,
          OPEN_SHARE_DENYWRITE | OPEN_ACCESS_WRITEONLY);
  // Under the lock that Suspend takes, so that the new port is held as the old was.
  {
    CriticalSection guard;
    job.printer = printer;
    if (printer && Paused(job)) DosHoldPortWrites(printer, TRUE);
  }
  job.portTarget = target;
}

// Writes with error recovery: a failed write asks Retry or Cancel; Retry goes on
// with the first byte the port did not take, so nothing is lost or doubled.
// Returns the count the port took: all of them unless the job was cancelled.
std::size_t WriteToPrinter(PrintJob& job, const char* bytes, std::size_t count) {
  std::size_t done = 0;
  job.printRetry = 1;
  while (done < count) {
    if (Cancelled(job)) return done;
    ULONG written = 0;
    HFILE printer = job.printer.load();
    BOOL ok =
        printer && DosWrite(printer, bytes + done, static_cast<ULONG>(count - done), &written);
    done += written;
    if (ok) break;
    if (!AskRetry(job)) return done;
    ReopenIfRetargeted(job);
  }
  job.printRetry = 0;
  return done;
}

// What a cancelled job still owes the port after a write stopped done bytes into
// bytes (which begins on a block boundary): the rest of the block under way, so
// that the paper shows the text without a gap up to where the port stopped.
// Nothing beyond limit, where the job's own end begins.
std::string RestOfBlock(std::string_view bytes, std::size_t done, std::size_t limit) {
  std::size_t end = std::min({limit, bytes.size(), (done + OUT_BLOCK - 1) / OUT_BLOCK * OUT_BLOCK});
  return end > done ? std::string(bytes.substr(done, end - done)) : std::string();
}

// The layout's output on its way to the port, in whole blocks while the job
// runs, handed to a writer thread so that laying out and writing overlap. Up to
// two blocks wait for the writer, so that neither side waits for the other to
// wake up while both keep pace. Suspend holds the port itself, so blocks already
// handed over wait where they stand. A cancel stops the port where it is; the
// job then sends the rest of the block under way and its end (CR LF, the eject).
class Sender {
 public:
  Sender(PrintJob& job, PrintLayout& layout) : job(job), layout(layout) {
    layout.output.Reserve(SEND_SIZE + RESERVE_EXTRA);
    for (PrintBuffer& block : free) block.Reserve(SEND_SIZE + RESERVE_EXTRA);
    try {
      writer = std::thread([this] { WriterLoop(); });
    } catch (...) {
      // Without a thread to spare, the print thread writes itself.
    }
  }
  ~Sender() {
    {
      std::lock_guard<std::mutex> hold(lock);
      quit = true;
    }
    changed.notify_all();
    if (writer.joinable()) writer.join();
  }

  // Hands the whole blocks collected to the writer once there are many.
  void Drain() {
    if (layout.output.Size() >= SEND_SIZE) Send();
  }

  // Ends the last copy and sends what is left. A cancelled job sends only what
  // it owes the block under way and then the end; a port that does not take
  // that within the port's time leaves notSent with the count it did not take.
  void Finish(std::size_t* notSent) {
    WaitIdle();
    PrintBuffer& out = layout.output;
    *notSent = 0;
    if (!Cancelled(job)) {
      std::size_t textEnd = out.Size();
      layout.EndCopy();
      std::size_t done = WriteToPrinter(job, out.Data(), out.Size());
      if (done == out.Size()) {
        out.Clear();
        return;
      }
      // Cancelled in the last write: within the end itself, the rest of it only.
      if (done >= textEnd) {
        WriteClosing(std::string(out.Text().substr(done)), notSent);
        out.Clear();
        return;
      }
      owed = RestOfBlock(out.Text(), done, textEnd);
    }
    out.Clear();
    layout.EndCopy();
    WriteClosing(owed + std::string(out.Text()), notSent);
    out.Clear();
  }

 private:
  static constexpr int QUEUE_DEPTH = 2;

  void Send() {
    PrintBuffer& out = layout.output;
    if (Cancelled(job)) return;
    std::size_t whole = out.Size() - out.Size() % OUT_BLOCK;
    if (!writer.joinable()) {
      std::size_t done = WriteToPrinter(job, out.Data(), whole);
      if (done < whole) {
        owed = RestOfBlock(out.Text(), done, whole);
        out.Clear();
      } else {
        out.DropFront(whole);
      }
      return;
    }
    // The layout goes on in a free buffer; no buffer is copied or grown again.
    std::unique_lock<std::mutex> hold(lock);
    changed.wait(hold, [this] { return freeCount > 0 || Cancelled(job); });
    if (freeCount == 0) return;
    PrintBuffer next = std::move(free[--freeCount]);
    hold.unlock();
    next.Clear();
    next.Append(out.Data() + whole, out.Size() - whole);
    out.Keep(whole);
    hold.lock();
    queue[(queueStart + queued) % QUEUE_DEPTH] = std::move(out);
    ++queued;
    hold.unlock();
    changed.notify_all();
    out = std::move(next);
  }

  // Writes the end of a cancelled job; the port waits for a slow printer a while.
  void WriteClosing(const std::string& bytes, std::size_t* notSent) {
    HFILE printer = job.printer.load();
    ULONG written = 0;
    if (bytes.empty()) return;
    // The cancel may not have reached the port yet; the write must count as one
    // begun after it.
    if (printer) DosCancelPortWrites(printer);
    if (!printer || !DosWrite(printer, bytes.data(), static_cast<ULONG>(bytes.size()), &written))
      *notSent = bytes.size() - written;
  }

  // The writer stands still: its queue is empty, or the job is cancelled and it
  // takes no block more.
  void WaitIdle() {
    std::unique_lock<std::mutex> hold(lock);
    changed.wait(hold, [this] { return !writing && (queued == 0 || Cancelled(job)); });
  }

  void WriterLoop() {
    std::unique_lock<std::mutex> hold(lock);
    for (;;) {
      changed.wait(hold, [this] { return (queued > 0 && !Cancelled(job)) || quit; });
      if (queued == 0 || Cancelled(job)) return;
      PrintBuffer block = std::move(queue[queueStart]);
      queueStart = (queueStart + 1) % QUEUE_DEPTH;
      --queued;
      writing = true;
      hold.unlock();
      std::size_t done = WriteToPrinter(job, block.Data(), block.Size());
      bool cut = done < block.Size();
      std::string rest = cut ? RestOfBlock(block.Text(), done, block.Size()) : std::string();
      block.Clear();
      hold.lock();
      if (cut) owed = std::move(rest);
      free[freeCount++] = std::move(block);
      writing = false;
      changed.notify_all();
    }
  }

  PrintJob& job;
  PrintLayout& layout;
  // Every buffer but the layout's is in one of these two, or with the writer.
  PrintBuffer free[QUEUE_DEPTH];
  int freeCount = QUEUE_DEPTH;
  PrintBuffer queue[QUEUE_DEPTH];  // blocks in the order they go out
  int queueStart = 0;
  int queued = 0;
  bool writing = false;
  bool quit = false;
  std::string owed;  // the rest of the block a cancel stopped
  std::mutex lock;
  std::condition_variable changed;
  std::thread writer;
};

// The file read ahead in large blocks; a piece is served from the block.
class FileReader {
 public:
  explicit FileReader(HFILE file) : file(file), block(READ_SIZE) {}

  // The bytes at offset, at most count; fewer (or none) where the file ends.
  std::size_t Read(FileOffset offset, std::size_t count, const BYTE** bytes) {
    bool inside = offset >= blockStart && offset < blockStart + blockLength;
    bool covered = inside && offset + count <= blockStart + blockLength;
    // A block shorter than asked for ends where the file ended when it was read.
    bool fileEnded = inside && blockLength < READ_SIZE;
    if (!covered && !fileEnded) {
      ULONG got = 0;
      if (!DosReadAt(file, offset, block.data(), READ_SIZE, &got)) got = 0;
      blockStart = offset;
      blockLength = got;
      if (got == 0) return 0;
    }
    *bytes = block.data() + (offset - blockStart);
    return static_cast<std::size_t>(
        std::min<std::uint64_t>(count, blockStart + blockLength - offset));
  }

 private:
  HFILE file;
  std::vector<BYTE> block;
  FileOffset blockStart{0};
  std::size_t blockLength = 0;
};

// One pass over the range; false when the job was cancelled.
bool PrintRange(PrintJob& job, PrintLayout& layout, Sender& sender, FileReader& reader, bool hex,
                FileOffset start, FileOffset end) {
  std::size_t pieceSize = hex ? HEX_PIECE : TEXT_PIECE;
  FileOffset position = start;
  bool lastPiece = false;
  while (!lastPiece) {
    if (Cancelled(job)) return false;
    if (Paused(job)) {
      DosSemWait(&job.printPause, SEM_INDEFINITE_WAIT);
      // Woken by a cancel: no piece more.
      if (Cancelled(job)) return false;
    }
    if (position + pieceSize > end) {
      pieceSize = end > position ? static_cast<std::size_t>(end - position) : 0;
      lastPiece = true;
    }
    const BYTE* bytes = nullptr;
    std::size_t got = pieceSize ? reader.Read(position, pieceSize, &bytes) : 0;
    if (got == 0) break;
    if (hex)
      layout.PutHexRow(position, bytes, got);
    else
      layout.PutText(bytes, got);
    position += pieceSize;
    sender.Drain();
  }
  return !Cancelled(job);
}

// The last change of the file printed, as the File Statistics dialog shows it;
// blank when the system cannot tell.
void DateText(HFILE file, const char* name, char* text) {
  text[0] = '\0';
  FILEFINDBUF entry;
  if (!DosQueryFileInfo(file, name, &entry)) return;
  FormatFileDateTime(entry.ftimeLastWrite, entry.fdateLastWrite, text);
}

}  // namespace

void PrintThread(void* argument) {
  HAB threadHab = WinInitialize(0);
  PrintJob& job = *static_cast<PrintJob*>(argument);
  job.errorAnswered = false;
  PrintLayoutSettings settings = JobLayoutSettings(job.settings, job.tabInterval, job.mode);
  DosChgFilePtr(job.file, 0, FILE_END, &settings.fileSize);
  std::string header;
  if (settings.pageHeader) {
    char date[FILE_DATE_TIME_BUFFER_SIZE];
    DateText(job.file, job.hostName.c_str(), date);
    header = HeaderTemplate(settings.charsPerLine, date, job.hostName.c_str());
  }
  PrintLayout layout(settings, header);
  Sender sender(job, layout);

  BYTE setup[SETUP_STRING_SIZE];
  int setupLength = ExpandSetupString(job.settings.setupString, setup);
  if (setupLength > 0)
    WriteToPrinter(job, reinterpret_cast<const char*>(setup),
                   static_cast<std::size_t>(setupLength));

  FileOffset end = job.end == FileOffset{0} ? settings.fileSize : job.end;
  FileReader reader(job.file);
  int copies = std::max<int>(job.settings.copies, 1);
  for (int copy = 0; copy < copies; ++copy) {
    layout.StartCopy(job.firstLine);
    bool whole = PrintRange(job, layout, sender, reader, settings.hex, job.start, end);
    if (!whole || copy + 1 == copies) break;
    layout.EndCopy();
    sender.Drain();
  }
  std::size_t notSent = 0;
  sender.Finish(&notSent);
  // The reason the user is told at the end, if any.
  std::string closingFailure;
  if (notSent > 0 && !job.errorAnswered)
    closingFailure = std::string(QueryFailureReason()) + "; the last " + std::to_string(notSent) +
                     " bytes of the job (the end of its page) were not sent";

  // Closing may wait for the port's command to end; the job counts as running
  // until it has, so that the close query waits for it too.
  DosClose(job.file);
  HFILE printer = job.printer.load();
  bool portFailed = printer && !DosClose(printer) && !Cancelled(job);
  if (portFailed) closingFailure = QueryFailureReason();
  portFailed = !closingFailure.empty();
  HWND status;
  HWND client;
  {
    CriticalSection guard;
    if (portFailed) job.printFailure = closingFailure;
    job.file = 0;
    job.printer = 0;
    status = job.printStatusWindow;
    client = job.client;
    if (portFailed) job.printEndFailed = 1;
    // Once the job is no longer active its owner may end it: only copies are read.
    job.printActive = 0;
    job.printThreadId = 0;
  }
  if (portFailed) WinPostMsg(client, UM_PRINTERERROR, 0, 0);
  WinPostMsg(client, UM_CLOSESTATUS, MPFROMHWND(status), 0);
  WinTerminate(threadHab);
  DosExit(EXIT_THREAD, 0);
}

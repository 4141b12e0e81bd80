// Print jobs end to end in the program's own main window: the bytes a port (a
// temporary file, a FIFO, a command) receives, the Printing window, printer
// errors and their retry, and the ways a job ends.
#include "print/print_job.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "app/commands.h"
#include "app/main_window.h"
#include "dialogs/file_info_dialog.h"
#include "document/document_loader.h"
#include "document/messages.h"
#include "document/search.h"
#include "platform/dialog.h"
#include "platform/printer_ports.h"
#include "platform/profile.h"
#include "resources/dialog_templates_fileinfo.h"
#include "resources/dialog_templates_print.h"
#include "resources/ids.h"
#include "tests/app/main_window_fixture.h"
#include "tests/support/dialog_script.h"

namespace {

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Lines of text ended by CR LF, count of them.
std::string Lines(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += "line " + std::to_string(i) + " of the file\r\n";
  return text;
}

std::string ButtonText(HWND dlg, USHORT id) {
  char text[40] = "";
  WinQueryDlgItemText(dlg, id, sizeof text, text);
  return text;
}

// A slow printer: a thread that reads a FIFO port a chunk at a time, at a pace
// of its own. Stopped, it lets the test count exactly what the port has taken
// so far (what it read and what the pipe holds).
class SlowReader {
 public:
  SlowReader(int fd, std::size_t chunk) : fd(fd), chunk(chunk), thread([this] { Run(); }) {}
  ~SlowReader() {
    {
      std::lock_guard<std::mutex> hold(lock);
      quit = true;
    }
    changed.notify_all();
    thread.join();
  }
  // Stops reading and returns the count of bytes the port has taken.
  std::size_t StopAndCount() {
    std::unique_lock<std::mutex> hold(lock);
    stopWanted = true;
    changed.wait(hold, [this] { return stopped || ended; });
    int waiting = 0;
    ioctl(fd, FIONREAD, &waiting);
    return got.size() + static_cast<std::size_t>(waiting);
  }
  // What the port's pipe holds when full: stopped, the port may still be handed
  // this much before the job hears what the test says next.
  std::size_t Room() const { return static_cast<std::size_t>(fcntl(fd, F_GETPIPE_SZ)); }
  // From now on as fast as the port goes.
  void Hurry() { paced = false; }
  void Go() {
    {
      std::lock_guard<std::mutex> hold(lock);
      stopWanted = false;
    }
    changed.notify_all();
  }
  std::size_t Count() {
    std::lock_guard<std::mutex> hold(lock);
    return got.size();
  }
  // The pipe is empty: the reader has everything the port took.
  bool Empty() {
    int waiting = 0;
    return ioctl(fd, FIONREAD, &waiting) == 0 && waiting == 0;
  }
  bool Ended() {
    std::lock_guard<std::mutex> hold(lock);
    return ended;
  }
  std::string Got() {
    std::lock_guard<std::mutex> hold(lock);
    return got;
  }

 private:
  void Run() {
    std::vector<char> buffer(chunk);
    for (;;) {
      {
        std::unique_lock<std::mutex> hold(lock);
        stopped = stopWanted;
        changed.notify_all();
        changed.wait(hold, [this] { return !stopWanted || quit; });
        stopped = false;
        if (quit) return;
      }
      pollfd wait = {fd, POLLIN, 0};
      poll(&wait, 1, 20);  // only so that a stop is seen while the port is quiet
      ssize_t n = read(fd, buffer.data(), buffer.size());
      if (n < 0) continue;
      {
        std::lock_guard<std::mutex> hold(lock);
        if (n == 0) {  // the job has closed the port
          ended = true;
          changed.notify_all();
          return;
        }
        got.append(buffer.data(), static_cast<std::size_t>(n));
      }
      // The printer's pace; what the tests check is bytes, not time.
      if (paced) std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
  }

  int fd;
  std::size_t chunk;
  std::mutex lock;
  std::condition_variable changed;
  std::string got;
  bool stopWanted = false;
  bool stopped = false;
  bool ended = false;
  bool quit = false;
  std::atomic<bool> paced{true};
  std::thread thread;
};

class PrintJobTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    saved = printerOptions;
    printerOptions.pageHeader = 0;
    printerOptions.wrapLines = 0;
    printerOptions.pageEject = 1;
    printerOptions.copies = 1;
    printerOptions.printerPort = 1;
    std::memset(printerOptions.setupString, 0, sizeof printerOptions.setupString);
  }
  void TearDown() override {
    if (Window().printJob.printActive) {
      CancelPrintJob(Window().printJob);
      PlatformRunUntil([this] { return !Window().printJob.printActive; });
    }
    // The document's reader follows its file until it is stopped.
    StopReader(Doc());
    DosWaitAllThreads();
    if (reader >= 0) close(reader);
    printerOptions = saved;
    WinWriteProfileData(0, PRINTER_PORTS_APP, nullptr, nullptr, 0);
    MainWindowTest::TearDown();
  }

  std::string Temp(const char* what) {
    std::string path = "/tmp/scanlet-print-" + std::to_string(getpid()) + "-" + what;
    files.push_back(path);
    std::remove(path.c_str());
    return path;
  }
  void PointPort(const std::string& target, int port = 1) {
    std::string key = "LPT" + std::to_string(port);
    WinWriteProfileString(0, PRINTER_PORTS_APP, key.c_str(), target.c_str());
  }
  // The job ran out and its Printing window is gone.
  bool WaitForEnd(int limitMs = 10000) {
    return PlatformRunUntil(
        [this] {
          return !Window().printJob.printActive &&
                 !WinIsWindow(0, Window().printJob.printStatusWindow);
        },
        limitMs);
  }
  // Prints path whole to a fresh file port and returns what the port received.
  std::string PrintToFile(const std::string& path, std::uint64_t start = 0, std::uint64_t end = 0,
                          std::int64_t firstLine = 0) {
    std::string port = Temp(("port" + std::to_string(ports++)).c_str());
    PointPort(port);
    StartPrintJob(Window().printJob, Doc().fileBuffer, hwndClient, path.c_str(), FileOffset{start},
                  FileOffset{end}, Line{firstLine});
    EXPECT_TRUE(WaitForEnd());
    return Slurp(port);
  }
  // A FIFO port that the test holds open for reading and reads only when it wants.
  void FifoPort() {
    fifo = Temp("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    PointPort(fifo);
  }
  // What the FIFO port holds now, read without waiting; true when the job has
  // closed the port and nothing is left.
  bool ReadWaiting(std::string* got) {
    char buffer[65536];
    ssize_t n;
    while ((n = read(reader, buffer, sizeof buffer)) > 0)
      got->append(buffer, static_cast<std::size_t>(n));
    return n == 0;
  }
  std::string ReadWaiting() {
    std::string got;
    ReadWaiting(&got);
    return got;
  }
  // Everything the job sends from now on: read until it closes the port.
  std::string ReadToTheEnd() {
    std::string got;
    EXPECT_TRUE(PlatformRunUntil([&] { return ReadWaiting(&got); }, 60000))
        << "the job did not close its port";
    return got;
  }
  // Whether the port receives anything within ms: an absence has no other sign.
  bool MoreArrivesWithin(int ms) {
    return PlatformRunUntil(
        [this] {
          int waiting = 0;
          return ioctl(reader, FIONREAD, &waiting) == 0 && waiting > 0;
        },
        ms);
  }
  // The job has filled the FIFO port that nobody reads.
  bool FifoIsFull() {
    int waiting = 0;
    return ioctl(reader, FIONREAD, &waiting) == 0 && waiting == fcntl(reader, F_GETPIPE_SZ);
  }
  // A FIFO port of one page read by a slow printer, which the test owns.
  std::unique_ptr<SlowReader> SlowPort() {
    FifoPort();
    fcntl(reader, F_SETPIPE_SZ, 4096);
    return std::make_unique<SlowReader>(reader, 256);
  }
  void Press(USHORT id) {
    WinSendMsg(Window().printJob.printStatusWindow, WM_COMMAND, MPFROMSHORT(id),
               MPFROM2SHORT(CMDSRC_PUSHBUTTON, 0));
  }

  PrinterOptions saved{};
  std::string fifo;
  int reader = -1;
  int ports = 0;
};

TEST_F(PrintJobTest, WholeFilesAndRanges) {
  std::string thousand(1000, 'a');
  std::string exact(1024, 'b');
  EXPECT_EQ(PrintToFile(MakeFile(thousand)), thousand + "\r\n\f");
  EXPECT_EQ(PrintToFile(MakeFile(exact)), exact + "\r\n\f");
  std::string text = "0123456789";
  std::string path = MakeFile(text);
  // An empty range prints only the line end and the eject.
  EXPECT_EQ(PrintToFile(path, 4, 4), "\r\n\f");
  displayOptions.lineNumbers = 1;
  EXPECT_EQ(PrintToFile(path, 2, 6, 41), "42        2345\r\n\f");
  displayOptions.lineNumbers = 0;
  EXPECT_TRUE(boxes.empty());
}

TEST_F(PrintJobTest, SetupBytesComeFirstAndCopiesRepeat) {
  std::strcpy(printerOptions.setupString, "\\027&dD");
  printerOptions.copies = 2;
  printerOptions.pageEject = 0;
  EXPECT_EQ(PrintToFile(MakeFile("ab\r\n")), "\x1b&dDab\r\n\r\n\fab\r\n\r\n");
}

TEST_F(PrintJobTest, HeaderShowsTheNameAndPage) {
  printerOptions.pageHeader = 1;
  printerOptions.charsPerLine = 120;
  std::string path = MakeFile("x");
  std::string out = PrintToFile(path);
  ASSERT_GE(out.size(), 126u);
  std::string header = out.substr(0, 120);
  struct stat info;
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  char date[32];
  std::strftime(date, sizeof date, "%m/%d/%y", std::localtime(&info.st_mtime));
  // The date and time of the last change at the left, then a blank.
  EXPECT_EQ(header.substr(0, 8), date);
  EXPECT_EQ(header.substr(15, 3), std::string(1, header[15]) + "m ");
  EXPECT_EQ(header.find(path), 60 - path.size() / 2);
  EXPECT_EQ(header.substr(114), "Page 1");
  EXPECT_EQ(out.substr(120), "\r\n\r\n\r\nx\r\n\f");
}

TEST_F(PrintJobTest, HexFormPrintsRows) {
  displayOptions.displayMode = DISPLAY_HEX;
  std::string out = PrintToFile(MakeFile("ABCDEFGHIJKLMNOPQ"));
  displayOptions.displayMode = DISPLAY_TEXT;
  EXPECT_EQ(out,
            "0000:0000 4142434445464748 494A4B4C4D4E4F50 ABCDEFGHIJKLMNOP\r\n"
            "0000:0010 51                                Q               \r\n\r\n\f");
}

TEST_F(PrintJobTest, FilePrintCommandPrintsTheDocument) {
  std::string port = Temp("menu");
  PointPort(port);
  Open("menu text\r\n");
  WinSendMsg(hwndClient, WM_COMMAND, MPFROMSHORT(IDM_FILEPRINT), MPFROM2SHORT(CMDSRC_MENU, 0));
  EXPECT_TRUE(WaitForEnd());
  EXPECT_EQ(Slurp(port), "menu text\r\n\r\n\f");
}

TEST_F(PrintJobTest, PortsThatCannotOpenSayNameAtOnce) {
  std::string path = MakeFile("x");
  std::string fifo = Temp("lonely");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& target : {std::string("/nonexistent/lp9"), fifo}) {
    boxes.clear();
    PointPort(target);
    // A FIFO nobody reads would block an open that waits for a reader: the call
    // comes back, and the box is up when it does.
    StartPrintJob(Window().printJob, Doc().fileBuffer, hwndClient, path.c_str(), FileOffset{0},
                  FileOffset{0}, Line{0});
    ASSERT_EQ(boxes.size(), 1u) << target;
    // The second line says what the port stands for and why it failed.
    EXPECT_EQ(boxes[0].text.substr(0, boxes[0].text.find('\n') + target.size() + 3),
              "Cannot open LPT1\n" + target + ": ");
    EXPECT_EQ(Window().printJob.printActive, 0);
  }
  boxes.clear();
  StartPrintJob(Window().printJob, Doc().fileBuffer, hwndClient, "/nonexistent/file", FileOffset{0},
                FileOffset{0}, Line{0});
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Cannot open /nonexistent/file\nNo such file or directory");
}

TEST_F(PrintJobTest, SuspendResumeAndASecondJob) {
  std::string path = MakeFile(Lines(40000));
  std::string full = PrintToFile(path);
  FifoPort();
  StartPrintJob(Window().printJob, Doc().fileBuffer, hwndClient, path.c_str(), FileOffset{0},
                FileOffset{0}, Line{0});
  ASSERT_EQ(Window().printJob.printActive, 1);
  EXPECT_EQ(ButtonText(Window().printJob.printStatusWindow, IDB_SUSPEND), "Suspend");
  Press(IDB_SUSPEND);
  EXPECT_EQ(ButtonText(Window().printJob.printStatusWindow, IDB_SUSPEND), "Resume");
  // The port takes no byte more once Suspend has returned.
  std::string before = ReadWaiting();
  EXPECT_EQ(before.size() % 512, 0u);
  EXPECT_LT(before.size(), full.size());
  EXPECT_FALSE(MoreArrivesWithin(200));

  StartPrintJob(Window().printJob, Doc().fileBuffer, hwndClient, path.c_str(), FileOffset{0},
                FileOffset{0}, Line{0});
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Another print job is already active");
  EXPECT_EQ(boxes[0].style, MB_OK | MB_ICONASTERISK);

  Press(IDB_SUSPEND);
  EXPECT_EQ(ButtonText(Window().printJob.printStatusWindow, IDB_SUSPEND), "Suspend");
  std::string after = ReadToTheEnd();
  EXPECT_TRUE(WaitForEnd());
  EXPECT_TRUE(before + after == full);
}

// Resizing the main window takes the Printing window along to the client's lower
// right corner.
TEST_F(PrintJobTest, ThePrintingWindowKeepsToTheLowerRightAsTheWindowIsResized) {
  std::string path = MakeFile(Lines(40000));
  FifoPort();
  StartPrintJob(Window().printJob, Doc().fileBuffer, hwndClient, path.c_str(), FileOffset{0},
                FileOffset{0}, Line{0});
  ASSERT_EQ(Window().printJob.printActive, 1);
  ExpectAtLowerRightAsTheWindowIsResized(Window().printJob.printStatusWindow);
}

TEST_F(PrintJobTest, CancelWhileSuspendedEndsWithTheLineEndAndEject) {
  std::string path = MakeFile(Lines(40000));
  std::string full = PrintToFile(path);
  FifoPort();
  StartPrintJob(Window().printJob, Doc().fileBuffer, hwndClient, path.c_str(), FileOffset{0},
                FileOffset{0}, Line{0});
  Press(IDB_SUSPEND);
  std::string before = ReadWaiting();
  Press(DID_CANCEL);
  std::string rest = ReadToTheEnd();
  EXPECT_TRUE(WaitForEnd());
  std::string got = before + rest;
  ASSERT_GE(got.size(), before.size() + 3);
  std::size_t printed = got.size() - 3;
  EXPECT_LT(printed, before.size() + 512);
  EXPECT_TRUE(got.substr(0, printed) == full.substr(0, printed));
  EXPECT_EQ(got.substr(printed), "\r\n\f");
}

// Suspend holds the port within the piece under way, whatever has been laid out
// ahead; Resume gives the job as it would have been without the pause.
TEST_F(PrintJobTest, SuspendOnASlowPortStopsWithinAPiece) {
  // More than the writer keeps in its blocks, so that the layout runs ahead.
  std::string path = MakeFile(Lines(150000));
  std::string full = PrintToFile(path);
  auto printer = SlowPort();
  StartPrintJob(Window().printJob, Doc().fileBuffer, hwndClient, path.c_str(), FileOffset{0},
                FileOffset{0}, Line{0});
  ASSERT_TRUE(PlatformRunUntil([&] { return printer->Count() >= 512; }));
  std::size_t taken = printer->StopAndCount();
  Press(IDB_SUSPEND);
  printer->Go();
  ASSERT_TRUE(PlatformRunUntil([&] { return printer->Empty(); }));
  // One piece of these lines lays out 512 bytes and at most one form feed.
  EXPECT_LE(printer->Count(), taken + printer->Room() + 513);
  EXPECT_EQ(Window().printJob.printActive, 1);
  printer->Hurry();
  Press(IDB_SUSPEND);
  ASSERT_TRUE(PlatformRunUntil([&] { return printer->Ended(); }, 60000));
  EXPECT_TRUE(WaitForEnd());
  EXPECT_TRUE(printer->Got() == full);
}

// Cancel during a slow write: the port gets the job's bytes up to where it
// stood, to the end of the block under way, then the line end and the eject.
TEST_F(PrintJobTest, CancelOnASlowPortEndsThePage) {
  std::string path = MakeFile(Lines(40000));
  std::string full = PrintToFile(path);
  auto printer = SlowPort();
  StartPrintJob(Window().printJob, Doc().fileBuffer, hwndClient, path.c_str(), FileOffset{0},
                FileOffset{0}, Line{0});
  ASSERT_TRUE(PlatformRunUntil([&] { return printer->Count() >= 20000; }));
  std::size_t taken = printer->StopAndCount();
  Press(DID_CANCEL);
  printer->Go();
  ASSERT_TRUE(PlatformRunUntil([&] { return printer->Ended(); }));
  EXPECT_TRUE(WaitForEnd());
  std::string got = printer->Got();
  ASSERT_GE(got.size(), taken + 3);
  std::size_t printed = got.size() - 3;
  EXPECT_LT(printed, taken + printer->Room() + 512);
  EXPECT_TRUE(got.substr(0, printed) == full.substr(0, printed));
  EXPECT_EQ(got.substr(printed), "\r\n\f");
  EXPECT_TRUE(boxes.empty());
}

// A port that takes nothing more: the end of the page waits a few seconds, then
// the user is told what did not reach the printer.
TEST_F(PrintJobTest, PortThatTakesNothingAfterCancelSaysWhatWasNotSent) {
  FifoPort();
  StartPrintJob(Window().printJob, Doc().fileBuffer, hwndClient, MakeFile(Lines(40000)).c_str(),
                FileOffset{0}, FileOffset{0}, Line{0});
  ASSERT_TRUE(PlatformRunUntil([&] { return FifoIsFull(); }));
  Press(DID_CANCEL);
  EXPECT_TRUE(WaitForEnd());
  PlatformRunUntilIdle();
  ASSERT_EQ(boxes.size(), 1u);
  const std::string& text = boxes[0].text;
  EXPECT_EQ(text.substr(0, text.find(':')), "Printer error\n" + fifo);
  EXPECT_NE(text.find("the last 3 bytes of the job (the end of its page) were not sent"),
            std::string::npos)
      << text;
  EXPECT_EQ(boxes[0].style, MB_OK | MB_ICONHAND);
}

TEST_F(PrintJobTest, CloseQueryCancelsOrKeepsTheJob) {
  FifoPort();
  StartPrintJob(Window().printJob, Doc().fileBuffer, hwndClient, MakeFile(Lines(40000)).c_str(),
                FileOffset{0}, FileOffset{0}, Line{0});
  ASSERT_NE(Window().printJob.printThreadId, 0);
  answer = MBID_YES;
  EXPECT_EQ(QueryExit(hwndClient), 0);
  EXPECT_EQ(Window().printJob.printActive, 1);
  answer = MBID_NO;
  EXPECT_EQ(QueryExit(hwndClient), 1);
  EXPECT_EQ(Window().printJob.printActive, 0);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, "Print job is active.  Do you want to finish printing?");
}

// A full device, then Retry once the port points at a file: the file holds the
// whole job, nothing lost or doubled.
TEST_F(PrintJobTest, RetryAfterRetargetingLosesNothing) {
  std::strcpy(printerOptions.setupString, "\\027E");
  std::string path = MakeFile(Lines(20000));
  std::string full = PrintToFile(path);
  std::string good = Temp("good");
  PointPort("/dev/full");
  int errors = 0;
  PlatformSetMessageBoxResponder([&](const MessageBoxRequest& r) {
    boxes.push_back(r);
    if (r.text != "Printer error\n/dev/full: No space left on device") return MBID_OK;
    EXPECT_EQ(r.style, MB_RETRYCANCEL | MB_ICONHAND);
    if (++errors == 2) PointPort(good);
    return MBID_RETRY;
  });
  StartPrintJob(Window().printJob, Doc().fileBuffer, hwndClient, path.c_str(), FileOffset{0},
                FileOffset{0}, Line{0});
  EXPECT_TRUE(WaitForEnd());
  EXPECT_EQ(errors, 2);
  EXPECT_TRUE(Slurp(good) == full);
}

// Writes that fail part of the way (the file size limit): Retry goes on with the
// first byte the port did not take.
TEST_F(PrintJobTest, RetryAfterAPartialWriteLosesNothing) {
  std::string path = MakeFile(Lines(20000));
  std::string full = PrintToFile(path);
  std::string port = Temp("limited");
  PointPort(port);
  // The write past the limit fails instead of ending the process.
  auto handler = signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  rlimit limited = old;
  limited.rlim_cur = 100000;
  int errors = 0;
  PlatformSetMessageBoxResponder([&](const MessageBoxRequest& r) {
    boxes.push_back(r);
    if (++errors == 1)
      limited.rlim_cur += 150000;
    else
      limited.rlim_cur = old.rlim_cur;
    setrlimit(RLIMIT_FSIZE, &limited);
    return MBID_RETRY;
  });
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  StartPrintJob(Window().printJob, Doc().fileBuffer, hwndClient, path.c_str(), FileOffset{0},
                FileOffset{0}, Line{0});
  bool ended = WaitForEnd();
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, handler);
  EXPECT_TRUE(ended);
  EXPECT_GE(errors, 2);
  EXPECT_TRUE(Slurp(port) == full);
}

// Every printer error says why: the system's reason for the target, and for a
// command the last line it wrote to its standard error.
TEST_F(PrintJobTest, PrinterErrorsSayWhy) {
  struct Case {
    std::string port;
    int lines;
    std::string text;
    ULONG style;
  } cases[] = {
      {"/dev/full", 10, "Printer error\n/dev/full: No space left on device",
       MB_RETRYCANCEL | MB_ICONHAND},
      // The command goes away while the job is written to it.
      {"|head -c 10 >/dev/null", 40000, "Printer error\nhead -c 10 >/dev/null: Broken pipe",
       MB_RETRYCANCEL | MB_ICONHAND},
      {"|echo 'lp: no such queue' >&2; exec head -c 10 >/dev/null", 40000,
       "Printer error\necho 'lp: no such queue' >&2; exec head -c 10 >/dev/null: Broken pipe: "
       "lp: no such queue",
       MB_RETRYCANCEL | MB_ICONHAND},
      // It takes every byte, then fails.
      {"|cat >/dev/null; exit 3", 1, "Printer error\ncat >/dev/null; exit 3: ended with status 3",
       MB_OK | MB_ICONHAND},
      {"|cat >/dev/null; printf 'first\\nlp: printer is gone\\n' >&2; exit 1", 1,
       "Printer error\ncat >/dev/null; printf 'first\\nlp: printer is gone\\n' >&2; exit 1: "
       "ended with status 1: lp: printer is gone",
       MB_OK | MB_ICONHAND},
  };
  answer = MBID_CANCEL;
  for (const Case& c : cases) {
    boxes.clear();
    PointPort(c.port);
    StartPrintJob(Window().printJob, Doc().fileBuffer, hwndClient, MakeFile(Lines(c.lines)).c_str(),
                  FileOffset{0}, FileOffset{0}, Line{0});
    EXPECT_TRUE(WaitForEnd()) << c.port;
    PlatformRunUntilIdle();
    ASSERT_EQ(boxes.size(), 1u) << c.port;
    EXPECT_EQ(boxes[0].text, c.text);
    EXPECT_EQ(boxes[0].style, c.style) << c.port;
  }
}

TEST_F(PrintJobTest, CommandReceivesTheBytes) {
  std::string out = Temp("piped");
  PointPort("|cat > " + out);
  StartPrintJob(Window().printJob, Doc().fileBuffer, hwndClient, MakeFile("through a pipe").c_str(),
                FileOffset{0}, FileOffset{0}, Line{0});
  EXPECT_TRUE(WaitForEnd());
  EXPECT_EQ(Slurp(out), "through a pipe\r\n\f");
}

TEST_F(PrintJobTest, FileThatShrinksEndsTheJob) {
  // Far more than the job lays out ahead of a port that takes nothing.
  std::string lines = Lines(400000);
  std::string path = MakeFile(lines);
  FifoPort();
  StartPrintJob(Window().printJob, Doc().fileBuffer, hwndClient, path.c_str(), FileOffset{0},
                FileOffset{0}, Line{0});
  ASSERT_TRUE(PlatformRunUntil([&] { return FifoIsFull(); }));
  ASSERT_EQ(Window().printJob.printActive, 1);
  ASSERT_EQ(truncate(path.c_str(), 1000), 0);
  std::string got = ReadToTheEnd();
  EXPECT_TRUE(WaitForEnd());
  EXPECT_LT(got.size(), lines.size() / 2);
  EXPECT_EQ(got.substr(got.size() - 3), "\r\n\f");
  EXPECT_TRUE(boxes.empty());
}

TEST_F(PrintJobTest, PrintingWindowStandsAtTheLowerRightAndGoes) {
  FifoPort();
  StartPrintJob(Window().printJob, Doc().fileBuffer, hwndClient, MakeFile(Lines(40000)).c_str(),
                FileOffset{0}, FileOffset{0}, Line{0});
  HWND status = Window().printJob.printStatusWindow;
  ASSERT_TRUE(WinIsWindow(0, status));
  SWP client, window;
  WinQueryWindowPos(hwndClient, &client);
  WinQueryWindowPos(status, &window);
  EXPECT_EQ(window.x + window.cx, client.x + client.cx);
  EXPECT_EQ(window.y, client.y);
  EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), hwndClient);
  Press(DID_CANCEL);
  EXPECT_TRUE(WaitForEnd());
  EXPECT_FALSE(WinIsWindow(0, status));
}

// The rows of a long line are one line of the file, on paper too.
TEST_F(PrintJobTest, EditPrintNumbersTheFilesLines) {
  Open(std::string(300, 'a') + "\nafter\n");
  std::string port = Temp("numbers");
  PointPort(port);
  displayOptions.lineNumbers = 1;
  View().selection.shown = 1;
  View().selection.range = SelectionRange{ViewRow{2}, ViewRow{2}, Column{10}, Column{15}};
  WinSendMsg(hwndClient, WM_COMMAND, MPFROMSHORT(IDM_EDITPRINT), MPFROM2SHORT(CMDSRC_MENU, 0));
  EXPECT_TRUE(WaitForEnd());
  EXPECT_EQ(Slurp(port), "2         after\r\n\f");
  displayOptions.lineNumbers = 0;
}

TEST_F(PrintJobTest, EditPrintPrintsTheSelectedBytes) {
  Open("first line\r\nsecond line\r\nthird\r\n");
  auto range = [](std::int64_t startLine, int startColumn, std::int64_t endLine, int endColumn) {
    return SelectionRange{ViewRow{startLine}, ViewRow{endLine}, Column{startColumn},
                          Column{endColumn}};
  };
  struct Case {
    const char* name;
    USHORT mode;
    int numbers;
    SelectionRange range;
    std::string printed;
  } cases[] = {
      {"across a line end", DISPLAY_TEXT, 0, range(0, 6, 1, 6), "line\r\nsecond\r\n\f"},
      // The number field is on the screen, not in the file.
      {"with line numbers", DISPLAY_TEXT, 1, range(0, 16, 1, 16),
       "1         line\r\n2         second\r\n\f"},
      {"past the end of the text", DISPLAY_TEXT, 0, range(2, 0, 2, 200), "third\r\n\f"},
      {"hex rows", DISPLAY_HEX, 0, range(1, 0, 1, 5),
       "0000:0010 6E64206C696E650D 0A74686972640D0A nd line..third..\r\n\r\n\f"},
  };
  for (const Case& c : cases) {
    std::string port = Temp(c.name);
    PointPort(port);
    displayOptions.displayMode = c.mode;
    displayOptions.lineNumbers = static_cast<std::uint8_t>(c.numbers);
    View().selection.shown = 1;
    View().selection.range = c.range;
    WinSendMsg(hwndClient, WM_COMMAND, MPFROMSHORT(IDM_EDITPRINT), MPFROM2SHORT(CMDSRC_MENU, 0));
    EXPECT_TRUE(WaitForEnd()) << c.name;
    EXPECT_EQ(Slurp(port), c.printed) << c.name;
  }
  displayOptions.displayMode = DISPLAY_TEXT;
  displayOptions.lineNumbers = 0;
  std::string port = Temp("all");
  PointPort(port);
  View().selection.selectAll = 0xFFFF;
  WinSendMsg(hwndClient, WM_COMMAND, MPFROMSHORT(IDM_EDITPRINT), MPFROM2SHORT(CMDSRC_MENU, 0));
  EXPECT_TRUE(WaitForEnd());
  EXPECT_EQ(Slurp(port), "first line\r\nsecond line\r\nthird\r\n\r\n\f");
}

// A command that does not end by itself is ended when the job is cancelled.
// Edit > Print acts on what the window shows: a band made in hex display is gone
// in text display, and Select All prints the whole file in either.
TEST_F(PrintJobTest, EditPrintAfterAChangeOfDisplay) {
  Open("first line\r\nsecond line\r\nthird\r\n");
  DoCommand(Window(), hwndClient, IDM_HEXDISPLAY);
  View().selection.shown = 1;
  View().selection.range = SelectionRange{ViewRow{1}, ViewRow{2}, Column{0}, Column{3}};
  DoCommand(Window(), hwndClient, IDM_HEXDISPLAY);
  std::string port = Temp("band");
  PointPort(port);
  DoCommand(Window(), hwndClient, IDM_EDITPRINT);
  EXPECT_EQ(Window().printJob.printActive, 0);
  EXPECT_EQ(Slurp(port), "");

  DoCommand(Window(), hwndClient, IDM_HEXDISPLAY);
  DoCommand(Window(), hwndClient, IDM_SELECTALL);
  DoCommand(Window(), hwndClient, IDM_HEXDISPLAY);
  DoCommand(Window(), hwndClient, IDM_EDITPRINT);
  EXPECT_TRUE(WaitForEnd());
  EXPECT_EQ(Slurp(port), "first line\r\nsecond line\r\nthird\r\n\r\n\f");
}

TEST_F(PrintJobTest, CancelEndsACommandThatHangs) {
  // The flag shows that the command has all the bytes and the job waits for it.
  std::string taken = Temp("taken");
  PointPort("|cat >/dev/null; touch " + taken + "; sleep 600");
  StartPrintJob(Window().printJob, Doc().fileBuffer, hwndClient, MakeFile("short").c_str(),
                FileOffset{0}, FileOffset{0}, Line{0});
  ASSERT_TRUE(PlatformRunUntil([&] { return access(taken.c_str(), F_OK) == 0; }, 30000));
  ASSERT_EQ(Window().printJob.printActive, 1);
  CancelPrintJob(Window().printJob);
  EXPECT_TRUE(WaitForEnd());
}

// The file shown is the one its commands use, whatever has its name now: an
// editor's save by rename, a log rotation.
TEST_F(PrintJobTest, RenamedOverFileIsStillTheOneSearchedPrintedAndDescribed) {
  std::string lines;
  for (int i = 0; i < 20000; ++i) lines += "aaaaaaaa\r\n";
  Open(lines);
  std::string shown = files.back();
  ASSERT_EQ(std::rename(MakeFile("NEEDLE!!\r\n").c_str(), shown.c_str()), 0);

  EXPECT_EQ(StartSearch(Window().document, "NEEDLE", 1, 1, hwndClient), SearchResult::NOT_FOUND);
  std::string size;
  RunDialog(
      FILEINFODLG, IDD_FILEINFO, hwndClient,
      [&](HWND dlg) {
        size = ItemText(dlg, IDT_FILESIZE);
        PressButton(dlg, DID_OK);
      },
      &Doc().fileBuffer);
  EXPECT_EQ(size, std::to_string(lines.size()));
  std::string port = Temp("renamed");
  PointPort(port);
  PrintFile(Window().printJob, Doc().fileBuffer, hwndClient);
  EXPECT_TRUE(WaitForEnd());
  std::string printed = Slurp(port);
  EXPECT_EQ(printed.substr(0, 10), "aaaaaaaa\r\n");
  EXPECT_EQ(printed.find("NEEDLE"), std::string::npos);
  EXPECT_GT(printed.size(), lines.size());
}

// A name holding a backslash, "?" or "*" is that name alone: the page header's
// date and File Statistics describe the file itself, not a neighbour that the
// name would match as a pattern or reach as a path.
TEST_F(PrintJobTest, NamesWithPatternCharactersDescribeTheirOwnFile) {
  namespace fs = std::filesystem;
  std::string folder = Temp("names");
  fs::create_directories(folder + "/a");
  struct Case {
    std::string name, neighbour;
  } cases[] = {{"a\\b.txt", "a/b.txt"}, {"q?.txt", "q1.txt"}, {"s*.txt", "sa.txt"}};
  printerOptions.pageHeader = 1;
  printerOptions.charsPerLine = 120;
  for (const Case& c : cases) {
    std::string path = folder + "/" + c.name;
    std::ofstream(path, std::ios::binary) << "the file itself, 23 b\r\n";
    std::ofstream(folder + "/" + c.neighbour, std::ios::binary) << "neighbour\r\n";
    // The neighbour is older: the date tells which file was looked at.
    struct timespec old[2] = {{631152000, 0}, {631152000, 0}};  // 1990
    ASSERT_EQ(utimensat(AT_FDCWD, (folder + "/" + c.neighbour).c_str(), old, 0), 0);
    ASSERT_EQ(OpenDocumentAt(Doc(), hwndFrame, path.c_str(), path.c_str()), 1) << c.name;
    PlatformRunUntil([this] { return !Doc().ReaderActive.IsSet(); });

    std::string size, written;
    RunDialog(
        FILEINFODLG, IDD_FILEINFO, hwndClient,
        [&](HWND dlg) {
          size = ItemText(dlg, IDT_FILESIZE);
          written = ItemText(dlg, IDT_FILEWRITTEN);
          PressButton(dlg, DID_OK);
        },
        &Doc().fileBuffer);
    EXPECT_EQ(size, "23") << c.name;
    std::string port = Temp(("header" + std::to_string(ports++)).c_str());
    PointPort(port);
    PrintFile(Window().printJob, Doc().fileBuffer, hwndClient);
    EXPECT_TRUE(WaitForEnd());
    std::string printed = Slurp(port);
    EXPECT_EQ(printed.substr(0, written.size()), written) << c.name;
    EXPECT_NE(written.substr(6, 2), "90") << c.name;
    EXPECT_NE(printed.find("the file itself"), std::string::npos) << c.name;
  }
  CloseDocument(Doc());
  fs::remove_all(folder);
}

}  // namespace

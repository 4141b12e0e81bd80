// Printer ports on POSIX: a non-blocking descriptor of the target, or the write
// end of a pipe into /bin/sh -c COMMAND whose standard error is kept for the
// reason of a failure; writes wait in poll() beside an eventfd that cancelling
// signals, and every system write passes a gate that Hold and Cancel close.
#include "platform/printer_ports.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/failure_reason.h"
#include "platform/printer_ports_internal.h"
#include "platform/profile.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// How long the writes that end a cancelled job may wait for a port that is slow
// or full, counted from the cancel.
constexpr auto CLOSING_WAIT = std::chrono::seconds(3);
// How long Hold and Cancel wait for a system write under way; a non-blocking
// write returns at once, a file on a stalled mount may not.
constexpr auto GATE_WAIT = std::chrono::milliseconds(200);

struct Port {
  int fd = -1;
  int wake = -1;    // eventfd, readable once the port is cancelled
  int errors = -1;  // the command's standard error, a memory file
  pid_t child = 0;
  std::string target;   // what the user named, for the reasons
  std::string command;  // for the reason when it fails
  std::atomic<bool> cancelled{false};
  // Guards held, writing and cancelTime: a write checks held and the cancel and
  // marks its system write under it, so that once Hold or Cancel has changed
  // them, no byte more goes out.
  std::mutex gate;
  std::condition_variable released;
  bool held = false;
  bool writing = false;  // a system write is under way
  Clock::time_point cancelTime;
};

// Changes the port's state once no system write is under way; a write that does
// not come back within GATE_WAIT sees the change before its next system write.
template <typename Change>
void ChangeUnderGate(Port& port, Change change) {
  {
    std::unique_lock<std::mutex> gate(port.gate);
    port.released.wait_for(gate, GATE_WAIT, [&] { return !port.writing; });
    change();
  }
  port.released.notify_all();
}

// The last line of text the command wrote to its standard error, "" when none.
std::string LastErrorLine(const Port& port) {
  if (port.errors < 0) return "";
  char tail[512];
  off_t size = lseek(port.errors, 0, SEEK_END);
  off_t from = size > static_cast<off_t>(sizeof tail) ? size - static_cast<off_t>(sizeof tail) : 0;
  ssize_t n = pread(port.errors, tail, sizeof tail, from);
  if (n <= 0) return "";
  std::string text(tail, static_cast<std::size_t>(n));
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
    text.pop_back();
  std::size_t start = text.find_last_of('\n');
  return start == std::string::npos ? (from == 0 ? text : "") : text.substr(start + 1);
}

// A command's failure with what it said about it.
void SetCommandFailure(const Port& port, const std::string& what) {
  std::string reason = port.command + ": " + what;
  std::string said = LastErrorLine(port);
  if (!said.empty()) reason += ": " + said;
  SetFailureReasonText(reason.c_str());
}

std::mutex portsLock;
std::map<HFILE, std::shared_ptr<Port>> ports;
// Ports being closed, whose command may still be running: a cancel still reaches
// them, while their handle is no port any more.
std::map<HFILE, std::shared_ptr<Port>> closing;

std::shared_ptr<Port> FindPort(HFILE file, bool closingToo = false) {
  std::lock_guard<std::mutex> hold(portsLock);
  auto it = ports.find(file);
  if (it != ports.end()) return it->second;
  if (!closingToo) return nullptr;
  it = closing.find(file);
  return it == closing.end() ? nullptr : it->second;
}

void IgnoreBrokenPipes() {
  static std::once_flag once;
  std::call_once(once, [] { signal(SIGPIPE, SIG_IGN); });
}

// The command reads the pipe as its standard input, writes its standard error
// to a memory file, where a failure's reason finds its last words, and runs in
// folder (when not empty); everything else it inherits, except that a broken
// pipe ends it as it would end any shell command.
bool StartCommand(const char* command, const std::string& folder, Port& port) {
  int pipeEnds[2];
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) return false;
  port.errors = memfd_create("scanlet-port-errors", MFD_CLOEXEC);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[0], 0);
  if (port.errors >= 0) posix_spawn_file_actions_adddup2(&actions, port.errors, 2);
  if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  char shell[] = "/bin/sh";
  char dashC[] = "-c";
  std::string text = command;
  char* argv[] = {shell, dashC, text.data(), nullptr};
  int result = posix_spawn(&port.child, shell, &actions, &attributes, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  close(pipeEnds[0]);
  if (result != 0) {
    close(pipeEnds[1]);
    return false;
  }
  port.fd = pipeEnds[1];
  return true;
}

int OpenTarget(const char* path) {
  int fd;
  do {
    fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Waits for the command to end; a cancelled port gives it a second, then ends it.
// FALSE when it failed or had to be ended.
bool EndCommand(Port& port) {
  int status = 0;
  int waitedMs = 0;
  bool ended = false;
  for (;;) {
    pid_t done = waitpid(port.child, &status, WNOHANG);
    if (done == port.child) break;
    if (done < 0 && errno != EINTR) return false;
    if (port.cancelled.load() && waitedMs >= 1000 && !ended) {
      kill(-port.child, SIGTERM);
      ended = true;
    } else if (ended && waitedMs >= 2000) {
      kill(-port.child, SIGKILL);
    }
    usleep(5000);
    waitedMs += 5;
  }
  if (!ended && WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
  if (ended)
    SetCommandFailure(port, "ended after the job was cancelled");
  else if (WIFEXITED(status))
    SetCommandFailure(port, "ended with status " + std::to_string(WEXITSTATUS(status)));
  else
    SetCommandFailure(port, std::string("ended by signal ") + strsignal(WTERMSIG(status)));
  return false;
}

// The folder that a target the user wrote is relative to: the profile's own, so
// that "LPT1=printed.txt" is one file however the program's working directory
// changes (the Open dialog changes it with every folder the user enters).
std::string ProfileFolder() {
  std::string profile = PrfQueryProfileFile();
  return profile.substr(0, profile.find_last_of('/') + 1);
}

// The target of port 1..3 and whether the profile gave it.
bool PortTarget(USHORT port, std::string* target) {
  char key[] = "LPT0";
  key[3] = static_cast<char>('0' + port);
  char text[4096];
  ULONG size = 0;
  if (WinQueryProfileData(0, PRINTER_PORTS_APP, key, nullptr, &size)) {
    WinQueryProfileString(0, PRINTER_PORTS_APP, key, "", text, sizeof text);
    *target = text;
    return true;
  }
  const char* fallback = port == 2 ? "/dev/lp1" : port == 3 ? "/dev/lp2" : "/dev/lp0";
  struct stat info;
  if (port == 1 && stat(fallback, &info) != 0) fallback = "|lp";
  *target = fallback;
  return false;
}

// The reason names the target, so that the user sees what the port stands for.
BOOL PortFailure(const char* target, const char* what = nullptr) {
  std::string reason = std::string(target) + ": " + (what ? what : std::strerror(errno));
  SetFailureReasonText(reason.c_str());
  return FALSE;
}

// A failed write: a command that went away tells why, if it said so.
void WriteFailure(const Port& port, int error) {
  if (port.child)
    SetCommandFailure(port, std::strerror(error));
  else
    PortFailure(port.target.c_str(), std::strerror(error));
}

void ReleasePort(Port& port) {
  if (port.wake >= 0) close(port.wake);
  if (port.errors >= 0) close(port.errors);
}

}  // namespace

BOOL DosQueryPortTarget(USHORT port, PSZ buffer, ULONG bufferSize) {
  if (port < 1 || port > 3 || !buffer || bufferSize == 0) return FALSE;
  std::string target;
  PortTarget(port, &target);
  std::size_t length = std::min<std::size_t>(target.size(), bufferSize - 1);
  std::memcpy(buffer, target.data(), length);
  buffer[length] = '\0';
  return TRUE;
}

BOOL DosIsPrinterPort(HFILE file) {
  return FindPort(file) ? TRUE : FALSE;
}

BOOL DosHoldPortWrites(HFILE file, BOOL hold) {
  std::shared_ptr<Port> port = FindPort(file);
  if (!port) return FALSE;
  ChangeUnderGate(*port, [&] { port->held = hold != FALSE; });
  return TRUE;
}

BOOL DosCancelPortWrites(HFILE file) {
  std::shared_ptr<Port> port = FindPort(file, true);
  if (!port) return FALSE;
  ChangeUnderGate(*port, [&] {
    if (!port->cancelled.exchange(true)) port->cancelTime = Clock::now();
  });
  std::uint64_t one = 1;
  ssize_t ignored = write(port->wake, &one, sizeof one);
  (void)ignored;
  return TRUE;
}

namespace platform {

bool PrinterPortNumber(PCSZ name, USHORT* port) {
  if (!name || std::strlen(name) != 4 || strncasecmp(name, "LPT", 3) != 0) return false;
  if (name[3] < '1' || name[3] > '3') return false;
  *port = static_cast<USHORT>(name[3] - '0');
  return true;
}

BOOL OpenPrinterPort(USHORT number, HFILE* file) {
  if (number < 1 || number > 3) return FALSE;
  std::string written;
  std::string folder = PortTarget(number, &written) ? ProfileFolder() : std::string();
  const char* target = written.c_str();
  IgnoreBrokenPipes();
  auto port = std::make_shared<Port>();
  port->target = target;
  if (target[0] == '|') {
    if (!StartCommand(target + 1, folder, *port)) {
      ReleasePort(*port);
      return PortFailure(target);
    }
    port->command = target + 1;
    fcntl(port->fd, F_SETFL, fcntl(port->fd, F_GETFL) | O_NONBLOCK);
  } else {
    std::string path = target[0] == '/' ? written : folder + written;
    port->fd = OpenTarget(path.c_str());
    if (port->fd < 0) return PortFailure(target);
  }
  port->wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (port->wake < 0) {
    PortFailure(target);
    close(port->fd);
    if (port->child) {
      port->cancelled = true;
      EndCommand(*port);
    }
    ReleasePort(*port);
    return FALSE;
  }
  *file = static_cast<HFILE>(port->fd) + 1;
  std::lock_guard<std::mutex> hold(portsLock);
  ports[*file] = port;
  return TRUE;
}

bool IsPrinterPortHandle(HFILE file) {
  return FindPort(file) != nullptr;
}

BOOL WritePrinterPort(HFILE file, const void* buffer, ULONG count, ULONG* written) {
  std::shared_ptr<Port> port = FindPort(file);
  ULONG done = 0;
  if (written) *written = 0;
  if (!port) return FALSE;
  const char* bytes = static_cast<const char*>(buffer);
  // A write begun after the cancel ends the job's page: it waits for a slow port,
  // within CLOSING_WAIT of the cancel. One begun before stops at the cancel.
  bool closing = port->cancelled.load();
  Clock::time_point deadline;
  if (closing) {
    std::lock_guard<std::mutex> gate(port->gate);
    deadline = port->cancelTime + CLOSING_WAIT;
  }
  bool reportedReady = false;
  while (done < count) {
    {
      std::unique_lock<std::mutex> gate(port->gate);
      port->released.wait(gate, [&] { return !port->held || port->cancelled.load(); });
      if (!closing && port->cancelled.load()) break;
      port->writing = true;
    }
    ssize_t n = write(port->fd, bytes + done, count - done);
    int error = errno;
    {
      std::lock_guard<std::mutex> gate(port->gate);
      port->writing = false;
    }
    port->released.notify_all();
    if (n > 0) {
      done += static_cast<ULONG>(n);
      reportedReady = false;
      continue;
    }
    if (n < 0 && error == EINTR) continue;
    if (n < 0 && error != EAGAIN) {
      WriteFailure(*port, error);
      break;
    }
    // A device without poll support reports ready while it is still busy.
    if (reportedReady) usleep(2000);
    pollfd waits[2] = {{port->fd, POLLOUT, 0}, {port->wake, POLLIN, 0}};
    int timeoutMs = 1000;
    if (closing) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0) {
        PortFailure(port->target.c_str(),
                    "the port took no more bytes after the job was cancelled");
        break;
      }
      timeoutMs = static_cast<int>(std::min<std::int64_t>(left.count() + 1, 1000));
    }
    // The cancel's eventfd stays readable: the closing writes wait for the port alone.
    int ready = poll(waits, closing ? 1 : 2, timeoutMs);
    if (ready < 0 && errno != EINTR) {
      WriteFailure(*port, errno);
      break;
    }
    reportedReady = ready > 0 && (waits[0].revents & POLLOUT);
  }
  if (written) *written = done;
  return done == count ? TRUE : FALSE;
}

BOOL ClosePrinterPort(HFILE file) {
  std::shared_ptr<Port> port;
  {
    std::lock_guard<std::mutex> hold(portsLock);
    auto it = ports.find(file);
    if (it == ports.end()) return FALSE;
    port = it->second;
    ports.erase(it);
    closing[file] = port;
  }
  bool ok = close(port->fd) == 0;
  if (!ok) SetFailureReason(errno);
  if (port->child) ok = EndCommand(*port) && ok;
  {
    std::lock_guard<std::mutex> hold(portsLock);
    closing.erase(file);
  }
  ReleasePort(*port);
  return ok ? TRUE : FALSE;
}

}  // namespace platform

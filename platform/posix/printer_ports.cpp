// Printer ports on POSIX: a non-blocking descriptor of the target, or the write
// end of a pipe into /bin/sh -c COMMAND; writes wait in poll() beside an eventfd
// that cancelling signals.
#include "platform/printer_ports.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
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

struct Port {
  int fd = -1;
  int wake = -1;  // eventfd, readable once the port is cancelled
  pid_t child = 0;
  std::string command;  // for the reason when it fails
  std::atomic<bool> cancelled{false};
};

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

// The command reads the pipe as its standard input; everything else it inherits,
// except that a broken pipe ends it as it would end any shell command.
bool StartCommand(const char* command, int* writeEnd, pid_t* child) {
  int pipeEnds[2];
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[0], 0);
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
  int result = posix_spawn(child, shell, &actions, &attributes, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  close(pipeEnds[0]);
  if (result != 0) {
    close(pipeEnds[1]);
    return false;
  }
  *writeEnd = pipeEnds[1];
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
  std::string reason = port.command + ": ";
  if (ended)
    reason += "ended after the job was cancelled";
  else if (WIFEXITED(status))
    reason += "ended with status " + std::to_string(WEXITSTATUS(status));
  else
    reason += std::string("ended by signal ") + strsignal(WTERMSIG(status));
  SetFailureReasonText(reason.c_str());
  return false;
}

// The reason names the target, so that the user sees what the port stands for.
BOOL PortFailure(const char* target) {
  std::string reason = std::string(target) + ": " + std::strerror(errno);
  SetFailureReasonText(reason.c_str());
  return FALSE;
}

}  // namespace

BOOL DosQueryPortTarget(USHORT port, PSZ buffer, ULONG bufferSize) {
  if (port < 1 || port > 3 || !buffer || bufferSize == 0) return FALSE;
  char key[] = "LPT0";
  key[3] = static_cast<char>('0' + port);
  const char* fallback = port == 2 ? "/dev/lp1" : port == 3 ? "/dev/lp2" : "/dev/lp0";
  struct stat info;
  if (port == 1 && stat(fallback, &info) != 0) fallback = "|lp";
  WinQueryProfileString(0, PRINTER_PORTS_APP, key, fallback, buffer, bufferSize);
  return TRUE;
}

BOOL DosIsPrinterPort(HFILE file) {
  return FindPort(file) ? TRUE : FALSE;
}

BOOL DosCancelPortWrites(HFILE file) {
  std::shared_ptr<Port> port = FindPort(file, true);
  if (!port) return FALSE;
  port->cancelled.store(true);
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
  char target[4096];
  if (!DosQueryPortTarget(number, target, sizeof target)) return FALSE;
  IgnoreBrokenPipes();
  auto port = std::make_shared<Port>();
  if (target[0] == '|') {
    if (!StartCommand(target + 1, &port->fd, &port->child)) return PortFailure(target);
    port->command = target + 1;
    fcntl(port->fd, F_SETFL, fcntl(port->fd, F_GETFL) | O_NONBLOCK);
  } else {
    port->fd = OpenTarget(target);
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
  bool reportedReady = false;
  while (done < count) {
    ssize_t n = write(port->fd, bytes + done, count - done);
    if (n > 0) {
      done += static_cast<ULONG>(n);
      reportedReady = false;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) break;
    if (port->cancelled.load()) break;
    // A device without poll support reports ready while it is still busy.
    if (reportedReady) usleep(2000);
    pollfd waits[2] = {{port->fd, POLLOUT, 0}, {port->wake, POLLIN, 0}};
    int ready = poll(waits, 2, 1000);
    if (ready < 0 && errno != EINTR) break;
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
  close(port->wake);
  return ok ? TRUE : FALSE;
}

}  // namespace platform

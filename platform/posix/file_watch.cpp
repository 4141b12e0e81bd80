// File watches on inotify: one instance per watch, with a watch on the file and
// one on its folder for what happens to its name, and an eventfd that wakes the
// waiter; a look at the file and its name once a second where inotify cannot
// see every change.
#include "platform/file_watch.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/posix/descriptors.h"
#include "platform/testing.h"
#include "platform/threads.h"

namespace {

std::atomic<bool> forcePolling{false};

constexpr LONG POLL_INTERVAL_MS = 1000;

// File systems whose files can change on another machine, or in a process that
// inotify does not see: a watch there takes, but stays silent.
bool NotifiesEveryChange(int fd) {
  struct statfs fs;
  if (fstatfs(fd, &fs) != 0) return false;
  switch (static_cast<std::uint32_t>(fs.f_type)) {
    case 0x6969:      // NFS
    case 0x517B:      // SMB
    case 0xFF534D42:  // CIFS
    case 0xFE534D42:  // SMB2
    case 0x65735546:  // FUSE
    case 0x01021997:  // 9P
    case 0x00C36400:  // Ceph
    case 0x5346414F:  // AFS
    case 0x564C:      // NCP
    case 0x47504653:  // GPFS
    case 0x0BD00BD0:  // Lustre
      return false;
    default:
      return true;
  }
}

// What a poll compares: the file under the name, or none.
struct Seen {
  bool exists = false;
  FileIdentity identity{};
  friend bool operator==(const Seen&, const Seen&) = default;
};

Seen Look(const std::string& path) {
  Seen seen;
  FileIdentity identity;
  if (DosQueryPathIdentity(path.c_str(), &identity)) seen = {true, identity};
  return seen;
}

// Milliseconds left until deadline, for poll(); -1 waits for ever.
int MsUntil(std::chrono::steady_clock::time_point deadline, bool forever) {
  if (forever) return -1;
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                  deadline - std::chrono::steady_clock::now())
                  .count();
  return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

struct FileWatch {
  std::string path;
  std::string folder;
  std::string name;  // the last component, as the folder's events give it
  WatchKind kind = WatchKind::POLL;
  int notifyFd = -1;
  int fileWatch = -1;
  int folderWatch = -1;
  int wakeFd = -1;
  Seen last;
};

void PlatformForceFileWatchPolling(bool force) {
  forcePolling = force;
}

FileWatch* DosStartFileWatch(const char* hostPath, HFILE file) {
  auto* watch = new (std::nothrow) FileWatch;
  if (!watch) return nullptr;
  watch->path = hostPath;
  std::string::size_type slash = watch->path.rfind('/');
  watch->folder = slash == std::string::npos ? "."
                  : slash == 0               ? "/"
                                             : watch->path.substr(0, slash);
  watch->name = slash == std::string::npos ? watch->path : watch->path.substr(slash + 1);
  watch->wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  watch->last = Look(watch->path);
  int fd = Descriptor(file);
  if (!forcePolling && fd >= 0 && NotifiesEveryChange(fd)) {
    watch->notifyFd = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (watch->notifyFd >= 0) {
      // Through the handle: the file open, even when its name has gone meanwhile.
      std::string own = "/proc/self/fd/" + std::to_string(fd);
      watch->fileWatch = inotify_add_watch(watch->notifyFd, own.c_str(),
                                           IN_MODIFY | IN_ATTRIB | IN_MOVE_SELF | IN_DELETE_SELF);
      watch->folderWatch =
          inotify_add_watch(watch->notifyFd, watch->folder.c_str(),
                            IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_ONLYDIR);
    }
    // Both or neither: without the folder a new file under the name goes unseen.
    if (watch->fileWatch >= 0 && watch->folderWatch >= 0) {
      watch->kind = WatchKind::NOTIFY;
    } else if (watch->notifyFd >= 0) {
      ::close(watch->notifyFd);
      watch->notifyFd = -1;
    }
  }
  return watch;
}

void DosEndFileWatch(FileWatch* watch) {
  if (!watch) return;
  if (watch->notifyFd >= 0) ::close(watch->notifyFd);
  if (watch->wakeFd >= 0) ::close(watch->wakeFd);
  delete watch;
}

WatchKind DosQueryWatchKind(const FileWatch* watch) {
  return watch->kind;
}

void DosWakeFileWatch(FileWatch* watch) {
  std::uint64_t one = 1;
  if (watch && watch->wakeFd >= 0) (void)!::write(watch->wakeFd, &one, sizeof one);
}

namespace {

bool TakeWake(FileWatch* watch) {
  std::uint64_t count = 0;
  return ::read(watch->wakeFd, &count, sizeof count) == sizeof count;
}

// Reads every queued event; true when one concerns the file or its name (the
// folder also tells of its other entries).
bool TakeEvents(FileWatch* watch) {
  alignas(inotify_event) char buffer[4096];
  bool relevant = false;
  for (;;) {
    ssize_t got = ::read(watch->notifyFd, buffer, sizeof buffer);
    if (got <= 0) break;
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      if (event->wd == watch->fileWatch || (event->mask & IN_Q_OVERFLOW) ||
          (event->len && watch->name == event->name))
        relevant = true;
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  return relevant;
}

}  // namespace

WatchEvent DosWaitFileWatch(FileWatch* watch, LONG timeoutMs) {
  bool forever = timeoutMs == SEM_INDEFINITE_WAIT;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    pollfd fds[2] = {{watch->wakeFd, POLLIN, 0}, {watch->notifyFd, POLLIN, 0}};
    int wait = MsUntil(deadline, forever);
    bool polling = watch->kind == WatchKind::POLL;
    if (polling && (wait < 0 || wait > POLL_INTERVAL_MS)) wait = POLL_INTERVAL_MS;
    int ready = ::poll(fds, polling ? 1 : 2, wait);
    if (ready < 0 && errno != EINTR) return WatchEvent::TIMEOUT;
    if (ready > 0 && (fds[0].revents & POLLIN) && TakeWake(watch)) return WatchEvent::WOKEN;
    if (polling) {
      Seen now = Look(watch->path);
      if (!(now == watch->last)) {
        watch->last = now;
        return WatchEvent::CHANGED;
      }
    } else if (ready > 0 && (fds[1].revents & POLLIN) && TakeEvents(watch)) {
      return WatchEvent::CHANGED;
    }
    if (!forever && MsUntil(deadline, false) == 0) return WatchEvent::TIMEOUT;
  }
}

WatchEvent DosPauseFileWatch(FileWatch* watch, LONG timeoutMs) {
  pollfd fd{watch->wakeFd, POLLIN, 0};
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    int ready = ::poll(&fd, 1, MsUntil(deadline, false));
    if (ready > 0 && TakeWake(watch)) return WatchEvent::WOKEN;
    if (ready == 0 || (ready < 0 && errno != EINTR)) return WatchEvent::TIMEOUT;
  }
}

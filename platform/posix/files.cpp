// Files on POSIX descriptors: a handle is the descriptor plus one, so that 0
// stays "no file" even for descriptor 0.
#include "platform/files.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/failure_reason.h"
#include "platform/posix/descriptors.h"
#include "platform/printer_ports_internal.h"
#include "platform/testing.h"

namespace {

std::atomic<bool> fifosAsFiles{false};

// Content handles are descriptors of their file like any other, so that every
// question about the file goes to it; only their reads go to their sources. A
// handle keeps its idle sources; a thread that reads takes one (the one that
// goes on from where it is, if any) and gives it back, and threads that read at
// once make more.
struct ContentHandle {
  std::mutex lock;
  std::vector<std::unique_ptr<ContentSource>> idle;  // never empty but while all read
  ContentSource* any = nullptr;                      // the first source, for duplicates
};
std::mutex contentLock;
std::unordered_map<HFILE, std::shared_ptr<ContentHandle>> contentSources;
// Most programs' handles are all plain: their reads need not look.
std::atomic<int> contentHandles{0};

std::shared_ptr<ContentHandle> FindContent(HFILE file) {
  if (contentHandles.load(std::memory_order_acquire) == 0) return nullptr;
  std::lock_guard<std::mutex> hold(contentLock);
  auto found = contentSources.find(file);
  return found == contentSources.end() ? nullptr : found->second;
}

void AddContent(HFILE file, std::unique_ptr<ContentSource> source) {
  auto handle = std::make_shared<ContentHandle>();
  handle->any = source.get();
  handle->idle.push_back(std::move(source));
  std::lock_guard<std::mutex> hold(contentLock);
  contentSources[file] = std::move(handle);
  contentHandles.fetch_add(1, std::memory_order_release);
}

void RemoveContent(HFILE file) {
  if (contentHandles.load(std::memory_order_acquire) == 0) return;
  std::lock_guard<std::mutex> hold(contentLock);
  if (contentSources.erase(file)) contentHandles.fetch_sub(1, std::memory_order_release);
}

// A source of the handle for this read; null when none can be made.
std::unique_ptr<ContentSource> TakeSource(ContentHandle& handle, FileOffset offset) {
  std::lock_guard<std::mutex> hold(handle.lock);
  std::vector<std::unique_ptr<ContentSource>>& idle = handle.idle;
  if (idle.empty()) return handle.any->Duplicate();
  auto near =
      std::find_if(idle.begin(), idle.end(),
                   [offset](const std::unique_ptr<ContentSource>& s) { return s->Near(offset); });
  if (near == idle.end()) near = idle.end() - 1;
  std::unique_ptr<ContentSource> source = std::move(*near);
  idle.erase(near);
  return source;
}

void GiveBack(ContentHandle& handle, std::unique_ptr<ContentSource> source) {
  std::lock_guard<std::mutex> hold(handle.lock);
  handle.idle.push_back(std::move(source));
}

}  // namespace

BOOL DosOpen(PCSZ name, HFILE* file, ULONG* action, std::uint64_t size, ULONG attribute,
             ULONG openFlags, ULONG openMode) {
  ClearFailureReason();
  if (!file) return FALSE;
  *file = 0;
  if (!name || !*name) {
    SetFailureReason(ENOENT);
    return FALSE;
  }
  ULONG access = openMode & 0x0007;
  USHORT port = 0;
  if (access != OPEN_ACCESS_READONLY && platform::PrinterPortNumber(name, &port)) {
    if (!platform::OpenPrinterPort(port, file)) return FALSE;
    if (action) *action = FILE_EXISTED;
    return TRUE;
  }
  bool reading = access == OPEN_ACCESS_READONLY;
  int flags = O_CLOEXEC | O_NOCTTY;
  if (reading) {
    // A FIFO without a writer would block the open; refuse it after fstat instead.
    flags |= O_RDONLY | O_NONBLOCK;
  } else {
    flags |= access == OPEN_ACCESS_WRITEONLY ? O_WRONLY : O_RDWR;
    if (openFlags & OPEN_ACTION_CREATE_IF_NEW) flags |= O_CREAT;
    if (openFlags & OPEN_ACTION_REPLACE_IF_EXISTS) flags |= O_TRUNC;
  }
  bool existed = access != OPEN_ACCESS_READONLY ? ::access(name, F_OK) == 0 : true;
  int fd;
  do {
    fd = ::open(name, flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    SetFailureReason(errno);
    return FALSE;
  }
  struct stat info;
  if (fstat(fd, &info) != 0) {
    SetFailureReason(errno);
    ::close(fd);
    return FALSE;
  }
  bool regular = S_ISREG(info.st_mode) || (S_ISFIFO(info.st_mode) && fifosAsFiles.load());
  if (reading && !regular) {
    if (S_ISDIR(info.st_mode))
      SetFailureReason(EISDIR);
    else
      SetFailureReasonText("Not a regular file");
    ::close(fd);
    return FALSE;
  }
  if (reading) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  if (action) {
    if (!existed)
      *action = FILE_CREATED;
    else if (flags & O_TRUNC)
      *action = FILE_TRUNCATED;
    else
      *action = FILE_EXISTED;
  }
  *file = static_cast<HFILE>(fd) + 1;
  return TRUE;
}

namespace {

// Reads until count bytes, the end of the file or an error; a signal that
// interrupts a read does not end it. readSome(destination, size, done) makes one
// system call.
template <typename ReadSome>
BOOL ReadFully(HFILE file, PVOID buffer, ULONG count, ULONG* bytesRead, ReadSome readSome) {
  int fd = Descriptor(file);
  ULONG done = 0;
  if (bytesRead) *bytesRead = 0;
  if (fd < 0) return FALSE;
  while (done < count) {
    ssize_t n = readSome(fd, static_cast<char*>(buffer) + done, count - done, done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return FALSE;
    if (n == 0) break;
    done += static_cast<ULONG>(n);
  }
  if (bytesRead) *bytesRead = done;
  return TRUE;
}

}  // namespace

BOOL DosRead(HFILE file, PVOID buffer, ULONG count, ULONG* bytesRead) {
  if (FindContent(file)) {
    // A content handle has no position of its own.
    if (bytesRead) *bytesRead = 0;
    return FALSE;
  }
  return ReadFully(file, buffer, count, bytesRead,
                   [](int fd, char* to, ULONG size, ULONG) { return ::read(fd, to, size); });
}

BOOL DosReadAt(HFILE file, FileOffset offset, PVOID buffer, ULONG count, ULONG* bytesRead) {
  if (std::shared_ptr<ContentHandle> handle = FindContent(file)) {
    if (bytesRead) *bytesRead = 0;
    std::unique_ptr<ContentSource> source = TakeSource(*handle, offset);
    if (!source) return FALSE;
    ULONG got = 0;
    BOOL read = source->ReadAt(offset, buffer, count, &got);
    GiveBack(*handle, std::move(source));
    if (bytesRead) *bytesRead = read ? got : 0;
    return read;
  }
  return ReadFully(file, buffer, count, bytesRead,
                   [offset](int fd, char* to, ULONG size, ULONG done) {
                     ssize_t n = ::pread(fd, to, size, static_cast<off_t>((offset + done).value()));
                     // A stream (the FIFO a test opens as a file) is read in order.
                     if (n < 0 && errno == ESPIPE) n = ::read(fd, to, size);
                     return n;
                   });
}

BOOL DosWrite(HFILE file, const void* buffer, ULONG count, ULONG* written) {
  if (platform::IsPrinterPortHandle(file))
    return platform::WritePrinterPort(file, buffer, count, written);
  int fd = Descriptor(file);
  ULONG done = 0;
  if (written) *written = 0;
  if (fd < 0) return FALSE;
  while (done < count) {
    ssize_t n = ::write(fd, static_cast<const char*>(buffer) + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (written) *written = done;
      return FALSE;
    }
    done += static_cast<ULONG>(n);
  }
  if (written) *written = done;
  return TRUE;
}

BOOL DosChgFilePtr(HFILE file, std::int64_t distance, ULONG method, FileOffset* newPosition) {
  int fd = Descriptor(file);
  if (fd < 0) return FALSE;
  int whence = method == FILE_BEGIN ? SEEK_SET : method == FILE_CURRENT ? SEEK_CUR : SEEK_END;
  if (method > FILE_END) return FALSE;
  off_t position = ::lseek(fd, static_cast<off_t>(distance), whence);
  if (position < 0) return FALSE;
  if (newPosition) *newPosition = FileOffset(static_cast<std::uint64_t>(position));
  return TRUE;
}

BOOL DosClose(HFILE file) {
  if (platform::IsPrinterPortHandle(file)) return platform::ClosePrinterPort(file);
  int fd = Descriptor(file);
  if (fd < 0) return FALSE;
  RemoveContent(file);
  return ::close(fd) == 0 ? TRUE : FALSE;
}

BOOL DosDupHandle(HFILE file, HFILE* copy) {
  int fd = Descriptor(file);
  if (!copy) return FALSE;
  *copy = 0;
  if (fd < 0) return FALSE;
  int second = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (second < 0) {
    SetFailureReason(errno);
    return FALSE;
  }
  HFILE made = static_cast<HFILE>(second) + 1;
  if (std::shared_ptr<ContentHandle> handle = FindContent(file)) {
    std::unique_ptr<ContentSource> own;
    {
      std::lock_guard<std::mutex> hold(handle->lock);
      own = handle->any->Duplicate();
    }
    if (!own) {
      ::close(second);
      SetFailureReason(ENOMEM);
      return FALSE;
    }
    AddContent(made, std::move(own));
  }
  *copy = made;
  return TRUE;
}

BOOL DosOpenContent(HFILE file, std::unique_ptr<ContentSource> source, HFILE* content) {
  if (!content) return FALSE;
  *content = 0;
  int fd = Descriptor(file);
  if (fd < 0 || !source) return FALSE;
  int second = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (second < 0) {
    SetFailureReason(errno);
    return FALSE;
  }
  *content = static_cast<HFILE>(second) + 1;
  AddContent(*content, std::move(source));
  return TRUE;
}

void PlatformOpenFifosAsFiles(bool accept) {
  fifosAsFiles = accept;
}

namespace {

FileIdentity IdentityOf(const struct stat& info) {
  return {static_cast<std::uint64_t>(info.st_dev),
          static_cast<std::uint64_t>(info.st_ino),
          static_cast<std::uint64_t>(info.st_size),
          info.st_mtim.tv_sec,
          info.st_mtim.tv_nsec,
          info.st_ctim.tv_sec,
          info.st_ctim.tv_nsec};
}

}  // namespace

BOOL DosQueryFileIdentity(HFILE file, FileIdentity* identity) {
  struct stat info;
  int fd = Descriptor(file);
  if (fd < 0 || !identity || fstat(fd, &info) != 0) return FALSE;
  *identity = IdentityOf(info);
  return TRUE;
}

BOOL DosQueryPathIdentity(const char* hostPath, FileIdentity* identity) {
  struct stat info;
  if (!hostPath || !identity || ::stat(hostPath, &info) != 0) return FALSE;
  *identity = IdentityOf(info);
  return TRUE;
}

BOOL DosDropFileCache(HFILE file) {
  int fd = Descriptor(file);
  return fd >= 0 && posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) == 0;
}

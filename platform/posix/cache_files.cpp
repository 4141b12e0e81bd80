// The user's cache folder on POSIX calls: its place from the base directory
// variables, atomic replacement by rename, use times kept as modification times.
#include "platform/cache_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>

namespace {

std::string CacheBase() {
  const char* cache = std::getenv("XDG_CACHE_HOME");
  if (cache && cache[0] == '/') return cache;
  const char* home = std::getenv("HOME");
  if (!home || !*home) {
    const passwd* entry = getpwuid(getuid());
    home = entry ? entry->pw_dir : "";
  }
  return std::string(home) + "/.cache";
}

// Makes dir where missing; true when it then is a directory (links not followed).
bool MakeDirectory(const std::string& dir, mode_t mode) {
  if (mkdir(dir.c_str(), mode) != 0 && errno != EEXIST) return false;
  struct stat info;
  return lstat(dir.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool WriteAll(int fd, const BYTE* bytes, std::size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Temporary files begin with a dot, so that a trim never takes a write in progress
// for a kept file, and a stale one (a crash mid-write) is still counted and removed.
bool IsTemporary(const char* name) {
  return name[0] == '.';
}

}  // namespace

bool OpenCacheFolder(const char* name, std::string* folder) {
  std::string base = CacheBase();
  std::string program = base + "/Scanlet";
  std::string dir = program + "/" + name;
  if (!MakeDirectory(base, 0700) || !MakeDirectory(program, 0700) || !MakeDirectory(dir, 0700))
    return false;
  struct stat info;
  if (lstat(dir.c_str(), &info) != 0 || info.st_uid != getuid()) return false;
  // Made before by a program with a wider umask, or changed by hand: what it holds
  // tells which files the user has opened.
  if ((info.st_mode & 0777) != 0700 && chmod(dir.c_str(), 0700) != 0) return false;
  *folder = dir;
  return true;
}

bool ReadCacheFile(const std::string& folder, const std::string& name, std::uint64_t maxSize,
                   std::vector<BYTE>* bytes) {
  std::string path = folder + "/" + name;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat info;
  bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
            static_cast<std::uint64_t>(info.st_size) <= maxSize;
  if (ok) {
    bytes->resize(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    while (ok && done < bytes->size()) {
      ssize_t n = read(fd, bytes->data() + done, bytes->size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0)
        ok = false;
      else
        done += static_cast<std::size_t>(n);
    }
  }
  // Its modification time is its last use, the order in which a trim removes.
  if (ok) futimens(fd, nullptr);
  close(fd);
  if (!ok) bytes->clear();
  return ok;
}

bool WriteCacheFile(const std::string& folder, const std::string& name, const void* bytes,
                    std::size_t size) {
  std::string temporary = folder + "/." + name + ".XXXXXX";
  int fd = mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return false;
  // No fsync: a file cut short by a crash is found out by its own checks and
  // replaced, which is cheaper than making every close wait for the disk.
  bool ok = WriteAll(fd, static_cast<const BYTE*>(bytes), size);
  ok = close(fd) == 0 && ok;
  ok = ok && rename(temporary.c_str(), (folder + "/" + name).c_str()) == 0;
  if (!ok) unlink(temporary.c_str());
  return ok;
}

void RemoveCacheFile(const std::string& folder, const std::string& name) {
  unlink((folder + "/" + name).c_str());
}

void TrimCacheFolder(const std::string& folder, std::uint64_t bound) {
  struct Entry {
    std::string name;
    std::uint64_t size;
    timespec used;
  };
  std::vector<Entry> entries;
  std::uint64_t total = 0;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return;
  while (const dirent* e = readdir(dir)) {
    if (e->d_name[0] == '.' && (e->d_name[1] == '\0' || (e->d_name[1] == '.' && !e->d_name[2])))
      continue;
    struct stat info;
    if (fstatat(dirfd(dir), e->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode))
      continue;
    // A temporary file still being written is left alone for a while.
    if (IsTemporary(e->d_name) && std::time(nullptr) - info.st_mtim.tv_sec < 60) continue;
    entries.push_back({e->d_name, static_cast<std::uint64_t>(info.st_size), info.st_mtim});
    total += static_cast<std::uint64_t>(info.st_size);
  }
  closedir(dir);
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    return a.used.tv_sec != b.used.tv_sec ? a.used.tv_sec < b.used.tv_sec
                                          : a.used.tv_nsec < b.used.tv_nsec;
  });
  for (const Entry& e : entries) {
    if (total <= bound) break;
    if (unlink((folder + "/" + e.name).c_str()) == 0) total -= e.size;
  }
}

// Drives, the current directory and directory searches on the host file system,
// which the program sees as drive C:.
#include "platform/directories.h"

#include "platform/failure_reason.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace {

char ToLowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Strips an optional drive prefix and turns the separators into the host's.
// False when another drive than C: is named.
bool ToHostPath(PCSZ display, std::string* host) {
  if (!display) return false;
  if (display[0] != '\0' && display[1] == ':') {
    if (ToLowerAscii(display[0]) != 'c') return false;
    display += 2;
  }
  host->assign(display);
  std::replace(host->begin(), host->end(), '\\', '/');
  return true;
}

bool HasWildcard(const std::string& name) {
  return name.find_first_of("*?") != std::string::npos;
}

// Plain glob matching, ASCII letters compared without case.
bool GlobMatch(const char* pattern, const char* name) {
  const char* starPattern = nullptr;
  const char* starName = nullptr;
  while (*name) {
    if (*pattern == '*') {
      starPattern = ++pattern;
      starName = name;
    } else if (*pattern == '?' || (*pattern && ToLowerAscii(*pattern) == ToLowerAscii(*name))) {
      ++pattern;
      ++name;
    } else if (starPattern) {
      pattern = starPattern;
      name = ++starName;
    } else {
      return false;
    }
  }
  while (*pattern == '*') ++pattern;
  return *pattern == '\0';
}

void PackDateTime(time_t when, FDATE* date, FTIME* time) {
  *date = FDATE{0, 0, 0};
  *time = FTIME{0, 0, 0};
  struct tm local;
  if (when == 0 || !localtime_r(&when, &local)) return;
  int year = local.tm_year + 1900 - 1980;
  if (year < 0 || year > 127) return;  // the packed form cannot hold it: no date
  date->day = static_cast<USHORT>(local.tm_mday);
  date->month = static_cast<USHORT>(local.tm_mon + 1);
  date->year = static_cast<USHORT>(year);
  time->twosecs = static_cast<USHORT>(std::min(local.tm_sec, 59) / 2);
  time->minutes = static_cast<USHORT>(local.tm_min);
  time->hours = static_cast<USHORT>(local.tm_hour);
}

struct HostStat {
  mode_t mode = 0;
  std::uint64_t size = 0;
  std::uint64_t blocks = 0;
  time_t accessed = 0;
  time_t written = 0;
  time_t created = 0;  // 0 when the host keeps none
};

// Follows symbolic links, so that a link to a directory can be entered; a link
// that leads nowhere is reported as itself (a system entry).
bool StatEntry(int dirFd, const char* name, HostStat* out) {
  for (int flags : {0, AT_SYMLINK_NOFOLLOW}) {
    struct statx sx;
    if (statx(dirFd, name, flags, STATX_BASIC_STATS | STATX_BTIME, &sx) == 0) {
      out->mode = sx.stx_mode;
      out->size = sx.stx_size;
      out->blocks = sx.stx_blocks;
      out->accessed = static_cast<time_t>(sx.stx_atime.tv_sec);
      out->written = static_cast<time_t>(sx.stx_mtime.tv_sec);
      out->created = (sx.stx_mask & STATX_BTIME) ? static_cast<time_t>(sx.stx_btime.tv_sec) : 0;
      return true;
    }
    if (errno == ENOSYS) break;
  }
  for (int flags : {0, AT_SYMLINK_NOFOLLOW}) {
    struct stat st;
    if (fstatat(dirFd, name, &st, flags) == 0) {
      out->mode = st.st_mode;
      out->size = static_cast<std::uint64_t>(st.st_size);
      out->blocks = static_cast<std::uint64_t>(st.st_blocks);
      out->accessed = st.st_atime;
      out->written = st.st_mtime;
      out->created = 0;
      return true;
    }
  }
  return false;
}

bool BuildEntry(int dirFd, const std::string& name, FILEFINDBUF* entry) {
  if (name.size() > static_cast<std::size_t>(CCHMAXCOMP)) return false;
  HostStat st;
  if (!StatEntry(dirFd, name.c_str(), &st)) return false;
  std::memset(entry, 0, sizeof *entry);
  PackDateTime(st.created, &entry->fdateCreation, &entry->ftimeCreation);
  PackDateTime(st.accessed, &entry->fdateLastAccess, &entry->ftimeLastAccess);
  PackDateTime(st.written, &entry->fdateLastWrite, &entry->ftimeLastWrite);
  entry->cbFile = st.size;
  entry->cbFileAlloc = st.blocks * 512;
  USHORT attributes = FILE_NORMAL;
  if (S_ISDIR(st.mode)) {
    attributes |= FILE_DIRECTORY;
  } else if (!S_ISREG(st.mode)) {
    attributes |= FILE_SYSTEM;
  }
  if (name[0] == '.') attributes |= FILE_HIDDEN;
  if (faccessat(dirFd, name.c_str(), W_OK, AT_EACCESS) != 0) attributes |= FILE_READONLY;
  entry->attrFile = attributes;
  entry->cchName = static_cast<BYTE>(name.size());
  std::memcpy(entry->achName, name.data(), name.size());
  entry->achName[name.size()] = '\0';
  return true;
}

// Hidden, system and directory entries are found only when asked for.
bool AttributesWanted(USHORT found, USHORT wanted) {
  const USHORT special = FILE_HIDDEN | FILE_SYSTEM | FILE_DIRECTORY;
  return (found & special & ~wanted) == 0;
}

bool IsRoot(int dirFd) {
  struct stat here, root;
  return fstat(dirFd, &here) == 0 && stat("/", &root) == 0 && here.st_dev == root.st_dev &&
         here.st_ino == root.st_ino;
}

// All matching entries of one search, taken when it starts.
struct Search {
  std::vector<FILEFINDBUF> entries;
  std::size_t next = 0;
};

bool CollectEntries(PCSZ fileSpec, USHORT attributes, Search* search) {
  std::string searchPath;
  if (!ToHostPath(fileSpec, &searchPath) || searchPath.empty()) return false;
  std::size_t cut = searchPath.find_last_of('/');
  std::string directory = cut == std::string::npos ? "." : searchPath.substr(0, cut + 1);
  std::string pattern = cut == std::string::npos ? searchPath : searchPath.substr(cut + 1);
  if (pattern.empty() || directory.size() >= static_cast<std::size_t>(CCHMAXPATH)) return false;

  int dirFd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) return false;
  search->entries.clear();
  search->next = 0;
  FILEFINDBUF entry;
  if (!HasWildcard(pattern)) {
    // A plain name finds that file only, in its own case, as opening it would.
    if (BuildEntry(dirFd, pattern, &entry) && AttributesWanted(entry.attrFile, attributes))
      search->entries.push_back(entry);
    close(dirFd);
    return !search->entries.empty();
  }

  int listFd = dup(dirFd);
  DIR* listing = listFd >= 0 ? fdopendir(listFd) : nullptr;
  if (!listing) {
    if (listFd >= 0) close(listFd);
    close(dirFd);
    return false;
  }
  bool root = IsRoot(dirFd);
  while (struct dirent* found = readdir(listing)) {
    std::string name = found->d_name;
    // The root of a drive has no "." or ".." entries.
    if (root && (name == "." || name == "..")) continue;
    // A name holding a backslash would read as a directory and a name in every
    // path the program builds from it, which could open a different file.
    if (name.find('\\') != std::string::npos) continue;
    if (!MatchFileName(pattern.c_str(), name.c_str())) continue;
    if (BuildEntry(dirFd, name, &entry) && AttributesWanted(entry.attrFile, attributes))
      search->entries.push_back(entry);
  }
  closedir(listing);
  close(dirFd);
  std::sort(search->entries.begin(), search->entries.end(),
            [](const FILEFINDBUF& a, const FILEFINDBUF& b) {
              return std::strcmp(a.achName, b.achName) < 0;
            });
  return !search->entries.empty();
}

// The system handle is one per thread, so that the print thread's look-up and a
// dialog's listing on the main thread never take each other's place.
thread_local Search systemSearch;

std::mutex searchLock;
std::map<HDIR, Search>& Searches() {
  static std::map<HDIR, Search>* searches = new std::map<HDIR, Search>;
  return *searches;
}
HDIR lastHandle = HDIR_SYSTEM;  // guarded by searchLock

bool TakeNext(Search* search, FILEFINDBUF* entry) {
  if (search->next >= search->entries.size()) return false;
  *entry = search->entries[search->next++];
  return true;
}

}  // namespace

BOOL DosQCurDisk(USHORT* drive, ULONG* driveMap) {
  if (drive) *drive = HOST_DRIVE;
  if (driveMap) *driveMap = 1UL << (HOST_DRIVE - 1);
  return TRUE;
}

// Leaves the reason of an earlier failure alone: callers go back to their drive
// after a failed directory change and then report that failure.
BOOL DosSelectDisk(USHORT drive) {
  if (drive == HOST_DRIVE) return TRUE;
  SetFailureReason(ENODEV);
  return FALSE;
}

BOOL DosQCurDir(USHORT drive, PSZ buffer, ULONG* bufferLength) {
  if (!bufferLength || (drive != 0 && drive != HOST_DRIVE)) return FALSE;
  char host[CCHMAXPATH + 1];
  if (!getcwd(host, sizeof host) || host[0] != '/') return FALSE;
  std::string shown(host + 1);
  if (shown.find('\\') != std::string::npos) return FALSE;
  std::replace(shown.begin(), shown.end(), '/', '\\');
  ULONG needed = static_cast<ULONG>(shown.size() + 1);
  if (!buffer || *bufferLength < needed) {
    *bufferLength = needed;
    return FALSE;
  }
  std::memcpy(buffer, shown.c_str(), needed);
  *bufferLength = needed;
  return TRUE;
}

BOOL DosChDir(PCSZ path) {
  ClearFailureReason();
  std::string host;
  if (!path || path[0] == '\0' || !ToHostPath(path, &host)) {
    SetFailureReason(ENOENT);
    return FALSE;
  }
  if (host.empty()) host = ".";  // "C:" alone names the current directory
  if (host.size() >= static_cast<std::size_t>(CCHMAXPATH)) {
    SetFailureReason(ENAMETOOLONG);
    return FALSE;
  }
  if (chdir(host.c_str()) != 0) {
    SetFailureReason(errno);
    return FALSE;
  }
  return TRUE;
}

BOOL HostPathFromDisplay(PCSZ display, PSZ hostPath, ULONG hostPathSize) {
  std::string host;
  if (!hostPath || !ToHostPath(display, &host)) return FALSE;
  if (host.empty()) host = ".";
  if (host.size() + 1 > hostPathSize) return FALSE;
  std::memcpy(hostPath, host.c_str(), host.size() + 1);
  return TRUE;
}

BOOL FullHostPath(PCSZ hostPath, PSZ fullPath, ULONG fullPathSize) {
  struct stat info;
  if (!hostPath || !*hostPath || !fullPath || lstat(hostPath, &info) != 0) return FALSE;
  std::string full;
  if (hostPath[0] != '/') {
    char here[CCHMAXPATH + 1];
    if (!getcwd(here, sizeof here)) return FALSE;
    full = here;
    if (full.back() != '/') full += '/';
  }
  full += hostPath;
  if (full.size() + 1 > fullPathSize) return FALSE;
  std::memcpy(fullPath, full.c_str(), full.size() + 1);
  return TRUE;
}

BOOL MatchFileName(PCSZ pattern, PCSZ name) {
  if (!pattern || !name) return FALSE;
  if (GlobMatch(pattern, name)) return TRUE;
  // A trailing ".*" also matches a name without any extension, so "*.*" matches
  // every name and "READ*.*" matches README.
  std::size_t length = std::strlen(pattern);
  if (length >= 2 && pattern[length - 2] == '.' && pattern[length - 1] == '*' &&
      std::strchr(name, '.') == nullptr) {
    std::string stem(pattern, length - 2);
    return GlobMatch(stem.c_str(), name) ? TRUE : FALSE;
  }
  return FALSE;
}

BOOL DosFindFirst(PCSZ fileSpec, HDIR* dir, USHORT attributes, FILEFINDBUF* entry) {
  if (!dir || !entry) return FALSE;
  Search found;
  bool any = CollectEntries(fileSpec, attributes, &found);
  if (*dir == HDIR_SYSTEM) {
    systemSearch = std::move(found);
    return any && TakeNext(&systemSearch, entry) ? TRUE : FALSE;
  }
  std::lock_guard<std::mutex> held(searchLock);
  std::map<HDIR, Search>& searches = Searches();
  if (*dir == HDIR_CREATE) {
    if (!any) return FALSE;
    do {
      lastHandle = lastHandle + 1;
    } while (lastHandle == HDIR_SYSTEM || lastHandle == HDIR_CREATE || lastHandle == 0 ||
             searches.count(lastHandle));
    *dir = lastHandle;
  } else if (!searches.count(*dir)) {
    return FALSE;
  }
  if (!any) {
    searches.erase(*dir);
    return FALSE;
  }
  Search& search = searches[*dir] = std::move(found);
  return TakeNext(&search, entry) ? TRUE : FALSE;
}

BOOL DosFindNext(HDIR dir, FILEFINDBUF* entry) {
  if (!entry) return FALSE;
  if (dir == HDIR_SYSTEM) return TakeNext(&systemSearch, entry) ? TRUE : FALSE;
  std::lock_guard<std::mutex> held(searchLock);
  auto it = Searches().find(dir);
  return it != Searches().end() && TakeNext(&it->second, entry) ? TRUE : FALSE;
}

BOOL DosFindClose(HDIR dir) {
  if (dir == HDIR_SYSTEM) {
    systemSearch = Search();
    return TRUE;
  }
  std::lock_guard<std::mutex> held(searchLock);
  return Searches().erase(dir) ? TRUE : FALSE;
}

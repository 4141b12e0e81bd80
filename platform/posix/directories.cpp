// Drives, the current directory and directory searches on the host file system,
// which the program sees as drive C:.
#include "platform/directories.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/benchmark.h"
#include "platform/clock.h"
#include "platform/failure_reason.h"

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
  std::replace(host->begin(), host->end(), HOST_BACKSLASH, '\\');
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
// An empty name is dirFd's own file.
bool StatEntry(int dirFd, const char* name, HostStat* out) {
  int self = name[0] ? 0 : AT_EMPTY_PATH;
  for (int flags : {self, self | AT_SYMLINK_NOFOLLOW}) {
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
  for (int flags : {self, self | AT_SYMLINK_NOFOLLOW}) {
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

// The entry of name from what the host reports of it; readOnly: the user cannot
// write it.
void FillEntry(const HostStat& st, const std::string& name, bool readOnly, FILEFINDBUF* entry) {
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
  if (readOnly) attributes |= FILE_READONLY;
  entry->attrFile = attributes;
  entry->cchName = static_cast<BYTE>(name.size());
  std::memcpy(entry->achName, name.data(), name.size());
  entry->achName[name.size()] = '\0';
}

bool BuildEntry(int dirFd, const std::string& name, FILEFINDBUF* entry) {
  if (name.size() > static_cast<std::size_t>(CCHMAXCOMP)) return false;
  HostStat st;
  if (!StatEntry(dirFd, name.c_str(), &st)) return false;
  FillEntry(st, name, faccessat(dirFd, name.c_str(), W_OK, AT_EACCESS) != 0, entry);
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

// Up to eight bytes of text as one number that orders as the bytes do, a short
// text before any it begins.
std::uint64_t OrderedBytes(const char* text, std::size_t length) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < 8; ++i)
    value = value << 8 | (i < length ? static_cast<unsigned char>(text[i]) : 0u);
  return value;
}

// One name of a listing, kept in the listing's text: the name and a zero, and
// while the listing is sorted its key (the name with ASCII letters folded) and a
// zero. The key's first sixteen bytes stand here as well, which is all of most
// names: sorting a large directory compares these small records and hardly
// looks at the text.
struct FoundName {
  std::uint64_t keyHead[2];  // OrderedBytes of the key's bytes 0-7 and 8-15
  std::uint32_t at;          // where the name begins in the text
  std::uint16_t length;      // of the name, and of its key
  unsigned char type;        // the directory's DT_* for it; DT_UNKNOWN when not told
};

// Every name of one directory, in list order, as one read of it gave them.
struct Listing {
  dev_t device = 0;
  ino_t inode = 0;
  struct timespec modified = {}, changed = {};
  std::string text;  // the names, in their order once sorted
  std::vector<FoundName> names;

  const char* Name(const FoundName& found) const { return text.data() + found.at; }
  const char* Key(const FoundName& found) const { return Name(found) + found.length + 1; }
  void Add(const char* name, unsigned char type) {
    std::size_t length = std::strlen(name);
    FoundName found{
        {0, 0}, static_cast<std::uint32_t>(text.size()), static_cast<std::uint16_t>(length), type};
    text.append(name, length + 1);
    for (std::size_t i = 0; i < length; ++i) text.push_back(ToLowerAscii(name[i]));
    text.push_back('\0');
    const char* key = Key(found);
    found.keyHead[0] = OrderedBytes(key, length);
    found.keyHead[1] = length > 8 ? OrderedBytes(key + 8, length - 8) : 0;
    names.push_back(found);
  }
  // The order a reader expects: ASCII letters compared without case, case only
  // breaking ties. The list boxes sort the same way, so a listing arrives in order.
  // No name holds a zero byte, so heads that differ order as their keys do.
  bool Before(const FoundName& a, const FoundName& b) const {
    if (a.keyHead[0] != b.keyHead[0]) return a.keyHead[0] < b.keyHead[0];
    if (a.keyHead[1] != b.keyHead[1]) return a.keyHead[1] < b.keyHead[1];
    std::size_t shorter = std::min(a.length, b.length);
    int c = shorter > 16 ? std::memcmp(Key(a) + 16, Key(b) + 16, shorter - 16) : 0;
    if (c == 0 && a.length != b.length) return a.length < b.length;
    if (c == 0) c = std::memcmp(Name(a), Name(b), shorter);
    return c < 0;
  }
  // Sorts the names and keeps them in that order without their keys: every use
  // after goes through them in order.
  void Sort() {
    std::sort(names.begin(), names.end(),
              [this](const FoundName& a, const FoundName& b) { return Before(a, b); });
    std::string sorted;
    sorted.reserve(text.size() / 2);
    for (FoundName& found : names) {
      const char* name = Name(found);
      found.at = static_cast<std::uint32_t>(sorted.size());
      sorted.append(name, found.length + std::size_t{1});
    }
    text = std::move(sorted);
  }
};

// The names of one search: a plain name, or the matches in a listing. Each entry
// is described when it is taken, so that a long listing is paid for as it is
// used, and a name that has gone by then is passed over. Owns the directory's
// descriptor.
struct Search {
  std::shared_ptr<const Listing> listing;
  std::vector<std::uint32_t> matches;  // indexes into listing->names
  std::string plainName;               // used when there is no listing
  std::size_t next = 0;
  int dirFd = -1;
  USHORT attributes = 0;
  ULONG level = FIL_STANDARD;

  Search() = default;
  Search(const Search&) = delete;
  Search(Search&& other) noexcept { *this = std::move(other); }
  Search& operator=(Search&& other) noexcept {
    if (this != &other) {
      Close();
      listing = std::move(other.listing);
      matches = std::move(other.matches);
      plainName = std::move(other.plainName);
      next = other.next;
      dirFd = std::exchange(other.dirFd, -1);
      attributes = other.attributes;
      level = other.level;
    }
    return *this;
  }
  ~Search() { Close(); }
  void Close() {
    if (dirFd >= 0) close(dirFd);
    dirFd = -1;
  }
};

// What the directory's own record says of an entry, without looking at it: its
// kind, when that is told and is not a link.
bool KnownKind(unsigned char type, USHORT* attributes) {
  switch (type) {
    case DT_DIR:
      *attributes = FILE_DIRECTORY;
      return true;
    case DT_REG:
      *attributes = FILE_NORMAL;
      return true;
    case DT_LNK:
    case DT_UNKNOWN:
      return false;
    default:
      *attributes = FILE_SYSTEM;
      return true;
  }
}

bool SameTime(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// The last directory this thread read. A dialog searches one directory twice in
// a row (its sub-directories, then its files); the second search reuses the
// names while the directory is unchanged, so both lists show the same state.
thread_local std::shared_ptr<const Listing> lastListing;

// A file system may keep times in steps of up to 2 s, so a directory changed
// within that long before a read could change again without its times moving:
// such a read is not kept for reuse.
constexpr std::int64_t SETTLED_NS = 2'000'000'000;

bool Settled(const struct timespec& when, const struct timespec& now) {
  std::int64_t age = (static_cast<std::int64_t>(now.tv_sec) - when.tv_sec) * 1'000'000'000 +
                     (now.tv_nsec - when.tv_nsec);
  return age > SETTLED_NS;
}

std::shared_ptr<const Listing> ReadListing(int dirFd) {
  struct stat here;
  if (fstat(dirFd, &here) != 0) {
    SetFailureReason(errno);
    return nullptr;
  }
  const Listing* last = lastListing.get();
  if (last && last->device == here.st_dev && last->inode == here.st_ino &&
      SameTime(last->modified, here.st_mtim) && SameTime(last->changed, here.st_ctim))
    return lastListing;

  int listFd = dup(dirFd);
  DIR* dir = listFd >= 0 ? fdopendir(listFd) : nullptr;
  if (!dir) {
    SetFailureReason(errno);
    if (listFd >= 0) close(listFd);
    return nullptr;
  }
  struct timespec now = DosQueryWallTime();
  bool keep = Settled(here.st_mtim, now) && Settled(here.st_ctim, now);
  auto listing = std::make_shared<Listing>();
  listing->device = here.st_dev;
  listing->inode = here.st_ino;
  listing->modified = here.st_mtim;
  listing->changed = here.st_ctim;
  bool root = IsRoot(dirFd);
  errno = 0;
  int readError = 0;
  while (struct dirent* found = readdir(dir)) {
    const char* name = found->d_name;
    // The root of a drive has no "." or ".." entries.
    if (root && (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)) continue;
    // The program's form has no way to write this byte of a name.
    if (std::strchr(name, HOST_BACKSLASH) != nullptr) continue;
    // Names beyond what the listing's text can place.
    if (listing->text.size() > UINT32_MAX / 2) {
      readError = EOVERFLOW;
      break;
    }
    listing->Add(name, found->d_type);
  }
  if (readError == 0) readError = errno;
  closedir(dir);
  if (readError != 0) {
    // A listing cut short is no listing: it would show a directory with names missing.
    SetFailureReason(readError);
    return nullptr;
  }
  listing->Sort();
  lastListing = keep ? listing : nullptr;
  return listing;
}

bool StartSearch(PCSZ fileSpec, USHORT attributes, ULONG level, Search* search) {
  std::string searchPath;
  if (!ToHostPath(fileSpec, &searchPath) || searchPath.empty()) return false;
  std::size_t cut = searchPath.find_last_of('/');
  std::string directory = cut == std::string::npos ? "." : searchPath.substr(0, cut + 1);
  std::string pattern = cut == std::string::npos ? searchPath : searchPath.substr(cut + 1);
  if (pattern.empty() || directory.size() >= static_cast<std::size_t>(CCHMAXPATH)) return false;

  int dirFd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) {
    SetFailureReason(errno);
    return false;
  }
  *search = Search();
  search->dirFd = dirFd;
  search->attributes = attributes;
  search->level = level;
  if (!HasWildcard(pattern)) {
    // A plain name finds that file only, in its own case, as opening it would.
    search->plainName = pattern;
    return true;
  }
  search->listing = ReadListing(dirFd);
  if (!search->listing) return false;
  const Listing& listing = *search->listing;
  for (std::size_t i = 0; i < listing.names.size(); ++i) {
    const FoundName& found = listing.names[i];
    const char* name = listing.Name(found);
    if (!MatchFileName(pattern.c_str(), name)) continue;
    USHORT kind = FILE_NORMAL;
    if (KnownKind(found.type, &kind)) {
      if (name[0] == '.') kind |= FILE_HIDDEN;
      if (!AttributesWanted(kind, attributes)) continue;
    }
    search->matches.push_back(static_cast<std::uint32_t>(i));
  }
  return true;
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
  if (!search->listing) {
    if (search->next > 0 || search->plainName.empty()) return false;
    search->next = 1;
    return BuildEntry(search->dirFd, search->plainName, entry) &&
           AttributesWanted(entry->attrFile, search->attributes);
  }
  while (search->next < search->matches.size()) {
    const FoundName& found = search->listing->names[search->matches[search->next++]];
    const char* name = search->listing->Name(found);
    USHORT kind = FILE_NORMAL;
    if (search->level == FIL_NAMES && KnownKind(found.type, &kind)) {
      entry->fdateCreation = entry->fdateLastAccess = entry->fdateLastWrite = FDATE{0, 0, 0};
      entry->ftimeCreation = entry->ftimeLastAccess = entry->ftimeLastWrite = FTIME{0, 0, 0};
      entry->cbFile = entry->cbFileAlloc = 0;
      if (name[0] == '.') kind |= FILE_HIDDEN;
      entry->attrFile = kind;
      entry->cchName = static_cast<BYTE>(found.length);
      std::memcpy(entry->achName, name, found.length + std::size_t{1});
    } else if (!BuildEntry(search->dirFd, std::string(name, found.length), entry)) {
      continue;  // gone since the directory was read
    }
    if (AttributesWanted(entry->attrFile, search->attributes)) return true;
  }
  return false;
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
  if (!getcwd(host, sizeof host)) {
    SetFailureReason(errno);
    return FALSE;
  }
  if (host[0] != '/') return FALSE;
  std::string shown(host + 1);
  if (shown.find(HOST_BACKSLASH) != std::string::npos) return FALSE;
  std::replace(shown.begin(), shown.end(), '\\', HOST_BACKSLASH);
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

void FormatShownPath(PCSZ path, PSZ out, ULONG outSize) {
  if (!out || outSize == 0) return;
  if (!path) path = "";
  if (HostPathFromDisplay(path, out, outSize) && path[0]) return;
  std::size_t length = strnlen(path, outSize - 1);
  std::memcpy(out, path, length);
  out[length] = '\0';
}

void NameToDisplay(PSZ name) {
  if (!name) return;
  for (char* p = name; *p; ++p)
    if (*p == '\\') *p = HOST_BACKSLASH;
}

BOOL ReadAsHostPath(PSZ text) {
  struct stat info;
  if (!text || !std::strchr(text, '\\') || lstat(text, &info) != 0) return FALSE;
  NameToDisplay(text);
  return TRUE;
}

BOOL QueryHomeFolder(PSZ folder, ULONG folderSize) {
  const char* home = getenv("HOME");
  struct passwd entry, *found = nullptr;
  char buffer[4096];
  if ((!home || home[0] != '/') &&
      getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found)
    home = found->pw_dir;
  if (!home || home[0] != '/' || !folder || std::strlen(home) + 1 > folderSize) return FALSE;
  std::strcpy(folder, home);
  return TRUE;
}

BOOL ExpandHomeFolder(PSZ text, ULONG textSize) {
  if (!text || text[0] != '~' || (text[1] != '\0' && text[1] != '/')) return FALSE;
  char home[CCHMAXPATH];
  if (!QueryHomeFolder(home, sizeof home)) return FALSE;
  // "~" alone names the folder itself, as "sub/" does.
  std::string expanded = std::string(home) + (text[1] ? text + 1 : "/");
  if (expanded.size() + 1 > textSize) return FALSE;
  std::memcpy(text, expanded.c_str(), expanded.size() + 1);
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
  if (std::strcmp(pattern, "*") == 0 || std::strcmp(pattern, "*.*") == 0) return TRUE;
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

BOOL DosQueryFileInfo(HFILE file, PCSZ name, FILEFINDBUF* entry) {
  int fd = file == 0 ? -1 : static_cast<int>(file - 1);
  if (fd < 0 || !entry || !name) return FALSE;
  // The host's separator alone: a backslash is part of a host name.
  PCSZ last = std::strrchr(name, '/');
  std::string shown = last ? last + 1 : name;
  HostStat st;
  if (shown.size() > static_cast<std::size_t>(CCHMAXCOMP) || !StatEntry(fd, "", &st)) return FALSE;
  // Whether the user may write the file itself, not whatever now has its name.
  std::string self = "/proc/self/fd/" + std::to_string(fd);
  bool readOnly = faccessat(AT_FDCWD, self.c_str(), W_OK, AT_EACCESS) != 0;
  FillEntry(st, shown, readOnly, entry);
  return TRUE;
}

BOOL DosFindFirst(PCSZ fileSpec, HDIR* dir, USHORT attributes, FILEFINDBUF* entry,
                  ULONG infoLevel) {
  if (!dir || !entry) return FALSE;
  Search found;
  bool any = StartSearch(fileSpec, attributes, infoLevel, &found) && TakeNext(&found, entry);
  if (!any) found = Search();
  if (*dir == HDIR_SYSTEM) {
    systemSearch = std::move(found);
    return any ? TRUE : FALSE;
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
  searches[*dir] = std::move(found);
  return TRUE;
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

void PlatformForgetDirectoryListing() {
  lastListing.reset();
}

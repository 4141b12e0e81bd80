// The user profile on an INI file that stays as the user wrote it: values are read
// from its lines as they stand, a write changes only the lines it concerns and
// replaces the file whole, and nothing but a write ever touches the file.
#include "platform/profile.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "platform/failure_reason.h"
#include "platform/posix/profile_text.h"

namespace {

using platform::ProfileText;

// One lock for the whole layer: the print thread reads the port targets while the
// main thread may be writing the option records.
std::mutex profileLock;
std::optional<std::string> chosenPath;  // set by PrfUseProfileFile
std::string currentPath;                // empty until resolved
std::string refusedPath;                // the last profile said to be unusable, so it is said once

// The file as last read, and how it stood then: a query reads it again only when
// another writer (or an editor) has changed it since, so that a large profile is
// read once, not once for every value.
struct LoadedFile {
  bool valid = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
  timespec changed{};
  ProfileText text{std::string()};
};
LoadedFile loaded;

std::string DefaultProfilePath() {
  // A relative XDG_CONFIG_HOME is invalid and is ignored, as the base directory
  // rules ask.
  const char* config = getenv("XDG_CONFIG_HOME");
  if (config && config[0] == '/') return std::string(config) + "/Scanlet/profile.ini";
  const char* home = getenv("HOME");
  if (!home || !*home) {
    const passwd* entry = getpwuid(getuid());
    home = entry ? entry->pw_dir : "";
  }
  return std::string(home) + "/.config/Scanlet/profile.ini";
}

// Called with profileLock held, as is everything below.
const std::string& ResolvePath() {
  if (currentPath.empty()) currentPath = chosenPath ? *chosenPath : DefaultProfilePath();
  return currentPath;
}

std::string FolderOf(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Where a profile path leads, links followed: the file to read and replace.
// A link that leads nowhere yet leads to the name it gives, so that the first
// write creates the target and the link stays. Empty when the links loop.
std::string FollowLinks(std::string path) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat info;
    if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    char target[PATH_MAX];
    ssize_t length = readlink(path.c_str(), target, sizeof target - 1);
    if (length < 0) return path;
    std::string next(target, static_cast<std::size_t>(length));
    if (next[0] != '/') next = path.substr(0, path.find_last_of('/') + 1) + next;
    path = next;
  }
  return {};
}

// The file behind the profile, when it is one the layer may open: a regular
// file, or nothing yet. Anything else (a device, a FIFO, a socket, a directory)
// is never opened, so that a read cannot hang and a write cannot replace it; the
// program then runs on the desktop's defaults and says once why. *why receives
// the reason in the words of a failure reason.
std::optional<std::string> UsableFile(std::string* why = nullptr) {
  const std::string& path = ResolvePath();
  std::string file = FollowLinks(path);
  std::string reason;
  struct stat info;
  if (file.empty()) {
    reason = std::strerror(ELOOP);
  } else if (stat(file.c_str(), &info) == 0) {
    if (S_ISREG(info.st_mode)) return file;
    reason = S_ISDIR(info.st_mode)                            ? std::strerror(EISDIR)
             : S_ISFIFO(info.st_mode)                         ? "Is a FIFO"
             : S_ISSOCK(info.st_mode)                         ? "Is a socket"
             : S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode) ? "Is a device"
                                                              : "Not a regular file";
  } else if (errno == ENOENT) {
    return file;
  } else {
    reason = std::strerror(errno);
  }
  if (refusedPath != path) {
    refusedPath = path;
    std::fprintf(stderr, "scanlet: profile %s not used (%s); running on the defaults\n",
                 path.c_str(), reason.c_str());
  }
  if (why) *why = reason;
  return std::nullopt;
}

bool SameFile(const LoadedFile& file, const struct stat& info) {
  auto same = [](const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
  };
  return file.valid && file.device == info.st_dev && file.inode == info.st_ino &&
         file.size == info.st_size && same(file.modified, info.st_mtim) &&
         same(file.changed, info.st_ctim);
}

void Remember(const struct stat& info, ProfileText text) {
  loaded.valid = true;
  loaded.device = info.st_dev;
  loaded.inode = info.st_ino;
  loaded.size = info.st_size;
  loaded.modified = info.st_mtim;
  loaded.changed = info.st_ctim;
  loaded.text = std::move(text);
}

// The whole file, as it stands now. *exists is false (and the text empty) when
// there is no file; false with errno set when it cannot be read.
bool ReadWhole(const std::string& file, std::string* text, bool* exists, struct stat* info) {
  text->clear();
  *exists = false;
  // Not blocking: the name may have become a FIFO since it was looked at.
  int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return errno == ENOENT;
  bool read = fstat(fd, info) == 0;
  if (read && !S_ISREG(info->st_mode)) {
    errno = EINVAL;
    read = false;
  }
  if (read) {
    // Read into room for the size the file has; a file that grew meanwhile is
    // read on to its end.
    text->resize(static_cast<std::size_t>(info->st_size));
    std::size_t have = 0;
    for (;;) {
      char more[4096];
      bool full = have == text->size();
      ssize_t got = full ? ::read(fd, more, sizeof more)
                         : ::read(fd, text->data() + have, text->size() - have);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        read = false;
        break;
      }
      if (got == 0) break;
      if (full) text->append(more, static_cast<std::size_t>(got));
      have += static_cast<std::size_t>(got);
    }
    text->resize(have);
  }
  int saved = errno;
  close(fd);
  errno = saved;
  *exists = read;
  return read;
}

// The text of the profile for a query; null when there is no usable profile.
const ProfileText* CurrentText() {
  static const ProfileText none;
  std::optional<std::string> file = UsableFile();
  if (!file) return nullptr;
  struct stat info;
  if (stat(file->c_str(), &info) != 0) return &none;
  if (SameFile(loaded, info)) return &loaded.text;
  std::string text;
  bool exists = false;
  if (!ReadWhole(*file, &text, &exists, &info) || !exists) return &none;
  Remember(info, ProfileText(std::move(text)));
  return &loaded.text;
}

// The settings of a fresh desktop, which a profile that does not set them
// inherits, as does a program that has no usable profile at all.
std::optional<std::string> InstalledDefault(std::string_view app, std::string_view key) {
  if (app == "PM_ControlPanel" && key == "LogoDisplayTime") return "2000";
  return std::nullopt;
}

bool ValidName(PCSZ name) {
  return name && *name;
}

// The value of app/key as written in the file (or installed), not yet decoded.
std::optional<std::string> ReadValue(PCSZ app, PCSZ key) {
  if (!ValidName(app) || !ValidName(key)) return std::nullopt;
  if (const ProfileText* text = CurrentText()) {
    std::optional<std::string_view> value = text->Find(app, key);
    if (value) return std::string(*value);
  }
  return InstalledDefault(app, key);
}

// The bytes of a value: a binary value's bytes, text as its bytes and a zero.
std::string BytesOf(const std::string& written) {
  std::string bytes;
  if (platform::DecodeBinaryValue(written, &bytes)) return bytes;
  return written + '\0';
}

// The text of a value: its bytes up to the first zero.
std::string StringOf(const std::string& written) {
  std::string bytes = BytesOf(written);
  return bytes.substr(0, bytes.find('\0'));
}

bool MakeFolders(const std::string& folder) {
  struct stat info;
  if (stat(folder.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return true;
    errno = ENOTDIR;
    return false;
  }
  if (errno != ENOENT || folder == "/" || folder == ".") return false;
  if (!MakeFolders(FolderOf(folder))) return false;
  return mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

bool WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t wrote = write(fd, text.data() + done, text.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote < 0) return false;
    done += static_cast<std::size_t>(wrote);
  }
  return true;
}

// Puts text in place of file at once: the file is never seen half written, and
// a link to it stays a link. The mode of the file it replaces is kept.
bool ReplaceFile(const std::string& file, const std::string& text, const struct stat* old) {
  std::string folder = FolderOf(file);
  std::string temporary = folder + "/." + file.substr(file.find_last_of('/') + 1) + ".XXXXXX";
  int fd = mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return false;
  bool written =
      (!old || fchmod(fd, old->st_mode & 07777) == 0) && WriteAll(fd, text) && fsync(fd) == 0;
  int saved = errno;
  if (close(fd) != 0 && written) {
    saved = errno;
    written = false;
  }
  if (written && rename(temporary.c_str(), file.c_str()) != 0) {
    saved = errno;
    written = false;
  }
  if (!written) {
    unlink(temporary.c_str());
    errno = saved;
    return false;
  }
  return true;
}

// Reads the file afresh, applies edit and writes the result back, while other
// instances of the program wait to do the same (a lock on the profile's folder,
// which stays the same file when the profile is replaced). An edit that changes
// nothing leaves the file alone. FALSE, with the failure reason set, when the
// file cannot be read or written.
BOOL UpdateFile(const std::function<void(ProfileText&)>& edit) {
  std::string why;
  std::optional<std::string> file = UsableFile(&why);
  if (!file) {
    SetFailureReasonText(why.c_str());
    return FALSE;
  }
  std::string folder = FolderOf(*file);
  auto fail = [&](int error) {
    SetFailureReason(error);
    return FALSE;
  };
  if (!MakeFolders(folder)) return fail(errno);
  int lock = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (lock < 0) return fail(errno);
  // Where the file system has no locks, the write goes ahead unguarded.
  while (flock(lock, LOCK_EX) != 0 && errno == EINTR) {
  }
  std::string before;
  bool exists = false;
  struct stat info;
  BOOL result = TRUE;
  if (!ReadWhole(*file, &before, &exists, &info)) {
    result = fail(errno);
  } else {
    ProfileText text(before);
    edit(text);
    if (text.Text() != before) {
      if (!ReplaceFile(*file, text.Text(), exists ? &info : nullptr)) {
        result = fail(errno);
      } else {
        int folderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folderFd >= 0) {
          fsync(folderFd);  // the rename itself survives a crash
          close(folderFd);
        }
        if (stat(file->c_str(), &info) == 0) Remember(info, std::move(text));
      }
    } else if (exists) {
      Remember(info, std::move(text));
    }
  }
  close(lock);
  return result;
}

BOOL WriteEntry(PCSZ app, PCSZ key, const std::string* value) {
  if (!ValidName(app) || (key && !*key)) return FALSE;
  return UpdateFile([&](ProfileText& text) {
    if (!key)
      text.RemoveGroup(app);
    else if (!value)
      text.Remove(app, key);
    else
      text.Set(app, key, *value);
  });
}

// A decimal number and nothing else, blanks around it allowed.
std::optional<LONG> NumberOf(const std::string& text) {
  const char* start = text.c_str();
  while (*start == ' ' || *start == '\t') ++start;
  char* end = nullptr;
  errno = 0;
  long number = std::strtol(start, &end, 10);
  if (end == start || errno == ERANGE || number < INT32_MIN || number > INT32_MAX)
    return std::nullopt;
  while (*end == ' ' || *end == '\t') ++end;
  if (*end) return std::nullopt;
  return static_cast<LONG>(number);
}

}  // namespace

BOOL WinQueryProfileData(HAB hab, PCSZ app, PCSZ key, PVOID buffer, ULONG* size) {
  if (!size) return FALSE;
  std::lock_guard<std::mutex> hold(profileLock);
  std::optional<std::string> value = ReadValue(app, key);
  if (!value) {
    *size = 0;
    return FALSE;
  }
  std::string bytes = BytesOf(*value);
  ULONG stored = static_cast<ULONG>(bytes.size());
  if (buffer && *size > 0) std::memcpy(buffer, bytes.data(), std::min(stored, *size));
  *size = stored;
  return TRUE;
}

BOOL WinWriteProfileData(HAB hab, PCSZ app, PCSZ key, const void* data, ULONG size) {
  std::lock_guard<std::mutex> hold(profileLock);
  if (!data) return WriteEntry(app, key, nullptr);
  std::string value = platform::EncodeBinaryValue(
      std::string_view(static_cast<const char*>(data), static_cast<std::size_t>(size)));
  return WriteEntry(app, key, &value);
}

LONG WinQueryProfileInt(HAB hab, PCSZ app, PCSZ key, LONG defaultValue) {
  std::lock_guard<std::mutex> hold(profileLock);
  std::optional<std::string> value = ReadValue(app, key);
  if (!value) return defaultValue;
  return NumberOf(StringOf(*value)).value_or(defaultValue);
}

ULONG WinQueryProfileString(HAB hab, PCSZ app, PCSZ key, PCSZ defaultText, PSZ buffer,
                            ULONG bufferSize) {
  if (!buffer || bufferSize == 0) return 0;
  std::string text;
  {
    std::lock_guard<std::mutex> hold(profileLock);
    std::optional<std::string> value = ReadValue(app, key);
    if (value)
      text = StringOf(*value);
    else if (defaultText)
      text = defaultText;
  }
  ULONG length = std::min(static_cast<ULONG>(text.size()), bufferSize - 1);
  std::memcpy(buffer, text.data(), length);
  buffer[length] = '\0';
  return length + 1;
}

BOOL WinWriteProfileString(HAB hab, PCSZ app, PCSZ key, PCSZ text) {
  std::lock_guard<std::mutex> hold(profileLock);
  if (!text) return WriteEntry(app, key, nullptr);
  std::string value = platform::EncodeTextValue(text);
  return WriteEntry(app, key, &value);
}

void PrfUseProfileFile(const char* path) {
  std::lock_guard<std::mutex> hold(profileLock);
  chosenPath.reset();
  // Fixed now: a later change of the working directory must not move the profile.
  if (path && path[0] != '/') {
    char here[PATH_MAX];
    if (getcwd(here, sizeof here)) chosenPath = std::string(here) + "/" + path;
  } else if (path) {
    chosenPath = path;
  }
  currentPath.clear();
  refusedPath.clear();
  loaded = LoadedFile{};
}

const char* PrfQueryProfileFile() {
  std::lock_guard<std::mutex> hold(profileLock);
  return ResolvePath().c_str();
}

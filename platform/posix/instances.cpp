// Instance indexes as locks on small files in the user's runtime directory: the
// system releases a lock when its process ends, however it ends.
#include "platform/instances.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

constexpr ULONG MAX_INSTANCES = 64;

std::string LockDirectory() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  struct stat info;
  if (runtime && runtime[0] == '/' && stat(runtime, &info) == 0 && S_ISDIR(info.st_mode))
    return std::string(runtime) + "/scanlet";
  return "/tmp/scanlet-" + std::to_string(getuid());
}

// The directory must be the user's own: another user's could hand out indexes.
bool OwnDirectory(const std::string& dir) {
  mkdir(dir.c_str(), 0700);
  struct stat info;
  return lstat(dir.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == getuid();
}

ULONG TakeIndex() {
  std::string dir = LockDirectory();
  if (!OwnDirectory(dir)) return 0;
  for (ULONG i = 0; i < MAX_INSTANCES; ++i) {
    std::string name = dir + "/instance-" + std::to_string(i) + ".lock";
    int fd = open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) continue;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return i;  // kept open: the lock lives on
    close(fd);
  }
  return 0;
}

}  // namespace

ULONG QueryInstanceIndex() {
  static const ULONG index = TakeIndex();
  return index;
}

// Instance indexes as locks on small files in the user's runtime directory, one
// set for each display: the system releases a lock when its process ends,
// however it ends.
#include "platform/instances.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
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

// The display the windows go to, as a part of a file name: the X display when
// there is one (the program runs on X11 where both are there), its screen left
// out ("host:0.1" is on the display "host:0"), else the Wayland display.
std::string DisplayKey() {
  std::string display;
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (x && *x) {
    display = x;
    std::size_t colon = display.rfind(':');
    std::size_t dot = display.find('.', colon == std::string::npos ? 0 : colon);
    if (colon != std::string::npos && dot != std::string::npos) display.resize(dot);
  } else if (wayland && *wayland) {
    display = std::string("wayland-") + wayland;
  }
  std::string key;
  for (unsigned char c : display) {
    if (std::isalnum(c) || c == '.' || c == '-' || c == '_') {
      key += static_cast<char>(c);
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", c);
      key += escaped;
    }
  }
  return key;
}

ULONG TakeIndex() {
  std::string dir = LockDirectory();
  if (!OwnDirectory(dir)) return 0;
  std::string display = DisplayKey();
  for (ULONG i = 0; i < MAX_INSTANCES; ++i) {
    std::string name = dir + "/instance-" + display + "-" + std::to_string(i) + ".lock";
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

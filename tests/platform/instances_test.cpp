// The instance index: counted among the running instances on the same display
// only, and freed when an instance ends.
#include "platform/instances.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// An instance in a process of its own, started on a display, holding its index
// until it is told to end.
struct Instance {
  pid_t pid = -1;
  int release = -1;  // closing it ends the instance
  int index = -1;
};

// The release ends of the instances running, which a new one must not hold.
std::vector<int> releases;

Instance Start(const std::string& runtime, const char* x, const char* wayland) {
  int told[2], release[2];
  Instance instance;
  if (pipe(told) != 0 || pipe(release) != 0) return instance;
  instance.pid = fork();
  if (instance.pid == 0) {
    close(told[0]);
    close(release[1]);
    for (int other : releases) close(other);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    x ? setenv("DISPLAY", x, 1) : unsetenv("DISPLAY");
    wayland ? setenv("WAYLAND_DISPLAY", wayland, 1) : unsetenv("WAYLAND_DISPLAY");
    int index = static_cast<int>(QueryInstanceIndex());
    ssize_t ignored = write(told[1], &index, sizeof index);
    (void)ignored;
    char end;
    while (read(release[0], &end, 1) > 0) {
    }
    _exit(0);
  }
  close(told[1]);
  close(release[0]);
  instance.release = release[1];
  releases.push_back(release[1]);
  if (read(told[0], &instance.index, sizeof instance.index) != sizeof instance.index)
    instance.index = -1;
  close(told[0]);
  return instance;
}

void End(Instance& instance) {
  close(instance.release);
  releases.erase(std::find(releases.begin(), releases.end(), instance.release));
  int status = 0;
  waitpid(instance.pid, &status, 0);
}

TEST(InstanceIndex, CountsOnlyTheInstancesOnTheSameDisplay) {
  char pattern[] = "/tmp/scanlet-runtime-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  std::string runtime = pattern;
  struct Case {
    const char* x;
    const char* wayland;
    int index;
  };
  // In the order they start; each keeps running while the next starts.
  const Case cases[] = {
      {":91", nullptr, 0},     {":91", nullptr, 1},
      {":92", nullptr, 0},     {":91.1", nullptr, 2},  // another screen of the same display
      {"host:91", nullptr, 0}, {nullptr, "wayland-1", 0},
      {":91", "wayland-1", 3},  // on X11 where both are there
  };
  std::vector<Instance> running;
  for (const Case& c : cases) {
    running.push_back(Start(runtime, c.x, c.wayland));
    EXPECT_EQ(running.back().index, c.index)
        << (c.x ? c.x : "no X") << " " << (c.wayland ? c.wayland : "no Wayland");
  }
  // An instance that has ended gives its index to the next one.
  End(running[0]);
  Instance next = Start(runtime, ":91", nullptr);
  EXPECT_EQ(next.index, 0);
  End(next);
  for (std::size_t i = 1; i < running.size(); ++i) End(running[i]);
  std::filesystem::remove_all(runtime);
}

}  // namespace

// The process guard: a listener of the test events that notes the process's
// state as each test starts and puts it back as it ends.
#include "tests/support/process_guard.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <utility>

#include "platform/clock_testing.h"
#include "platform/memory.h"
#include "platform/profile.h"
#include "platform/testing.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::map<std::string, std::string> Environment() {
  std::map<std::string, std::string> variables;
  for (char** entry = environ; *entry; ++entry) {
    const char* equals = std::strchr(*entry, '=');
    if (equals) variables[std::string(*entry, static_cast<std::size_t>(equals - *entry))] = equals + 1;
  }
  return variables;
}

// Every regular file below folder, by its path, with what it holds.
std::map<fs::path, std::string> Files(const fs::path& folder) {
  std::map<fs::path, std::string> files;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(folder, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    if (!it->is_regular_file(error)) continue;
    std::ifstream in(it->path(), std::ios::binary);
    files[it->path()] = std::string(std::istreambuf_iterator<char>(in), {});
  }
  return files;
}

std::string CurrentDirectory() {
  char path[4096];
  return getcwd(path, sizeof path) ? path : "";
}

struct ProcessState {
  std::string directory;
  std::map<std::string, std::string> environment;
  std::map<fs::path, std::string> profileFiles;
  std::uint64_t memoryBudget = 0;
  std::size_t windows = 0;
};

class ProcessGuard : public testing::EmptyTestEventListener {
 public:
  explicit ProcessGuard(std::string folder) : profileFolder(std::move(folder)) {}

 private:
  ProcessState Snapshot() const {
    return {CurrentDirectory(), Environment(), Files(profileFolder), DosQueryMemoryBudget(),
            PlatformWindowRecordCount()};
  }

  void OnTestStart(const testing::TestInfo&) override { before = Snapshot(); }

  // Runs before the result printer sees the end of the test (the listeners hear
  // of an end in reverse order), so that a failure here belongs to the test.
  void OnTestEnd(const testing::TestInfo&) override {
    // A destroyed window's record goes between two messages: let them come first.
    if (PlatformWindowRecordCount() > before.windows) PlatformRunUntilIdle();
    std::size_t windows = PlatformWindowRecordCount();
    if (windows > before.windows)
      ADD_FAILURE() << "the test left " << windows - before.windows << " window(s) open";

    PlatformSetMessageBoxResponder({});
    PlatformResetClock();
    if (DosQueryMemoryBudget() != before.memoryBudget) DosSetMemoryBudget(before.memoryBudget);
    RestoreEnvironment();
    if (CurrentDirectory() != before.directory && chdir(before.directory.c_str()) != 0)
      ADD_FAILURE() << "cannot go back to " << before.directory << ": " << std::strerror(errno);
    RestoreProfile();
  }

  void RestoreEnvironment() const {
    std::map<std::string, std::string> now = Environment();
    for (const auto& [name, value] : now)
      if (!before.environment.count(name)) unsetenv(name.c_str());
    for (const auto& [name, value] : before.environment) {
      auto it = now.find(name);
      if (it == now.end() || it->second != value) setenv(name.c_str(), value.c_str(), 1);
    }
  }

  // The folder's files as they were, and the layer back on the profile the
  // environment names, as a new start of the program finds it.
  void RestoreProfile() const {
    std::map<fs::path, std::string> now = Files(profileFolder);
    std::error_code error;
    for (const auto& [path, bytes] : now)
      if (!before.profileFiles.count(path)) fs::remove(path, error);
    for (const auto& [path, bytes] : before.profileFiles) {
      auto it = now.find(path);
      if (it != now.end() && it->second == bytes) continue;
      fs::create_directories(path.parent_path(), error);
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      if (!out) ADD_FAILURE() << "cannot put back " << path;
    }
    PrfUseProfileFile(nullptr);
  }

  std::string profileFolder;
  ProcessState before;
};

}  // namespace

void InstallProcessGuard(const std::string& profileFolder) {
  testing::UnitTest::GetInstance()->listeners().Append(new ProcessGuard(profileFolder));
}

// Test entry: headless offscreen platform, a temporary profile and cache, so that
// no test ever touches the user's own settings or kept indexes. The profile has no
// start-up logo, so that every test starts with the main window shown at once; the
// process guard gives each test the process as the test before it found it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/threads_testing.h"
#include "tests/support/process_guard.h"

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  char pattern[] = "/tmp/scanlet-test-XXXXXX";
  const char* home = mkdtemp(pattern);
  if (home) {
    setenv("XDG_CONFIG_HOME", home, 1);
    setenv("XDG_CACHE_HOME", (std::string(home) + "/cache").c_str(), 1);
    std::filesystem::create_directories(std::string(home) + "/Scanlet");
    std::ofstream(std::string(home) + "/Scanlet/profile.ini")
        << "[PM_ControlPanel]\nLogoDisplayTime=0\n";
  }
  // What only the main thread may do is checked in every test, as in debug builds.
  PlatformSetMainThreadChecks(true);
  testing::InitGoogleTest(&argc, argv);
  if (home) InstallProcessGuard(home);
  int result = RUN_ALL_TESTS();
  if (home) std::filesystem::remove_all(home);
  return result;
}

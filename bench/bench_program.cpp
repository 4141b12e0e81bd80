// The program started for a benchmark, in a temporary folder of its own.
#include "bench/bench_program.h"

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/shell.h"
#include "platform/profile.h"
#include "platform/resources.h"
#include "platform/testing.h"
#include "platform/window.h"
#include "resources/resources.h"

namespace {

// The offscreen desktop's screen is 800 x 800 unless told otherwise, and a frame
// never grows past its screen: give it one that the decorated client fits in.
void UseOffscreenScreenFor(const std::string& folder, int clientWidth, int clientHeight) {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (platform && std::string(platform) != "offscreen") return;
  std::string file = folder + "/screen.json";
  std::ofstream(file) << R"({"screens": [{"name": "bench", "x": 0, "y": 0, "width": )"
                      << 2 * clientWidth << R"(, "height": )" << 2 * clientHeight << "}]}\n";
  setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + file).c_str(), 1);
}

}  // namespace

BenchProgram::BenchProgram(int clientWidth, int clientHeight) {
  char pattern[] = "/tmp/scanlet-bench-XXXXXX";
  if (!mkdtemp(pattern)) return;
  folder_ = pattern;
  UseOffscreenScreenFor(folder_, clientWidth, clientHeight);
  // No start-up logo: the main window shows at once.
  std::string file = folder_ + "/profile.ini";
  std::ofstream(file) << "[PM_ControlPanel]\nLogoDisplayTime=0\n";
  PrfUseProfileFile(file.c_str());
  setenv("XDG_CACHE_HOME", (folder_ + "/cache").c_str(), 1);
  hab = WinInitialize(0);
  if (!hab) return;
  hmq = WinCreateMsgQueue(hab, 0);
  DosRegisterResources(&ProgramResources());
  if (!InitApplication()) return;
  PlatformSetMessageBoxResponder([](const MessageBoxRequest& r) {
    std::fprintf(stderr, "message: %s\n", r.text.c_str());
    return MBID_OK;
  });
  // The frame as large as a client of the size asked for needs.
  SWP frame, client;
  WinQueryWindowPos(hwndFrame, &frame);
  WinQueryWindowPos(hwndClient, &client);
  WinSetWindowPos(hwndFrame, nullptr, 0, 0, clientWidth + frame.cx - client.cx,
                  clientHeight + frame.cy - client.cy, SWP_SIZE | SWP_MOVE);
  PlatformRunUntilIdle();
  ready_ = true;
}

BenchProgram::~BenchProgram() {
  if (ready_) EndApplication();
  if (folder_.empty()) return;
  PrfUseProfileFile(nullptr);
  std::filesystem::remove_all(folder_);
}

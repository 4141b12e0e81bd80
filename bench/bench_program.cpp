// The program started for a benchmark, in a temporary folder of its own.
#include "bench/bench_program.h"

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "app/shell.h"
#include "platform/profile.h"
#include "platform/resources.h"
#include "platform/testing.h"
#include "platform/window.h"
#include "resources/resources.h"

BenchProgram::BenchProgram(int clientWidth, int clientHeight) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  char pattern[] = "/tmp/scanlet-bench-XXXXXX";
  if (!mkdtemp(pattern)) return;
  folder_ = pattern;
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

// The offscreen desktop of the benchmarks that need windows: a frame with the
// program's resources, and message boxes written to standard error.
#include <cstdio>
#include <cstdlib>

#include "bench/bench.h"
#include "platform/resources.h"
#include "platform/testing.h"
#include "resources/resources.h"

HWND BenchStartDesktop(HWND* client) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  HAB hab = WinInitialize(0);
  if (!hab) return nullptr;
  WinCreateMsgQueue(hab, 0);
  DosRegisterResources(&ProgramResources());
  ULONG flags = FCF_TITLEBAR | FCF_VERTSCROLL | FCF_HORZSCROLL;
  HWND frame = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, nullptr, "bench", 0, NULLHANDLE,
                                  0, client);
  PlatformSetMessageBoxResponder([](const MessageBoxRequest& r) {
    std::fprintf(stderr, "message: %s\n", r.text.c_str());
    return MBID_OK;
  });
  return frame;
}

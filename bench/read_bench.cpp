// The read benchmark: a file opened as the viewer opens it, on the offscreen
// desktop, against the plain read-and-count loop.
#include <cstdio>
#include <cstdlib>

#include "bench/bench.h"
#include "doc/document_loader.h"
#include "doc/file_buffer.h"
#include "platform/resources.h"
#include "platform/testing.h"
#include "resources/resources.h"

int BenchRead(int argc, char** argv) {
  if (argc < 1) return 2;
  const char* path = argv[0];
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  HAB hab = WinInitialize(0);
  if (!hab) return 1;
  WinCreateMsgQueue(hab, 0);
  DosRegisterResources(&ProgramResources());
  ULONG flags = FCF_TITLEBAR | FCF_VERTSCROLL | FCF_HORZSCROLL;
  HWND client = nullptr;
  HWND frame = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, nullptr, "bench", 0, NULLHANDLE,
                                  0, &client);
  SetDocumentWindows(frame, frame);
  PlatformSetMessageBoxResponder([](const MessageBoxRequest& r) {
    std::fprintf(stderr, "message: %s\n", r.text.c_str());
    return MBID_OK;
  });

  std::uint64_t lineFeeds = 0;
  BenchFloorSeconds(path, &lineFeeds);  // warms the page cache for both runs
  // The process's first window loads the desktop's fonts, which the program has
  // done at start-up before any file is opened: one open outside the clock.
  if (!OpenDocument(frame, path)) return 1;
  CloseDocument();
  double start = BenchSeconds();
  if (!OpenDocument(frame, path)) return 1;
  double firstBlock = BenchSeconds() - start;
  PlatformRunUntil([] { return !ReaderActive.IsSet(); }, 3600 * 1000);
  double read = BenchSeconds() - start;
  double floor = BenchFloorSeconds(path, &lineFeeds);
  std::printf("first_block_ms %.3f\n", firstBlock * 1000);
  std::printf("read_s %.3f\n", read);
  std::printf("floor_s %.3f\n", floor);
  std::printf("ratio %.2f\n", read / floor);
  std::printf("lines %lld\n", static_cast<long long>(fileBuffer.totalLines.load().value()));
  CloseDocument();
  WinDestroyWindow(frame);
  return 0;
}

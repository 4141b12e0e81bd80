// The reopen benchmark: a large file opened again with its kept index and without
// one, its pages dropped from the system's cache first each time, from the open
// to the first screen and to the file's last line shown by Ctrl+End.
#include <cstdio>
#include <filesystem>

#include "app/main_window.h"
#include "app/shell.h"
#include "bench/bench.h"
#include "bench/bench_program.h"
#include "document/document_loader.h"
#include "document/file_buffer.h"
#include "document/line_index_cache.h"
#include "platform/files.h"
#include "platform/graphics.h"
#include "platform/testing.h"
#include "platform/window.h"
#include "view/display_metrics.h"

namespace {

constexpr int HOUR_MS = 3600 * 1000;

Document& MainDocument() {
  return MainWindowOf(hwndClient)->document;
}

bool DropPages(const char* path) {
  HFILE file;
  ULONG action;
  if (!DosOpen(path, &file, &action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW,
               OPEN_SHARE_DENYNONE | OPEN_ACCESS_READONLY))
    return false;
  BOOL dropped = DosDropFileCache(file);
  DosClose(file);
  return dropped;
}

struct Figures {
  double firstMs;
  double endMs;
  bool endShown;
};

// From the open to the first screen painted, and on to the last line painted
// after Ctrl+End once the line count is final (at once with an index).
bool Reopen(const char* path, Figures* f) {
  if (!DropPages(path)) return false;
  double start = BenchSeconds();
  if (!OpenDocument(MainDocument(), hwndFrame, path)) return false;
  WinUpdateWindow(hwndClient);
  f->firstMs = (BenchSeconds() - start) * 1000;
  PlatformRunUntil([] { return !MainDocument().ReaderActive.IsSet(); }, HOUR_MS);
  WinSendMsg(hwndClient, WM_CHAR, MPFROM2SHORT(KC_VIRTUALKEY | KC_CTRL, 0),
             MPFROM2SHORT(0, VK_END));
  WinUpdateWindow(hwndClient);
  f->endMs = (BenchSeconds() - start) * 1000;
  const TextView& view = MainWindowOf(hwndClient)->mainView;
  std::int64_t rows = view.cyClient / displayMetrics.lineHeight;
  f->endShown = view.topLine.value() + rows >= MainDocument().fileBuffer.totalLines.load().value();
  CloseDocument(MainDocument());
  return true;
}

}  // namespace

int BenchReopen(int argc, char** argv) {
  if (argc < 1) return 2;
  const char* path = argv[0];
  BenchProgram program(1920, 1080);
  if (!program.Ready()) return 1;
  // The first open reads the file and keeps its index.
  if (!OpenDocument(MainDocument(), hwndFrame, path)) return 1;
  PlatformRunUntil([] { return !MainDocument().ReaderActive.IsSet(); }, HOUR_MS);
  LineCount lines = MainDocument().fileBuffer.totalLines.load();
  CloseDocument(MainDocument());
  if (std::filesystem::is_empty(program.Folder() + "/cache/Scanlet/" + LINE_INDEX_FOLDER)) {
    std::fprintf(stderr, "no index was kept (a file below %llu bytes gets none)\n",
                 static_cast<unsigned long long>(lineIndexSettings.minimumFileSize));
    return 1;
  }
  Figures indexed, cold;
  if (!Reopen(path, &indexed)) return 1;
  // Without an index: none is read, and none is written.
  lineIndexSettings.minimumFileSize = UINT64_MAX;
  if (!Reopen(path, &cold)) return 1;
  std::printf("lines %lld\n", static_cast<long long>(lines.value()));
  std::printf("first_ms_index %.3f\n", indexed.firstMs);
  std::printf("end_ms_index %.3f\n", indexed.endMs);
  std::printf("first_ms_cold %.3f\n", cold.firstMs);
  std::printf("end_ms_cold %.3f\n", cold.endMs);
  std::printf("ratio %.4f\n", indexed.endMs / cold.endMs);
  if (!indexed.endShown || !cold.endShown) {
    std::fprintf(stderr, "Ctrl+End did not show the last line\n");
    return 1;
  }
  return 0;
}

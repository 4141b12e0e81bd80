// The read benchmark: a file opened as the viewer opens it, on the offscreen
// desktop, against the fastest plain read-and-count loop.
#include <cstdio>

#include "bench/bench.h"
#include "bench/decode_bench.h"
#include "document/document_loader.h"
#include "document/file_buffer.h"
#include "document/line_index_cache.h"
#include "platform/testing.h"

int BenchRead(int argc, char** argv) {
  if (argc < 1) return 2;
  const char* path = argv[0];
  // Reading is what is measured: a kept index would skip it from the second open
  // on, and the benchmark leaves the user's cache as it found it.
  lineIndexSettings.minimumFileSize = UINT64_MAX;
  HWND client = nullptr;
  HWND frame = BenchStartDesktop(&client);
  if (!frame) return 1;
  Document document;
  SetDocumentWindows(document, frame, frame);

  std::uint64_t lineFeeds = 0;
  BenchFloorSeconds(path, &lineFeeds);  // warms the page cache for both runs
  // The process's first window loads the desktop's fonts, which the program has
  // done at start-up before any file is opened: one open outside the clock.
  if (!OpenDocument(document, frame, path)) return 1;
  CloseDocument(document);
  // Reading holds back until the program's first picture is out, which in the
  // program comes within milliseconds of the start; a file opened later does not wait.
  PlatformRunUntil([] { return WinWaitFirstPicture(0) != 0; }, 1000);
  double start = BenchSeconds();
  double cpuStart = BenchCpuSeconds();
  if (!OpenDocument(document, frame, path)) return 1;
  double firstBlock = BenchSeconds() - start;
  PlatformRunUntil([&] { return !document.ReaderActive.IsSet(); }, 3600 * 1000);
  double read = BenchSeconds() - start;
  double readCpu = BenchCpuSeconds() - cpuStart;
  double floorCpuStart = BenchCpuSeconds();
  // A compressed file's floor is its own tool's decoding, as zcat FILE | wc -l.
  double floor = BenchDecodeFloorSeconds(path, &lineFeeds);
  if (floor < 0) floor = BenchFloorSeconds(path, &lineFeeds);
  double floorCpu = BenchCpuSeconds() - floorCpuStart;
  std::printf("first_block_ms %.3f\n", firstBlock * 1000);
  std::printf("read_s %.3f\n", read);
  std::printf("floor_s %.3f\n", floor);
  std::printf("ratio %.2f\n", read / floor);
  std::printf("cpu_ratio %.2f\n", readCpu / floorCpu);
  std::printf("lines %lld\n",
              static_cast<long long>(document.fileBuffer.totalLines.load().value()));
  // A line anywhere once the file is read: its block, discarded under the
  // budget, is read again (a compressed one decoded from its nearest point).
  std::printf("jump_ms %.3f\n", BenchJumpSeconds(document, 20) * 1000);
  // What a compressed file's access points cost, kept beside the memory budget.
  if (document.compressed)
    std::printf("access_points %zu %.1f_mib\n", document.compressed->Points().Count(),
                document.compressed->Points().Bytes() / 1048576.0);
  CloseDocument(document);
  WinDestroyWindow(frame);
  return 0;
}

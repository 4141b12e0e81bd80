// The print benchmark: a job of the whole file to a temporary file port, as the
// viewer runs it (header on, line numbers or the hex form when asked), against
// the plain read-and-count loop.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "document/file_buffer.h"
#include "platform/printer_ports.h"
#include "platform/profile.h"
#include "platform/resources.h"
#include "platform/testing.h"
#include "print/print_job.h"
#include "resources/resources.h"
#include "settings/options.h"

namespace {

constexpr int RUNS = 5;

// Seconds to write count bytes to a fresh file at path in 64 KiB chunks.
double WriteFloorSeconds(const char* path, std::uint64_t count) {
  std::remove(path);
  std::vector<char> chunk(65536, 'x');
  double start = BenchSeconds();
  int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  for (std::uint64_t done = 0; done < count;) {
    std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), count - done));
    ssize_t w = write(fd, chunk.data(), n);
    if (w <= 0) break;
    done += static_cast<std::uint64_t>(w);
  }
  close(fd);
  return BenchSeconds() - start;
}

// The size of what the port received.
long long PortBytes(const char* port) {
  FILE* out = std::fopen(port, "rb");
  if (!out) return 0;
  std::fseek(out, 0, SEEK_END);
  long long size = std::ftell(out);
  std::fclose(out);
  return size;
}

}  // namespace

int BenchPrint(int argc, char** argv) {
  if (argc < 1) return 2;
  const char* path = argv[0];
  bool hex = false;
  bool numbers = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "hex") == 0)
      hex = true;
    else if (std::strcmp(argv[i], "numbers") == 0)
      numbers = true;
    else
      return 2;
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // A profile of its own, so that the user's port settings stay untouched.
  std::string base = "/tmp/scanlet-bench-print-" + std::to_string(getpid());
  std::string profile = base + ".ini";
  std::string port = base + ".out";
  PrfUseProfileFile(profile.c_str());
  HAB hab = WinInitialize(0);
  if (!hab) return 1;
  WinCreateMsgQueue(hab, 0);
  DosRegisterResources(&ProgramResources());
  ULONG flags = FCF_TITLEBAR;
  HWND client = nullptr;
  HWND frame = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, nullptr, "bench", 0, NULLHANDLE,
                                  0, &client);
  WinSetWindowPos(frame, nullptr, 0, 0, 800, 600, SWP_SIZE | SWP_MOVE);
  PlatformSetMessageBoxResponder([](const MessageBoxRequest& r) {
    std::fprintf(stderr, "message: %s\n", r.text.c_str());
    return MBID_CANCEL;
  });
  WinWriteProfileString(hab, PRINTER_PORTS_APP, "LPT1", port.c_str());
  printerOptions = PrinterOptions{80, 56, 1, 1, 0, 1, 0, 1, {}};
  displayOptions.tabInterval = 8;
  displayOptions.lineNumbers = numbers ? 1 : 0;
  displayOptions.displayMode = hex ? DISPLAY_HEX : DISPLAY_TEXT;

  std::uint64_t lineFeeds = 0;
  BenchFloorSeconds(path, &lineFeeds);  // warms the page cache for both
  // The least of a few jobs and of the floors measured between them: the
  // machine may be shared, and writing a large file costs more while the
  // system still writes the last one back to disk. The write floor is taken
  // after each job, so that each job has its own beside it.
  PrintJob job;
  FileBuffer noDocument;  // the file is printed by its name, as one not shown
  double print = 1e300, floor = 1e300, write = 1e300;
  long long printed = 0;
  for (int run = 0; run < RUNS; ++run) {
    std::remove(port.c_str());
    double start = BenchSeconds();
    StartPrintJob(job, noDocument, client, path, FileOffset{0}, FileOffset{0}, Line{0});
    PlatformRunUntil([&job] { return job.printActive == 0; }, 3600 * 1000);
    print = std::min(print, BenchSeconds() - start);
    printed = PortBytes(port.c_str());
    // What writing that many bytes to a file costs by itself: the port's share.
    write = std::min(write, WriteFloorSeconds(port.c_str(), static_cast<std::uint64_t>(printed)));
    floor = std::min(floor, BenchFloorSeconds(path, &lineFeeds));
  }
  std::printf("print_s %.3f\n", print);
  std::printf("floor_s %.3f\n", floor);
  std::printf("ratio %.2f\n", print / floor);
  std::printf("printed_bytes %lld\n", printed);
  std::printf("write_floor_s %.3f\n", write);
  std::printf("write_ratio %.2f\n", print / write);
  std::remove(port.c_str());
  std::remove(profile.c_str());
  PlatformRunUntilIdle(100);
  WinDestroyWindow(frame);
  return printed > 0 ? 0 : 1;
}

// The follow benchmark: a writer thread appends lines at a set rate to a file
// that the whole program follows offscreen in a 1920 x 1080 window, running its
// own message loop. It reports the delay from each line's write to the first
// paint that shows it, the program's CPU time per megabyte appended beside what
// reading a megabyte of the same file costs it, and the wake-ups of the
// program's threads in 10 s without appends.
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/follow_mode.h"
#include "app/main_window.h"
#include "app/shell.h"
#include "app/view_state.h"
#include "bench/bench.h"
#include "bench/bench_program.h"
#include "document/document_loader.h"
#include "document/file_buffer.h"
#include "platform/testing.h"
#include "platform/window.h"

namespace {

constexpr int FIRST_LINES = 1000;
constexpr double IDLE_SECONDS = 10;
// Every line the same length, so that a line's number tells where it ends.
constexpr std::size_t LINE_BYTES = 100;

MainWindow& Main() {
  return *MainWindowOf(hwndClient);
}

std::string LineText(std::int64_t n) {
  char text[LINE_BYTES + 1];
  int length = std::snprintf(text, sizeof text, "%012lld appended at a set rate ",
                             static_cast<long long>(n));
  std::memset(text + length, '.', LINE_BYTES - 1 - length);
  text[LINE_BYTES - 1] = '\n';
  return std::string(text, LINE_BYTES);
}

double ProcessCpuSeconds() {
  rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double ThreadCpuSeconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

// Context switches of the process's threads but `skip`, as the kernel counts
// them; those of the desktop library's pooled worker threads apart.
struct Switches {
  long long program = 0;
  long long pooled = 0;
};

Switches CountSwitches(long skip) {
  Switches s;
  DIR* tasks = opendir("/proc/self/task");
  if (!tasks) return s;
  while (dirent* entry = readdir(tasks)) {
    if (entry->d_name[0] == '.' || std::atol(entry->d_name) == skip) continue;
    std::ifstream status(std::string("/proc/self/task/") + entry->d_name + "/status");
    std::string line;
    bool pooled = false;
    long long count = 0;
    while (std::getline(status, line)) {
      if (line.rfind("Name:", 0) == 0) pooled = line.find("Thread (pooled)") != std::string::npos;
      if (line.find("ctxt_switches:") != std::string::npos)
        count += std::atoll(line.c_str() + line.find(':') + 1);
    }
    (pooled ? s.pooled : s.program) += count;
  }
  closedir(tasks);
  return s;
}

struct Run {
  std::vector<double> writtenAt;  // per appended line
  std::vector<double> paintedAt;  // per appended line; 0 while not painted
  double writerCpu = 0;
  Switches idle;
};

// The last line a paint of the main window showed.
std::int64_t LastLineShown() {
  const TextView& view = Main().mainView;
  std::int64_t rows = VisibleLines(&view);
  std::int64_t last =
      std::min<std::int64_t>(view.topLine.value() + rows, view.linesWithContent.value()) - 1;
  return last;
}

// Appends `count` lines at `rate` a second, then waits the idle time and ends
// the message loop; the loop notes the paints meanwhile.
void Follow(const std::string& path, double rate, std::int64_t count, Run* run) {
  run->writtenAt.assign(count, 0);
  run->paintedAt.assign(count, 0);
  std::atomic<bool> writing{true};
  std::thread writer([&] {
    double cpuStart = ThreadCpuSeconds();
    int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    double start = BenchSeconds();
    std::string batch;
    for (std::int64_t next = 0; next < count;) {
      double now = BenchSeconds();
      std::int64_t due = std::min<std::int64_t>(count, (now - start) * rate + 1);
      batch.clear();
      for (std::int64_t k = next; k < due; ++k) batch += LineText(FIRST_LINES + k);
      if (!batch.empty() && write(fd, batch.data(), batch.size()) < 0) break;
      double written = BenchSeconds();
      for (; next < due; ++next) run->writtenAt[next] = written;
      double wake = start + next / rate;
      if (wake > written)
        std::this_thread::sleep_for(std::chrono::duration<double>(wake - written));
    }
    close(fd);
    run->writerCpu = ThreadCpuSeconds() - cpuStart;
    writing = false;
    // Quiet from here on: what the program's threads do now is idle work.
    long self = syscall(SYS_gettid);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    Switches before = CountSwitches(self);
    std::this_thread::sleep_for(std::chrono::duration<double>(IDLE_SECONDS));
    Switches after = CountSwitches(self);
    run->idle = {after.program - before.program, after.pooled - before.pooled};
    WinPostMsg(hwndClient, WM_QUIT, 0, 0);
  });
  QMSG msg;
  while (WinGetMsg(hab, &msg, nullptr, 0, 0)) {
    WinDispatchMsg(hab, &msg);
    // A follow step paints at once, inside its own message: a line counts as
    // painted once any message to the window that shows it has been handled.
    if (msg.hwnd != hwndClient) continue;
    double now = BenchSeconds();
    for (std::int64_t n = std::min<std::int64_t>(LastLineShown() - FIRST_LINES, count - 1);
         n >= 0 && run->paintedAt[n] == 0; --n)
      run->paintedAt[n] = now;
  }
  writer.join();
}

double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, static_cast<std::size_t>(p * values.size()))];
}

// CPU time of the program reading the file afresh, per MB.
double ReadPerMbMs(const std::string& path) {
  CloseDocument(Main().document);
  double cpu = ProcessCpuSeconds();
  if (!OpenDocument(Main().document, hwndFrame, path.c_str())) return -1;
  PlatformRunUntil([] { return !Main().document.ReaderActive.IsSet(); }, 3600 * 1000);
  double spent = ProcessCpuSeconds() - cpu;
  double mb = Main().document.fileBuffer.fileSize.load().value() / double(1 << 20);
  CloseDocument(Main().document);
  return spent * 1000 / mb;
}

int RunAt(const BenchProgram& program, double rate, double seconds) {
  std::string path = program.Folder() + "/follow.log";
  {
    std::ofstream first(path, std::ios::binary | std::ios::trunc);
    for (int n = 0; n < FIRST_LINES; ++n) first << LineText(n);
  }
  if (!OpenDocument(Main().document, hwndFrame, path.c_str())) return 1;
  PlatformRunUntil([] { return !Main().document.ReaderActive.IsSet(); }, 60000);
  SetFollowMode(Main(), hwndClient, true);
  PlatformRunUntilIdle();
  auto count = static_cast<std::int64_t>(rate * seconds);
  Run run;
  double cpu = ProcessCpuSeconds();
  Follow(path, rate, count, &run);
  // The idle time is part of the process's CPU time too; it costs nothing when
  // nothing wakes.
  double programCpu = ProcessCpuSeconds() - cpu - run.writerCpu;
  std::vector<double> delays;
  std::int64_t unpainted = 0;
  for (std::int64_t k = 0; k < count; ++k) {
    if (run.paintedAt[k] == 0)
      ++unpainted;
    else
      delays.push_back((run.paintedAt[k] - run.writtenAt[k]) * 1000);
  }
  double appendedMb = count * LINE_BYTES / double(1 << 20);
  std::printf("lines_per_s %.0f\n", rate);
  std::printf("lines_appended %lld\n", static_cast<long long>(count));
  BenchReport("delay_p50_ms", Percentile(delays, 0.50));
  BenchReport("delay_p99_ms", Percentile(delays, 0.99));
  BenchReport("delay_max_ms", Percentile(delays, 1.0));
  BenchReport("cpu_per_mb_ms", programCpu * 1000 / appendedMb);
  BenchReport("read_per_mb_ms", ReadPerMbMs(path));
  std::printf("idle_wakeups %lld\n", run.idle.program);
  std::printf("idle_wakeups_pooled_threads %lld\n", run.idle.pooled);
  if (unpainted) {
    std::fprintf(stderr, "%lld appended lines were never painted\n",
                 static_cast<long long>(unpainted));
    return 1;
  }
  std::remove(path.c_str());
  return 0;
}

}  // namespace

int BenchFollow(int argc, char** argv) {
  double seconds = argc >= 1 ? std::atof(argv[0]) : 5;
  BenchProgram program(1920, 1080);
  if (!program.Ready() || seconds <= 0) return 1;
  for (double rate : {1000.0, 100000.0})
    if (int failed = RunAt(program, rate, seconds)) return failed;
  return 0;
}

// "search FILE PATTERN [ignore] [hex] [numbers] [regex] [utf8]": a Find from the
// top of the file as the viewer runs it (utf8: in UTF-8 display), once the file
// is read, against the floor of reading and counting lines (the least of several
// runs of each, and the median search), and against grep -c and rg -c for the same fixed string (regular
// expression: grep -P, whose syntax is the Find's) in the same run (rg where it
// is installed); and the peak resident memory of the run.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "bench/bench.h"
#include "document/document.h"
#include "document/file_buffer.h"
#include "settings/options.h"

namespace {

constexpr int RUNS = 5;  // the least of them counts; the machine may be shared
ViewRowCount viewLines{};

void QueryView(ViewRow* topLine, ViewRowCount* visibleLines, ViewRowCount* lineCount) {
  *topLine = ViewRow{0};
  *visibleLines = ViewRowCount{40};
  *lineCount = viewLines;
}

void ShowLine(ViewRow) {}

extern "C" char** environ;

// The seconds a command takes, its count written to a nameless file; negative
// when it cannot run (not installed) or fails. Not /dev/null: grep sees that it
// writes there and stops at the first match, count or no count.
double CommandSeconds(const std::vector<const char*>& command) {
  std::vector<char*> argv;
  for (const char* a : command) argv.push_back(const_cast<char*>(a));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/tmp", O_TMPFILE | O_WRONLY, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  double start = BenchSeconds();
  pid_t pid = 0;
  int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  double seconds = BenchSeconds() - start;
  // grep and rg end with 1 when nothing matched.
  return WEXITSTATUS(status) <= 1 ? seconds : -1;
}

// The least of the runs of a command, or negative when it does not run.
double LeastCommandSeconds(const std::vector<const char*>& command, int runs) {
  double least = -1;
  for (int run = 0; run < runs; ++run) {
    double seconds = CommandSeconds(command);
    if (seconds < 0) return -1;
    if (least < 0 || seconds < least) least = seconds;
  }
  return least;
}

}  // namespace

int BenchSearch(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "search: a file name and a pattern are needed\n");
    return 2;
  }
  const char* path = argv[0];
  const char* pattern = argv[1];
  bool ignore = false, hex = false, numbers = false, regex = false, utf8 = false;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "ignore") == 0) {
      ignore = true;
    } else if (std::strcmp(argv[i], "hex") == 0) {
      hex = true;
    } else if (std::strcmp(argv[i], "numbers") == 0) {
      numbers = true;
    } else if (std::strcmp(argv[i], "regex") == 0) {
      regex = true;
    } else if (std::strcmp(argv[i], "utf8") == 0) {
      utf8 = true;
    } else {
      std::fprintf(stderr, "search: unknown option %s\n", argv[i]);
      return 2;
    }
  }
  // Offscreen, with a window to own the progress of a long search.
  HWND client = nullptr;
  HWND frame = BenchStartDesktop(&client);
  if (!frame) return 1;

  Document document;
  FileBuffer& fileBuffer = document.fileBuffer;
  std::uint64_t lineFeeds = 0;
  double floor = BenchFloorSeconds(path, &lineFeeds);
  if (floor < 0 || !BenchBuildBuffer(fileBuffer, path)) {
    std::fprintf(stderr, "search: cannot read %s\n", path);
    return 1;
  }
  std::strncpy(fileBuffer.documentName, path, DOCUMENT_NAME_SIZE - 1);
  displayOptions.displayMode = hex ? DISPLAY_HEX : DISPLAY_TEXT | (utf8 ? DISPLAY_UTF8 : 0);
  displayOptions.lineNumbers = numbers ? 1 : 0;
  viewLines = hex ? ViewRowsOf(RowsBefore(fileBuffer.fileSize.load()) + HexRowCount{1})
                  : ViewRowsOf(fileBuffer.totalLines.load());
  searchHooks = SearchHooks{QueryView, ShowLine};

  // Each run a Find from the top, as the user starts it; the floor is measured
  // between the runs, so that both see the machine alike.
  Pattern compiled;
  PatternError error;
  if (regex &&
      !MakePattern(PatternKind::REGEX, pattern, !ignore, utf8 && !hex, &compiled, &error)) {
    std::fprintf(stderr, "search: the regular expression is wrong at %s\n", error.argument.c_str());
    return 2;
  }
  std::vector<double> searches, floors;
  SearchResult result = SearchResult::NOT_FOUND;
  for (int run = 0; run < RUNS; ++run) {
    document.searchHit = SearchHit{};
    double start = BenchSeconds();
    result = StartSearch(document, pattern, 1, ignore ? 0 : 1, client, compiled);
    searches.push_back(BenchSeconds() - start);
    std::uint64_t again = 0;
    double floorAgain = BenchFloorSeconds(path, &again);
    if (floorAgain > 0) floors.push_back(floorAgain);
  }
  floors.push_back(floor);
  // The line tools, counting the lines that hold the same bytes: binary files
  // as text, the pattern as a fixed string or as the same regular expression.
  std::vector<const char*> grep = {"grep", "-c", "-a", regex ? "-P" : "-F"};
  std::vector<const char*> rg = {"rg", "-c", "-a", "--no-config"};
  if (!regex) rg.push_back("-F");
  for (auto* tool : {&grep, &rg}) {
    if (ignore) tool->push_back("-i");
    tool->insert(tool->end(), {"-e", pattern, path});
  }
  double grepSeconds = LeastCommandSeconds(grep, RUNS);
  double rgSeconds = LeastCommandSeconds(rg, RUNS);
  std::sort(searches.begin(), searches.end());
  std::sort(floors.begin(), floors.end());
  double searchSeconds = searches.front();
  floor = floors.front();
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);

  BenchReport("search_s", searchSeconds);
  BenchReport("search_median_s", searches[searches.size() / 2]);
  BenchReport("floor_s", floor);
  BenchReport("ratio", searchSeconds / floor);
  if (grepSeconds > 0) {
    BenchReport("grep_s", grepSeconds);
    BenchReport("ratio_to_grep", searchSeconds / grepSeconds);
  } else {
    std::fprintf(stderr, "grep did not run\n");
  }
  if (rgSeconds > 0) {
    BenchReport("rg_s", rgSeconds);
    BenchReport("ratio_to_rg", searchSeconds / rgSeconds);
  } else {
    std::fprintf(stderr, "rg did not run (not installed?)\n");
  }
  BenchReport("peak_rss_mib", static_cast<double>(usage.ru_maxrss) / 1024.0);
  if (result == SearchResult::FOUND)
    std::fprintf(stderr, "found at line %lld column %d\n",
                 static_cast<long long>(document.searchHit.startLine.value()),
                 document.searchHit.startColumn.value());
  else
    std::fprintf(stderr, "not found\n");
  FreeFileBuffer(fileBuffer);
  WinDestroyWindow(frame);
  return 0;
}

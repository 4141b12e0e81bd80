// Benchmark entry: the first argument names the benchmark, the rest are its own.
#include <cstdio>
#include <cstring>

#include "bench/bench.h"

namespace {

struct Benchmark {
  const char* name;
  int (*run)(int argc, char** argv);
  const char* usage;
};

// The usage text lists the entries in this order. A new benchmark needs its declaration in
// bench/bench.h and a row here.
const Benchmark benchmarks[] = {
    {"search", BenchSearch, "search FILE PATTERN [ignore] [hex] [numbers] [regex] [utf8]"},
    {"lines", BenchLines, "lines FILE"},
    {"read", BenchRead, "read FILE"},
    {"reopen", BenchReopen, "reopen FILE   (a file of 64 MiB or more; its pages are dropped)"},
    {"paint", BenchPaint, "paint FILE"},
    {"list", BenchList, "list DIR"},
    {"startup", BenchStartup, "startup [-n RUNS] [cold] [FILE]   (on the X display of $DISPLAY)"},
    {"print", BenchPrint, "print FILE [hex] [numbers]"},
    {"follow", BenchFollow, "follow [SECONDS]   (of appends at each rate; 5 without)"},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2) {
    for (const Benchmark& b : benchmarks) {
      // The program's and the benchmark's names are taken off, so argv[0] is the benchmark's first
      // own argument: for "lines FILE" it gets argc 1 and FILE in argv[0].
      if (std::strcmp(argv[1], b.name) == 0) return b.run(argc - 2, argv + 2);
    }
  }
  // Reached without a name as well as with an unknown one.
  std::fprintf(stderr, "usage:\n");
  for (const Benchmark& b : benchmarks) std::fprintf(stderr, "  %s %s\n", argv[0], b.usage);
  return 2;
}

// The floor that the benchmarks' figures are measured against.
#include <fcntl.h>
#include <unistd.h>

#include <vector>

#include "bench/bench.h"

double BenchFloorSeconds(const char* path, std::uint64_t* lineFeeds) {
  double start = BenchSeconds();
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  std::vector<unsigned char> chunk(65536);
  std::uint64_t count = 0;
  for (;;) {
    ssize_t n = read(fd, chunk.data(), chunk.size());
    if (n < 0) {
      close(fd);
      return -1;
    }
    if (n == 0) break;
    std::uint32_t inChunk = 0;
    for (ssize_t i = 0; i < n; ++i) inChunk += chunk[i] == '\n';
    count += inChunk;
  }
  close(fd);
  *lineFeeds = count;
  return BenchSeconds() - start;
}

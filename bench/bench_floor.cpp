// The floors that the benchmarks' figures are measured against.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "bench/bench.h"
#include "platform/byte_vectors.h"

namespace {

// Reads of 1 to 4 MiB cost the same here, a third less per byte than reads of
// 64 KiB; a page-aligned buffer, since the system copies into an unaligned one
// more slowly.
constexpr std::size_t READ_FLOOR_SIZE = 1u << 20;

// Each 64-byte step turns the comparison into a mask with one bit per byte, and its set bits are
// the line feeds. The tail shorter than a vector goes byte by byte, so nothing past size is read:
// 100 bytes take one vector step and 36 single ones.
WIDEST_VECTOR_CODE std::uint64_t CountWidest(const BYTE* bytes, std::size_t size) {
  std::uint64_t count = 0;
  std::size_t i = 0;
  for (; i + 64 <= size; i += 64) count += __builtin_popcountll(EqualBits(Load64(bytes + i), '\n'));
  for (; i < size; ++i) count += bytes[i] == '\n';
  return count;
}

WIDE_VECTOR_CODE std::uint64_t CountWide(const BYTE* bytes, std::size_t size) {
  std::uint64_t count = 0;
  std::size_t i = 0;
  for (; i + 32 <= size; i += 32)
    count += __builtin_popcount(Mask(Equal(Load32(bytes + i), Splat32('\n'))));
  for (; i < size; ++i) count += bytes[i] == '\n';
  return count;
}

std::uint64_t CountNarrow(const BYTE* bytes, std::size_t size) {
  std::uint64_t count = 0;
  std::size_t i = 0;
  for (; i + 16 <= size; i += 16)
    count += __builtin_popcount(Mask(Equal(Load16(bytes + i), Splat16('\n'))));
  for (; i < size; ++i) count += bytes[i] == '\n';
  return count;
}

// The buffer comes from aligned_alloc, which must be paired with free; unique_ptr's own deleter
// would use delete.
struct Free {
  void operator()(BYTE* bytes) const { std::free(bytes); }
};

}  // namespace

double BenchFloorSeconds(const char* path, std::uint64_t* lineFeeds) {
  double start = BenchSeconds();
  // aligned_alloc wants a size that is a multiple of the alignment; 1 MiB is 256 times 4096.
  std::unique_ptr<BYTE, Free> buffer(static_cast<BYTE*>(std::aligned_alloc(4096, READ_FLOOR_SIZE)));
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  // Either step can fail alone, so a descriptor that did open is closed before giving up.
  if (fd < 0 || !buffer) {
    if (fd >= 0) close(fd);
    return -1;
  }
  // Chosen once, before the loop, from what the processor supports, widest first.
  std::uint64_t (*count)(const BYTE*, std::size_t) = WidestVectors() ? CountWidest
                                                     : WideVectors() ? CountWide
                                                                     : CountNarrow;
  std::uint64_t total = 0;
  for (;;) {
    ssize_t n = read(fd, buffer.get(), READ_FLOOR_SIZE);
    if (n < 0) {
      close(fd);
      return -1;
    }
    if (n == 0) break;
    // Only the n bytes just read count: after a short read the rest of the buffer still holds
    // bytes of the read before.
    total += count(buffer.get(), static_cast<std::size_t>(n));
  }
  close(fd);
  *lineFeeds = total;
  return BenchSeconds() - start;
}

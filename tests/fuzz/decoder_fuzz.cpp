// Every decoder over any bytes: a file of the format its first bytes name (or
// the one the first byte picks, the rest being the file) is read to its end in
// blocks, then read again at places the input picks, each time from the nearest
// access point; the second reading must give the first one's bytes, and
// nothing may read outside its buffers.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "document/compressed_content.h"
#include "platform/files.h"

namespace {

// Enough content to pass several access points of a stateless format.
constexpr std::size_t CONTENT_LIMIT = 8u << 20;
constexpr ULONG READ_SIZE = 65535;

const std::string& ScratchPath() {
  static const std::string path =
      "/dev/shm/scanlet-fuzz-decoder-" + std::to_string(getpid()) + ".z";
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  Compression format = DetectCompression(data, size);
  if (format == Compression::NONE) {
    const Compression picked[] = {Compression::GZIP, Compression::XZ, Compression::ZSTD,
                                  Compression::BZIP2};
    format = picked[data[0] % 4];
    ++data;
    --size;
  }
  FILE* out = std::fopen(ScratchPath().c_str(), "wb");
  if (!out) std::abort();
  std::fwrite(data, 1, size, out);
  std::fclose(out);

  HFILE file = 0, content = 0;
  ULONG action = 0;
  if (!DosOpen(ScratchPath().c_str(), &file, &action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS,
               OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE))
    std::abort();
  std::shared_ptr<CompressedContent> shared;
  if (!OpenCompressedContent(file, format, &content, &shared)) std::abort();
  DosClose(file);

  std::vector<BYTE> whole;
  std::vector<BYTE> block(READ_SIZE);
  for (;;) {
    ULONG got = 0;
    if (!DosReadAt(content, FileOffset{whole.size()}, block.data(), READ_SIZE, &got)) break;
    whole.insert(whole.end(), block.begin(), block.begin() + got);
    if (got < READ_SIZE || whole.size() >= CONTENT_LIMIT) break;
  }
  // A second handle, as the main thread's re-reads have, at offsets the input picks.
  HFILE again = 0;
  if (!DosDupHandle(content, &again)) std::abort();
  for (std::size_t k = 0; k + 4 <= size && k < 64; k += 4) {
    std::uint32_t pick;
    std::memcpy(&pick, data + k, 4);
    std::uint64_t at = whole.empty() ? 0 : pick % whole.size();
    ULONG want = static_cast<ULONG>(std::min<std::uint64_t>(READ_SIZE, whole.size() - at));
    ULONG got = 0;
    if (!DosReadAt(again, FileOffset{at}, block.data(), want, &got)) std::abort();
    if (got != want || (got > 0 && std::memcmp(block.data(), whole.data() + at, got) != 0))
      std::abort();
  }
  DosClose(again);
  DosClose(content);
  return 0;
}

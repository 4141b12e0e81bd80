// Recognising a compressed file by its magic bytes.
#include "document/compression.h"

#include <cstring>

Compression DetectCompression(const BYTE* bytes, std::size_t size) {
  struct Magic {
    Compression format;
    const char* bytes;
    std::size_t size;
  };
  static const Magic magics[] = {
      {Compression::GZIP, "\x1f\x8b\x08", 3},
      {Compression::XZ, "\xfd\x37\x7a\x58\x5a\x00", 6},  // 0xFD "7zXZ" 0
      {Compression::ZSTD, "\x28\xb5\x2f\xfd", 4},
      // The block size digit follows "BZh"; the first block's magic follows it.
      {Compression::BZIP2, "BZh", 3},
  };
  for (const Magic& m : magics) {
    if (size < m.size || std::memcmp(bytes, m.bytes, m.size) != 0) continue;
    if (m.format == Compression::BZIP2 && (size < 4 || bytes[3] < '1' || bytes[3] > '9')) continue;
    return m.format;
  }
  return Compression::NONE;
}

const char* CompressionName(Compression format) {
  switch (format) {
    case Compression::GZIP:
      return "gzip";
    case Compression::XZ:
      return "xz";
    case Compression::ZSTD:
      return "zstd";
    case Compression::BZIP2:
      return "bzip2";
    case Compression::NONE:
      break;
  }
  return "";
}

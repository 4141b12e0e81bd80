// The compressed formats a file is recognised as by its first bytes, and the names
// the window title gives them.
#pragma once

#include <cstddef>

#include "platform/types.h"

enum class Compression { NONE, GZIP, XZ, ZSTD, BZIP2 };

// The bytes a file must start with to be recognised: the longest magic.
inline constexpr std::size_t COMPRESSION_MAGIC_SIZE = 6;

// The format whose magic the file's first `size` bytes begin with; NONE for any
// other file, however it is named.
Compression DetectCompression(const BYTE* bytes, std::size_t size);

// "gzip", "xz", "zstd", "bzip2"; empty for NONE.
const char* CompressionName(Compression format);

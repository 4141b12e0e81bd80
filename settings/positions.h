// Numbers of the document: line numbers and counts are signed (a negative line is
// no line), file offsets unsigned; both 64-bit, so no file is too large.
#pragma once

#include <cstdint>

using LineNumber = std::int64_t;
using LineCount = std::int64_t;
using FileOffset = std::uint64_t;

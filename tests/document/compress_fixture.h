// Compressed files for the tests, made with the formats' own libraries.
#pragma once

#include <string>

#include "document/compression.h"

// content compressed in format as `pieces` members, frames or streams one after
// the other (xz: one stream of that many blocks), as the parallel compressors
// write them. A zstd frame and an xz block carry a check, as their tools write;
// zstdWindowLog, when not 0, sets a zstd frame's window (1 << it bytes).
std::string Compress(Compression format, const std::string& content, int pieces = 1,
                     int zstdWindowLog = 0);

// Lines of log text up to size bytes: "2026-12-21 ... line N ...\n".
std::string LogLines(std::size_t size);

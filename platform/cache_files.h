// Files the program keeps between runs in the user's cache folder: each written
// whole or not at all, and the folder kept under a bound, least recently used
// files first out. Nothing here ever reports a failure to the user: a cache that
// cannot be used only means that nothing is kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/types.h"

// The folder `name` of the program's cache, $XDG_CACHE_HOME/Scanlet/name (a
// relative XDG_CACHE_HOME is ignored: ~/.cache/Scanlet/name), made where missing
// with mode 0700. false when it cannot be made or is not the user's own
// directory: another user's folder could hand us files of their making.
bool OpenCacheFolder(const char* name, std::string* folder);

// The whole of folder/name into *bytes; false when it is missing, unreadable, not
// a regular file or larger than maxSize. A file read counts as just used.
bool ReadCacheFile(const std::string& folder, const std::string& name, std::uint64_t maxSize,
                   std::vector<BYTE>* bytes);

// Replaces folder/name by the bytes through a temporary file and a rename, so
// that a reader finds the old file or the new one, never a part of one. false
// on any failure (a full disk, a folder that cannot be written), which leaves
// no temporary file behind.
bool WriteCacheFile(const std::string& folder, const std::string& name, const void* bytes,
                    std::size_t size);

// Removes folder/name where it is there.
void RemoveCacheFile(const std::string& folder, const std::string& name);

// Removes the least recently used files of folder until the rest hold at most
// bound bytes.
void TrimCacheFolder(const std::string& folder, std::uint64_t bound);

// The scratch file a fuzz target writes its input to and opens as the viewer
// opens a document.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <string>

#include "document/block_reader.h"
#include "document/file_buffer.h"
#include "platform/files.h"
#include "tests/fuzz/fuzz_check.h"

// /tmp/scanlet-fuzz-NAME-PID: a target's own, whatever else runs beside it;
// scripts/fuzz.sh removes it by that name when the target ends.
inline std::string FuzzFilePath(const char* name) {
  return "/tmp/scanlet-fuzz-" + std::string(name) + "-" + std::to_string(getpid());
}

inline HFILE OpenFuzzFile(const std::string& path) {
  HFILE file = 0;
  ULONG action;
  Check(DosOpen(path.c_str(), &file, &action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS,
                OPEN_SHARE_DENYNONE | OPEN_ACCESS_READONLY));
  return file;
}

// The file of size bytes at path read into buffer as the reader thread reads it,
// through a handle of its own beside the buffer's.
inline void LoadFuzzFile(FileBuffer& buffer, const std::string& path, std::uint64_t size) {
  HFILE main = OpenFuzzFile(path);
  Check(ResetFileBuffer(buffer, FileOffset(size)));
  buffer.fileHandle = main;
  buffer.documentName[path.copy(buffer.documentName, DOCUMENT_NAME_SIZE - 1)] = '\0';
  HFILE reader = OpenFuzzFile(path);
  ReadAllBlocks(buffer, reader);
  DosClose(reader);
}

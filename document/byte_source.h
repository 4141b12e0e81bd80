// Where the reader's bytes come from: anything that reads at an offset, the
// viewed file itself or a stream made from it.
#pragma once

#include "platform/files.h"
#include "platform/positions.h"
#include "platform/types.h"

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads up to count bytes at offset into to; fewer only at the source's end
  // (*got is 0 there). FALSE when the bytes cannot be read.
  virtual BOOL ReadAt(FileOffset offset, BYTE* to, ULONG count, ULONG* got) = 0;
};

// The bytes of an open file, through a handle the caller keeps open.
class FileSource final : public ByteSource {
 public:
  explicit FileSource(HFILE file) : file_(file) {}
  BOOL ReadAt(FileOffset offset, BYTE* to, ULONG count, ULONG* got) override {
    return DosReadAt(file_, offset, to, count, got);
  }

 private:
  HFILE file_;
};

// The compressed bytes a decoder takes in, read from the file in large pieces.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/files.h"
#include "platform/types.h"

class CompressedInput {
 public:
  explicit CompressedInput(HFILE file);
  // Goes on from the file's byte `position`.
  void Seek(std::uint64_t position);
  // Reads the next piece when all was taken; false on a read error. At the end of
  // the file Available() stays 0.
  bool Fill();
  // Reads on until count bytes (at most a piece) lie in one run, or the file
  // ends first; false on a read error.
  bool Gather(std::size_t count);
  const BYTE* Next() const { return buffer_.data() + begin_; }
  std::size_t Available() const { return end_ - begin_; }
  void Take(std::size_t count) { begin_ += count; }
  // The file's byte Next() stands for.
  std::uint64_t Position() const { return start_ + begin_; }
  // Every byte of the file has been taken.
  bool AtEnd() const { return atEnd_ && begin_ == end_; }

 private:
  HFILE file_;
  std::vector<BYTE> buffer_;
  std::uint64_t start_ = 0;  // where buffer_ was read from
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  bool atEnd_ = false;
};

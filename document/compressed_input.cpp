// Reading the compressed bytes.
#include "document/compressed_input.h"

namespace {

// Large enough that a decoder's reads cost little beside its work.
constexpr std::size_t PIECE_SIZE = 256 * 1024;

}  // namespace

CompressedInput::CompressedInput(HFILE file) : file_(file), buffer_(PIECE_SIZE) {}

void CompressedInput::Seek(std::uint64_t position) {
  start_ = position;
  begin_ = end_ = 0;
  atEnd_ = false;
}

bool CompressedInput::Fill() {
  if (begin_ < end_ || atEnd_) return true;
  start_ += end_;
  begin_ = end_ = 0;
  ULONG got = 0;
  if (!DosReadAt(file_, FileOffset{start_}, buffer_.data(), PIECE_SIZE, &got)) return false;
  end_ = got;
  atEnd_ = got == 0;
  return true;
}

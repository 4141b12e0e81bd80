// Reading the compressed bytes.
#include "document/compressed_input.h"

#include <algorithm>
#include <cstring>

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
  // True does not promise bytes: at the file's end it returns with none held.
  if (begin_ < end_ || atEnd_) return true;
  start_ += end_;
  begin_ = end_ = 0;
  ULONG got = 0;
  if (!DosReadAt(file_, FileOffset{start_}, buffer_.data(), PIECE_SIZE, &got)) return false;
  end_ = got;
  atEnd_ = got == 0;
  return true;
}

bool CompressedInput::Gather(std::size_t count) {
  // Without this cap, a full buffer would leave no room to read, and the zero bytes got would pass
  // for the file's end.
  count = std::min(count, PIECE_SIZE);
  while (Available() < count && !atEnd_) {
    std::memmove(buffer_.data(), buffer_.data() + begin_, Available());
    // start_ gains what end_ loses, so the next read's offset is unchanged: start_ 0, begin_ 100,
    // end_ 150 become 100, 0, 50, still reading at 150.
    start_ += begin_;
    end_ -= begin_;
    begin_ = 0;
    ULONG got = 0;
    if (!DosReadAt(file_, FileOffset{start_ + end_}, buffer_.data() + end_,
                   static_cast<ULONG>(PIECE_SIZE - end_), &got))
      return false;
    end_ += got;
    atEnd_ = got == 0;
  }
  return true;
}

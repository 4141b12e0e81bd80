// bzip2 through libbz2. A bzip2 block is decoded with nothing from the blocks
// before it, but blocks start at any bit, and libbz2 starts only at a stream's
// head: so each block is handed to libbz2 as a stream of its own, its bits
// moved to a byte boundary behind a stream head and followed by a stream end
// whose check is the block's own. Every block's start is then an access point:
// its bit position, found by its 48-bit magic, and its content offset. Streams
// follow each other (the parallel compressors write one for each block); bytes
// after the last that begin no stream are ignored, as bzip2 itself does.
#include <bzlib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "document/decoder.h"

namespace {

constexpr std::uint64_t BLOCK_MAGIC = 0x314159265359;
constexpr std::uint64_t END_MAGIC = 0x177245385090;
constexpr std::uint64_t MAGIC_MASK = (std::uint64_t{1} << 48) - 1;
// Bits of a block before its data: the magic and the block's check.
constexpr std::uint64_t BLOCK_HEAD_BITS = 48 + 32;
// The largest block size: room for any block of any stream.
constexpr char STREAM_HEAD[] = "BZh9";

class Bzip2Decoder final : public Decoder {
 public:
  using Decoder::Decoder;
  ~Bzip2Decoder() override { EndStream(); }

  bool Restart(const AccessPoint& point) override;
  DecodeResult Decode(BYTE* out, ULONG behind, ULONG room, ULONG* produced) override;

 private:
  // The compressed file's bytes from `start` on, as many as `count` where the
  // file has them; false on a read error.
  bool Load(std::uint64_t start, std::size_t count);
  int Bit(std::uint64_t position) const {
    std::uint64_t byte = (position >> 3) - rawStart_;
    return (raw_[byte] >> (7 - (position & 7))) & 1;
  }
  // Where the block at bit `start` ends: at the next block's magic or at its
  // stream's end. false with *result set when the file ends first.
  bool FindBlockEnd(std::uint64_t start, std::uint64_t* end, bool* streamEnds,
                    DecodeResult* result);
  // The block at bit `start`, a stream of its own, into synthetic_.
  bool PrepareBlock(DecodeResult* result);
  // The first block of the stream at byte `head`, if a stream starts there.
  bool StreamAt(std::uint64_t head, DecodeResult* result);
  void EndStream();

  std::vector<BYTE> raw_;
  std::uint64_t rawStart_ = 0;
  std::vector<BYTE> synthetic_;
  bz_stream stream_{};
  bool streaming_ = false;
  bool done_ = false;
  std::uint64_t block_ = 0;  // bit position of the block being decoded
  std::uint64_t blockEnd_ = 0;
  bool streamEnds_ = false;  // blockEnd_ is the stream's end, not another block
  bool prepared_ = false;
  std::uint64_t output_ = 0;
  std::uint64_t nextPoint_ = 0;
};

bool Bzip2Decoder::Load(std::uint64_t start, std::size_t count) {
  if (start >= rawStart_ && start + count <= rawStart_ + raw_.size()) return true;
  raw_.resize(count);
  ULONG got = 0;
  if (!DosReadAt(file_, FileOffset{start}, raw_.data(), static_cast<ULONG>(count), &got))
    return false;
  raw_.resize(got);
  rawStart_ = start;
  return true;
}

bool Bzip2Decoder::FindBlockEnd(std::uint64_t start, std::uint64_t* end, bool* streamEnds,
                                DecodeResult* result) {
  // A block's compressed bits are at most a little over its 900 kB; begin
  // with a window of that and widen it for a block that is longer.
  std::size_t window = 1u << 20;
  std::uint64_t from = start >> 3;
  std::uint64_t scanned = start + BLOCK_HEAD_BITS;
  std::uint64_t shift = 0;
  bool primed = false;
  for (;;) {
    if (!Load(from, window)) {
      *result = Fail("the compressed file could not be read");
      return false;
    }
    std::uint64_t limit = (rawStart_ + raw_.size()) * 8;
    if (!primed) {
      // The 48 bits before the first one that may end a magic.
      for (std::uint64_t p = scanned - 48; p < scanned; ++p) shift = (shift << 1) | Bit(p);
      primed = true;
    }
    for (; scanned < limit; ++scanned) {
      shift = (shift << 1) | Bit(scanned);
      std::uint64_t last = shift & MAGIC_MASK;
      if (last == BLOCK_MAGIC || last == END_MAGIC) {
        *end = scanned + 1 - 48;
        *streamEnds = last == END_MAGIC;
        return true;
      }
    }
    if (raw_.size() < window) {
      input_.Seek(start >> 3);
      *result = Fail("the compressed file ends before its content does");
      return false;
    }
    window *= 2;
  }
}

bool Bzip2Decoder::PrepareBlock(DecodeResult* result) {
  if (!FindBlockEnd(block_, &blockEnd_, &streamEnds_, result)) return false;
  // The stream head, the block's bits moved to the byte boundary after it, a
  // stream end and the block's check as the stream's (a stream of one block).
  std::uint64_t bits = blockEnd_ - block_;
  std::uint64_t total = 32 + bits + 48 + 32;
  synthetic_.assign((total + 7) / 8, 0);
  std::memcpy(synthetic_.data(), STREAM_HEAD, 4);
  std::uint64_t at = 32;
  auto put = [&](int bit) {
    if (bit) synthetic_[at >> 3] |= static_cast<BYTE>(0x80 >> (at & 7));
    ++at;
  };
  std::uint64_t check = 0;
  for (std::uint64_t p = block_; p < blockEnd_; ++p) {
    int bit = Bit(p);
    put(bit);
    if (p >= block_ + 48 && p < block_ + BLOCK_HEAD_BITS) check = (check << 1) | bit;
  }
  for (int k = 47; k >= 0; --k) put(static_cast<int>((END_MAGIC >> k) & 1));
  for (int k = 31; k >= 0; --k) put(static_cast<int>((check >> k) & 1));
  EndStream();
  stream_ = bz_stream{};
  if (BZ2_bzDecompressInit(&stream_, 0, 0) != BZ_OK) {
    *result = Fail("out of memory");
    return false;
  }
  streaming_ = true;
  stream_.next_in = reinterpret_cast<char*>(synthetic_.data());
  stream_.avail_in = static_cast<unsigned>(synthetic_.size());
  input_.Seek(block_ >> 3);
  prepared_ = true;
  return true;
}

// A stream's check follows its end, then padding to a byte.
std::uint64_t NextStreamHead(std::uint64_t end) {
  return (end + 48 + 32 + 7) / 8;
}

bool Bzip2Decoder::StreamAt(std::uint64_t next, DecodeResult* result) {
  BYTE head[4];
  ULONG got = 0;
  if (!DosReadAt(file_, FileOffset{next}, head, 4, &got)) {
    *result = Fail("the compressed file could not be read");
    return false;
  }
  input_.Seek(next);
  if (got < 4 || std::memcmp(head, "BZh", 3) != 0 || head[3] < '1' || head[3] > '9') {
    *result = DecodeResult::END;
    return false;
  }
  block_ = (next + 4) * 8;
  return true;
}

void Bzip2Decoder::EndStream() {
  if (streaming_) BZ2_bzDecompressEnd(&stream_);
  streaming_ = false;
}

bool Bzip2Decoder::Restart(const AccessPoint& point) {
  EndStream();
  prepared_ = false;
  done_ = false;
  output_ = point.output;
  nextPoint_ = points_.NextAfter(ACCESS_SPAN);
  input_.Seek(point.input);
  if (point.input == 0 && point.bits == 0) {
    // The file's start: its first stream's head, then its first block.
    DecodeResult result = DecodeResult::MORE;
    done_ = !StreamAt(0, &result);
    return result != DecodeResult::DAMAGED;
  }
  block_ = point.input * 8 + static_cast<std::uint64_t>(point.bits);
  return true;
}

DecodeResult Bzip2Decoder::Decode(BYTE* out, ULONG, ULONG room, ULONG* produced) {
  *produced = 0;
  DecodeResult result = DecodeResult::MORE;
  while (*produced < room) {
    if (done_) return DecodeResult::END;
    if (!prepared_) {
      if (!Load(block_ >> 3, 1u << 20)) return Fail("the compressed file could not be read");
      if ((block_ >> 3) + 7 > rawStart_ + raw_.size())
        return Fail("the compressed file ends before its content does");
      std::uint64_t magic = 0;
      for (std::uint64_t p = block_; p < block_ + 48; ++p) magic = (magic << 1) | Bit(p);
      if (magic == END_MAGIC) {
        // No block before the stream's end: an empty stream.
        if (!StreamAt(NextStreamHead(block_), &result)) {
          done_ = true;
          return result;
        }
        continue;
      }
      if (magic != BLOCK_MAGIC) return Fail("damaged data");
      if (output_ >= nextPoint_) {
        AccessPoint point;
        point.output = output_;
        point.input = block_ >> 3;
        point.bits = static_cast<int>(block_ & 7);
        if (points_.Offer(point, ACCESS_SPAN)) nextPoint_ = points_.NextAfter(ACCESS_SPAN);
      }
      if (!PrepareBlock(&result)) return result;
    }
    stream_.next_out = reinterpret_cast<char*>(out + *produced);
    stream_.avail_out = room - *produced;
    int ret = BZ2_bzDecompress(&stream_);
    ULONG made = room - *produced - stream_.avail_out;
    *produced += made;
    output_ += made;
    if (ret == BZ_STREAM_END) {
      prepared_ = false;
      EndStream();
      if (streamEnds_) {
        if (!StreamAt(NextStreamHead(blockEnd_), &result)) {
          done_ = true;
          return result;
        }
      } else {
        block_ = blockEnd_;
      }
      continue;
    }
    if (ret == BZ_MEM_ERROR) return Fail("out of memory");
    if (ret != BZ_OK) return Fail("damaged data");
    if (stream_.avail_in == 0 && stream_.avail_out > 0) return Fail("damaged data");
  }
  return result;
}

}  // namespace

std::unique_ptr<Decoder> MakeBzip2Decoder(HFILE file, AccessPoints& points) {
  return std::make_unique<Bzip2Decoder>(file, points);
}

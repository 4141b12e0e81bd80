// bzip2 through libbz2. Streams follow each other (the parallel compressors
// write one for each block); a stream's start is an access point, since its
// decoding begins afresh; inside a stream the library keeps no state that can
// be set up again, and a block is decoded from its stream's start.
#include <bzlib.h>

#include <cstring>

#include "document/decoder.h"

namespace {

class Bzip2Decoder final : public Decoder {
 public:
  using Decoder::Decoder;
  ~Bzip2Decoder() override {
    if (ready_) BZ2_bzDecompressEnd(&stream_);
  }

  bool Restart(const AccessPoint& point) override;
  DecodeResult Decode(BYTE* out, ULONG behind, ULONG room, ULONG* produced) override;

 private:
  bool Begin();

  bz_stream stream_{};
  bool ready_ = false;
  bool inStream_ = false;
  std::uint64_t output_ = 0;
};

bool Bzip2Decoder::Begin() {
  if (ready_) BZ2_bzDecompressEnd(&stream_);
  stream_ = bz_stream{};
  ready_ = BZ2_bzDecompressInit(&stream_, 0, 0) == BZ_OK;
  return ready_;
}

bool Bzip2Decoder::Restart(const AccessPoint& point) {
  input_.Seek(point.input);
  output_ = point.output;
  inStream_ = false;
  return Begin();
}

DecodeResult Bzip2Decoder::Decode(BYTE* out, ULONG, ULONG room, ULONG* produced) {
  *produced = 0;
  DecodeResult result = DecodeResult::MORE;
  while (*produced < room) {
    if (!input_.Fill()) return Fail("the compressed file could not be read");
    if (!inStream_) {
      if (input_.AtEnd()) return DecodeResult::END;
      // Bytes after the last stream that begin no stream are ignored.
      BYTE head[3];
      ULONG got = 0;
      if (!DosReadAt(file_, FileOffset{input_.Position()}, head, 3, &got))
        return Fail("the compressed file could not be read");
      if (got < 3 || std::memcmp(head, "BZh", 3) != 0) return DecodeResult::END;
      if (!ready_ && !Begin()) return Fail("out of memory");
      AccessPoint point;
      point.output = output_;
      point.input = input_.Position();
      points_.Offer(point, ACCESS_STATELESS_SPAN);
      inStream_ = true;
    }
    if (input_.AtEnd()) return Fail("the compressed file ends inside a stream");
    stream_.next_in = reinterpret_cast<char*>(const_cast<BYTE*>(input_.Next()));
    stream_.avail_in = static_cast<unsigned>(input_.Available());
    stream_.next_out = reinterpret_cast<char*>(out + *produced);
    stream_.avail_out = room - *produced;
    int ret = BZ2_bzDecompress(&stream_);
    input_.Take(input_.Available() - stream_.avail_in);
    ULONG made = room - *produced - stream_.avail_out;
    *produced += made;
    output_ += made;
    if (ret == BZ_STREAM_END) {
      inStream_ = false;
      BZ2_bzDecompressEnd(&stream_);
      ready_ = false;
      continue;
    }
    if (ret == BZ_DATA_ERROR || ret == BZ_DATA_ERROR_MAGIC) return Fail("damaged data");
    if (ret == BZ_MEM_ERROR) return Fail("out of memory");
    if (ret != BZ_OK) return Fail("damaged data");
  }
  return result;
}

}  // namespace

std::unique_ptr<Decoder> MakeBzip2Decoder(HFILE file, AccessPoints& points) {
  return std::make_unique<Bzip2Decoder>(file, points);
}

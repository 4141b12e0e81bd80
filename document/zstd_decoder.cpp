// zstd through libzstd. Every frame starts a decoding afresh, so a frame's
// start is an access point; inside a frame the library keeps no state that can
// be set up again, and a block is decoded from its frame's start.
#include <zstd.h>

#include "document/decoder.h"

namespace {

class ZstdDecoder final : public Decoder {
 public:
  using Decoder::Decoder;
  ~ZstdDecoder() override { ZSTD_freeDCtx(context_); }

  bool Restart(const AccessPoint& point) override;
  DecodeResult Decode(BYTE* out, ULONG behind, ULONG room, ULONG* produced) override;

 private:
  ZSTD_DCtx* context_ = nullptr;
  bool inFrame_ = false;
  std::uint64_t output_ = 0;
};

bool ZstdDecoder::Restart(const AccessPoint& point) {
  if (!context_) context_ = ZSTD_createDCtx();
  if (!context_) return false;
  ZSTD_DCtx_reset(context_, ZSTD_reset_session_only);
  input_.Seek(point.input);
  output_ = point.output;
  inFrame_ = false;
  return true;
}

DecodeResult ZstdDecoder::Decode(BYTE* out, ULONG, ULONG room, ULONG* produced) {
  *produced = 0;
  DecodeResult result = DecodeResult::MORE;
  while (*produced < room) {
    if (!input_.Fill()) return Fail("the compressed file could not be read");
    if (input_.AtEnd()) {
      if (!inFrame_) return DecodeResult::END;
      return Fail("the compressed file ends inside a frame");
    }
    if (!inFrame_) {
      AccessPoint point;
      point.output = output_;
      point.input = input_.Position();
      points_.Offer(point, ACCESS_STATELESS_SPAN);
    }
    ZSTD_inBuffer in{input_.Next(), input_.Available(), 0};
    ZSTD_outBuffer to{out + *produced, room - *produced, 0};
    std::size_t left = ZSTD_decompressStream(context_, &to, &in);
    input_.Take(in.pos);
    *produced += static_cast<ULONG>(to.pos);
    output_ += to.pos;
    if (ZSTD_isError(left)) return Fail(ZSTD_getErrorName(left));
    inFrame_ = left != 0;
  }
  return result;
}

}  // namespace

std::unique_ptr<Decoder> MakeZstdDecoder(HFILE file, AccessPoints& points) {
  return std::make_unique<ZstdDecoder>(file, points);
}

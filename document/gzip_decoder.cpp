// gzip through zlib, with access points in the middle of a member: at the end of
// a deflate block, the bit position and the last 32 KiB of output are all the
// decoder needs to go on, set up again with inflatePrime and
// inflateSetDictionary. Members follow each other (concatenated files); bytes
// after the last that are no member are ignored, as gzip itself does.
#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "document/decoder.h"

namespace {

constexpr ULONG WINDOW_SIZE = 32768;

class GzipDecoder final : public Decoder {
 public:
  using Decoder::Decoder;
  ~GzipDecoder() override {
    if (ready_) inflateEnd(&stream_);
  }

  bool Restart(const AccessPoint& point) override;
  DecodeResult Decode(BYTE* out, ULONG behind, ULONG room, ULONG* produced) override;

 private:
  enum class State { INFLATE, TRAILER, NEXT_MEMBER };
  // A member's head where the next bytes start one; false at its end.
  bool MemberFollows(DecodeResult* result);
  void OfferPoint(const BYTE* end, ULONG before);

  z_stream stream_{};
  bool ready_ = false;
  State state_ = State::INFLATE;
  // A member entered at a point is inflated raw: its trailer is then skipped here.
  bool raw_ = false;
  ULONG trailerLeft_ = 0;
  std::uint64_t output_ = 0;
  std::uint64_t nextPoint_ = 0;
};

bool GzipDecoder::Restart(const AccessPoint& point) {
  if (ready_) inflateEnd(&stream_);
  ready_ = false;
  stream_ = z_stream{};
  input_.Seek(point.input);
  output_ = point.output;
  nextPoint_ = points_.NextAfter(ACCESS_SPAN);
  state_ = State::INFLATE;
  raw_ = point.input != 0;
  // 16 + 15: a gzip member with the largest window.
  if (inflateInit2(&stream_, raw_ ? -15 : 16 + 15) != Z_OK) return false;
  ready_ = true;
  if (!raw_) return true;
  if (point.bits) {
    BYTE partial = 0;
    ULONG got = 0;
    if (!DosReadAt(file_, FileOffset{point.input - 1}, &partial, 1, &got) || got != 1) return false;
    inflatePrime(&stream_, point.bits, partial >> (8 - point.bits));
  }
  BYTE window[WINDOW_SIZE];
  uLongf size = point.windowSize;
  if (size > WINDOW_SIZE || uncompress(window, &size, point.window.data(),
                                       static_cast<uLong>(point.window.size())) != Z_OK)
    return false;
  return inflateSetDictionary(&stream_, window, static_cast<uInt>(size)) == Z_OK;
}

void GzipDecoder::OfferPoint(const BYTE* end, ULONG before) {
  AccessPoint point;
  point.output = output_;
  point.input = input_.Position();
  point.bits = stream_.data_type & 7;
  point.windowSize = static_cast<ULONG>(std::min<std::uint64_t>(WINDOW_SIZE, output_));
  // The window must be the content right before the point: a pass begun at a
  // point holds less of it until it has gone a window further.
  if (before < point.windowSize) return;
  uLongf size = compressBound(point.windowSize);
  point.window.resize(size);
  if (compress2(point.window.data(), &size, end - point.windowSize, point.windowSize, 1) != Z_OK)
    return;
  point.window.resize(size);
  point.window.shrink_to_fit();
  points_.Offer(std::move(point), ACCESS_SPAN);
  nextPoint_ = points_.NextAfter(ACCESS_SPAN);
}

bool GzipDecoder::MemberFollows(DecodeResult* result) {
  BYTE head[2];
  ULONG got = 0;
  if (!DosReadAt(file_, FileOffset{input_.Position()}, head, 2, &got)) {
    *result = Fail("the compressed file could not be read");
    return false;
  }
  if (got == 2 && head[0] == 0x1f && head[1] == 0x8b) return true;
  *result = DecodeResult::END;
  return false;
}

DecodeResult GzipDecoder::Decode(BYTE* out, ULONG behind, ULONG room, ULONG* produced) {
  *produced = 0;
  DecodeResult result = DecodeResult::MORE;
  while (*produced < room) {
    if (state_ == State::TRAILER) {
      while (trailerLeft_ > 0) {
        if (!FillOrFail(&result)) return result;
        std::size_t take = std::min<std::size_t>(trailerLeft_, input_.Available());
        input_.Take(take);
        trailerLeft_ -= static_cast<ULONG>(take);
      }
      state_ = State::NEXT_MEMBER;
    }
    if (state_ == State::NEXT_MEMBER) {
      if (!MemberFollows(&result)) return result;
      if (inflateReset2(&stream_, 16 + 15) != Z_OK) return Fail("zlib could not start a member");
      raw_ = false;
      state_ = State::INFLATE;
    }
    if (!input_.Available() && !FillOrFail(&result)) return result;
    stream_.next_in = const_cast<Bytef*>(input_.Next());
    stream_.avail_in = static_cast<uInt>(input_.Available());
    stream_.next_out = out + *produced;
    stream_.avail_out = room - *produced;
    // Stopping at every block costs a little: only where a point is due.
    bool pointDue = output_ >= nextPoint_;
    int ret = inflate(&stream_, pointDue ? Z_BLOCK : Z_NO_FLUSH);
    input_.Take(input_.Available() - stream_.avail_in);
    ULONG made = room - *produced - stream_.avail_out;
    *produced += made;
    output_ += made;
    if (ret == Z_STREAM_END) {
      // In a gzip member zlib has read and checked the trailer itself.
      state_ = raw_ ? State::TRAILER : State::NEXT_MEMBER;
      trailerLeft_ = 8;
      continue;
    }
    if (ret != Z_OK && ret != Z_BUF_ERROR)
      return Fail(stream_.msg          ? stream_.msg
                  : ret == Z_MEM_ERROR ? "out of memory"
                                       : "damaged data");
    if (pointDue && (stream_.data_type & 0xc0) == 0x80)
      OfferPoint(out + *produced, behind + *produced);
  }
  return result;
}

}  // namespace

std::unique_ptr<Decoder> MakeGzipDecoder(HFILE file, AccessPoints& points) {
  return std::make_unique<GzipDecoder>(file, points);
}

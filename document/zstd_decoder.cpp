// zstd through libzstd's buffer-less decoding, which decodes each block into a
// round buffer of ours, so the output a later block may refer to lies where we
// can copy it. A frame's start is an access point that needs nothing; a point
// inside a frame, at a block's start, is the decoder's context (its tables and
// repeat offsets) kept as it was there, with the frame's window of output
// before it, compressed. A restart copies that context and hands it the window
// as history of its own.
#define ZSTD_STATIC_LINKING_ONLY
// ZSTD_copyDCtx is marked for removal in a later libzstd; this one has it, and
// it is the only way to take a context's state within a frame.
#define ZSTD_DISABLE_DEPRECATE_WARNINGS
#include <zstd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "document/decoder.h"

namespace {

// A frame that asks for more is refused, as libzstd's own streaming decoder
// refuses it unless told otherwise.
constexpr std::uint64_t WINDOW_LIMIT = std::uint64_t{1} << 27;
// A frame with a larger window has no points inside it: each would hold as
// much as the window, and decoding it from its start is what is left.
constexpr std::uint64_t INNER_WINDOW_LIMIT = 8u << 20;
// Points inside a frame stand this many windows apart (at least ACCESS_SPAN),
// so that compressing a window costs little beside decoding the span.
constexpr std::uint64_t INNER_SPAN_WINDOWS = 16;
// Points inside frames stop once all the points hold this much.
constexpr std::size_t INNER_POINTS_LIMIT = 64u << 20;
// Windows are compressed quickly: a point is made while the file is read.
constexpr int WINDOW_LEVEL = 1;

// A context as it was at a point. Contexts copied from it keep pointers to
// its tables, so it is never used again and lives as long as the points do.
class ZstdState final : public DecoderState {
 public:
  ZstdState(ZSTD_DCtx* context, std::uint64_t window, std::uint64_t frameOutput)
      : context_(context), windowSize_(window), frameOutput_(frameOutput) {}
  ~ZstdState() override { ZSTD_freeDCtx(context_); }
  ZstdState(const ZstdState&) = delete;
  ZstdState& operator=(const ZstdState&) = delete;
  std::size_t Bytes() const override { return ZSTD_sizeof_DCtx(context_); }

  const ZSTD_DCtx* Context() const { return context_; }
  // Gives the context back to the decoder it came from, when its point was not kept.
  ZSTD_DCtx* Release() { return std::exchange(context_, nullptr); }
  std::uint64_t WindowSize() const { return windowSize_; }
  std::uint64_t FrameOutput() const { return frameOutput_; }

 private:
  ZSTD_DCtx* context_;
  std::uint64_t windowSize_;   // the frame's
  std::uint64_t frameOutput_;  // the frame's content before the point
};

class ZstdDecoder final : public Decoder {
 public:
  using Decoder::Decoder;
  ~ZstdDecoder() override {
    ZSTD_freeDCtx(context_);
    ZSTD_freeCCtx(packer_);
  }

  bool Restart(const AccessPoint& point) override;
  DecodeResult Decode(BYTE* out, ULONG behind, ULONG room, ULONG* produced) override;

 private:
  // Decodes the next frame head, block head or block; false with *result
  // when decoding ends there.
  bool Step(DecodeResult* result);
  bool BeginFrame(DecodeResult* result);
  bool SizeRing(std::uint64_t window);
  void OfferInnerPoint();
  bool PackWindow(std::uint64_t size, std::vector<BYTE>* packed);

  ZSTD_DCtx* context_ = nullptr;
  ZSTD_CCtx* packer_ = nullptr;
  // The round buffer: each block is decoded after the one before it, from its
  // start again when a whole block no longer fits; it holds a window and two
  // blocks, so nothing a block may refer to is written over. Left unset: a
  // frame may ask for 128 MiB and use a little of it.
  std::unique_ptr<BYTE[]> ring_;
  std::size_t ringSize_ = 0;
  std::size_t write_ = 0;    // where the next block goes
  std::size_t lapEnd_ = 0;   // where the lap before this one ended
  std::size_t pending_ = 0;  // of the last block, where the bytes not yet handed out start
  std::size_t pendingEnd_ = 0;
  bool inFrame_ = false;
  std::uint64_t windowSize_ = 0;
  std::size_t blockSizeMax_ = 0;
  std::uint64_t frameOutput_ = 0;  // this frame's content decoded so far
  std::uint64_t output_ = 0;       // the content offset of the next byte decoded
  std::uint64_t innerSpacing_ = 0;
  std::uint64_t nextInner_ = 0;
  // History outside the ring for a restarted context to count as its previous
  // segments: its own pointers, copied from another decoder, are left behind.
  BYTE anchor_[3] = {};
};

bool ZstdDecoder::SizeRing(std::uint64_t window) {
  std::size_t size = ZSTD_decodingBufferSize_min(window, ZSTD_CONTENTSIZE_UNKNOWN);
  if (ZSTD_isError(size)) return false;
  if (ringSize_ >= size) return true;
  ring_.reset(new (std::nothrow) BYTE[size]);
  ringSize_ = ring_ ? size : 0;
  return ring_ != nullptr;
}

bool ZstdDecoder::Restart(const AccessPoint& point) {
  if (!context_) context_ = ZSTD_createDCtx();
  if (!context_) return false;
  input_.Seek(point.input);
  output_ = point.output;
  write_ = lapEnd_ = pending_ = pendingEnd_ = 0;
  inFrame_ = false;
  const auto* state = static_cast<const ZstdState*>(point.state.get());
  if (!state) return true;
  // A point inside a frame: its context, then its window as the output before it.
  windowSize_ = state->WindowSize();
  blockSizeMax_ =
      static_cast<std::size_t>(std::min<std::uint64_t>(windowSize_, ZSTD_BLOCKSIZE_MAX));
  frameOutput_ = state->FrameOutput();
  if (!SizeRing(windowSize_)) return false;
  std::size_t size =
      ZSTD_decompress(ring_.get(), ringSize_, point.window.data(), point.window.size());
  if (ZSTD_isError(size) || size != point.windowSize) return false;
  ZSTD_copyDCtx(context_, state->Context());
  // Two segments of one byte each, apart, then the window: the context's
  // earlier segment is then a byte of ours, never where its pointers were.
  ZSTD_insertBlock(context_, &anchor_[0], 1);
  ZSTD_insertBlock(context_, &anchor_[2], 1);
  ZSTD_insertBlock(context_, ring_.get(), size);
  write_ = size;
  inFrame_ = true;
  innerSpacing_ = std::max(ACCESS_SPAN, INNER_SPAN_WINDOWS * windowSize_);
  nextInner_ = points_.NextAfter(innerSpacing_);
  return true;
}

bool ZstdDecoder::BeginFrame(DecodeResult* result) {
  if (!input_.Gather(ZSTD_FRAMEHEADERSIZE_MAX)) {
    *result = Fail("the compressed file could not be read");
    return false;
  }
  if (input_.AtEnd()) {
    *result = DecodeResult::END;
    return false;
  }
  AccessPoint point;
  point.output = output_;
  point.input = input_.Position();
  points_.Offer(point, ACCESS_STATELESS_SPAN);
  ZSTD_frameHeader head{};
  std::size_t wanted = ZSTD_getFrameHeader(&head, input_.Next(), input_.Available());
  if (ZSTD_isError(wanted)) {
    *result = Fail(ZSTD_getErrorName(wanted));
    return false;
  }
  if (wanted > 0) {
    *result = Fail("the compressed file ends inside a frame");
    return false;
  }
  if (head.frameType == ZSTD_frame) {
    if (head.windowSize > WINDOW_LIMIT) {
      *result = Fail("a frame needs a window larger than 128 MiB");
      return false;
    }
    // Nothing refers to the ring's bytes across frames: it may move.
    write_ = lapEnd_ = 0;
    if (!SizeRing(head.windowSize)) {
      *result = Fail("out of memory");
      return false;
    }
    windowSize_ = head.windowSize;
    blockSizeMax_ = head.blockSizeMax;
    innerSpacing_ = std::max(ACCESS_SPAN, INNER_SPAN_WINDOWS * windowSize_);
    nextInner_ = points_.NextAfter(innerSpacing_);
  }
  frameOutput_ = 0;
  ZSTD_decompressBegin(context_);
  inFrame_ = true;
  return true;
}

bool ZstdDecoder::PackWindow(std::uint64_t size, std::vector<BYTE>* packed) {
  if (!packer_) packer_ = ZSTD_createCCtx();
  if (!packer_) return false;
  ZSTD_CCtx_reset(packer_, ZSTD_reset_session_and_parameters);
  ZSTD_CCtx_setParameter(packer_, ZSTD_c_compressionLevel, WINDOW_LEVEL);
  // The window's older part lies at the end of the lap before when it wrapped.
  std::size_t here = std::min<std::uint64_t>(size, write_);
  std::size_t before = static_cast<std::size_t>(size) - here;
  packed->resize(ZSTD_compressBound(size));
  ZSTD_outBuffer to{packed->data(), packed->size(), 0};
  ZSTD_inBuffer older{ring_.get() + lapEnd_ - before, before, 0};
  ZSTD_inBuffer newer{ring_.get() + write_ - here, here, 0};
  std::size_t left = 0;
  do left = ZSTD_compressStream2(packer_, &to, &older, ZSTD_e_continue);
  while (!ZSTD_isError(left) && older.pos < older.size);
  if (ZSTD_isError(left)) return false;
  do left = ZSTD_compressStream2(packer_, &to, &newer, ZSTD_e_end);
  while (!ZSTD_isError(left) && left != 0 && to.pos < to.size);
  if (ZSTD_isError(left) || left != 0) return false;
  packed->resize(to.pos);
  packed->shrink_to_fit();
  return true;
}

void ZstdDecoder::OfferInnerPoint() {
  nextInner_ = points_.NextAfter(innerSpacing_);
  std::uint64_t window = std::min(windowSize_, frameOutput_);
  if (windowSize_ > INNER_WINDOW_LIMIT ||
      points_.Bytes() + window + ZSTD_estimateDCtxSize() > INNER_POINTS_LIMIT)
    return;
  AccessPoint point;
  point.output = output_;
  point.input = input_.Position();
  point.windowSize = static_cast<ULONG>(window);
  if (!PackWindow(window, &point.window)) return;
  // The context stays with the point as it is; decoding goes on in a copy.
  ZSTD_DCtx* next = ZSTD_createDCtx();
  if (!next) return;
  ZSTD_copyDCtx(next, context_);
  auto state = std::make_shared<ZstdState>(context_, windowSize_, frameOutput_);
  point.state = state;
  context_ = next;
  if (!points_.Offer(std::move(point), innerSpacing_)) {
    // Another pass kept one here first; the copy may point into this context's tables.
    ZSTD_freeDCtx(context_);
    context_ = state->Release();
    return;
  }
  nextInner_ = points_.NextAfter(innerSpacing_);
}

bool ZstdDecoder::Step(DecodeResult* result) {
  if (!inFrame_ && !BeginFrame(result)) return false;
  std::size_t need = ZSTD_nextSrcSizeToDecompress(context_);
  ZSTD_nextInputType_e kind = ZSTD_nextInputType(context_);
  if (!input_.Gather(need)) {
    *result = Fail("the compressed file could not be read");
    return false;
  }
  if (input_.Available() < need) {
    *result = Fail("the compressed file ends inside a frame");
    return false;
  }
  bool block = kind == ZSTDnit_block || kind == ZSTDnit_lastBlock;
  if (block && ringSize_ - write_ < blockSizeMax_) {
    lapEnd_ = write_;
    write_ = 0;
  }
  std::size_t made = ZSTD_decompressContinue(context_, ring_.get() + write_, ringSize_ - write_,
                                             input_.Next(), need);
  if (ZSTD_isError(made)) {
    *result = Fail(ZSTD_getErrorName(made));
    return false;
  }
  input_.Take(need);
  pending_ = write_;
  pendingEnd_ = write_ + made;
  write_ += made;
  output_ += made;
  frameOutput_ += made;
  if (ZSTD_nextSrcSizeToDecompress(context_) == 0) {
    inFrame_ = false;
  } else if (block && output_ >= nextInner_ &&
             ZSTD_nextInputType(context_) == ZSTDnit_blockHeader) {
    OfferInnerPoint();
  }
  return true;
}

DecodeResult ZstdDecoder::Decode(BYTE* out, ULONG, ULONG room, ULONG* produced) {
  *produced = 0;
  DecodeResult result = DecodeResult::MORE;
  while (*produced < room) {
    if (pending_ < pendingEnd_) {
      std::size_t take = std::min<std::size_t>(room - *produced, pendingEnd_ - pending_);
      std::memcpy(out + *produced, ring_.get() + pending_, take);
      pending_ += take;
      *produced += static_cast<ULONG>(take);
      continue;
    }
    if (!Step(&result)) return result;
  }
  return result;
}

}  // namespace

std::unique_ptr<Decoder> MakeZstdDecoder(HFILE file, AccessPoints& points) {
  return std::make_unique<ZstdDecoder>(file, points);
}

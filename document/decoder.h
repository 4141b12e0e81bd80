// One pass of decoding over a compressed file, which can start over at an access
// point; one for each format, made by MakeDecoder.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "document/access_points.h"
#include "document/compressed_input.h"
#include "document/compression.h"
#include "platform/files.h"
#include "platform/types.h"

enum class DecodeResult {
  MORE,    // more content follows
  END,     // the content ends here
  DAMAGED  // decoding cannot go on: Failure() says why
};

class Decoder {
 public:
  Decoder(HFILE file, AccessPoints& points) : input_(file), file_(file), points_(points) {}
  virtual ~Decoder() = default;
  Decoder(const Decoder&) = delete;
  Decoder& operator=(const Decoder&) = delete;

  // Goes back to point: the next byte decoded is the content's byte
  // point.output. false when there is no memory for the decoder.
  virtual bool Restart(const AccessPoint& point) = 0;
  // Decodes up to room (above 0) bytes into out, which follows `behind` bytes
  // of the content just before it in memory; *produced bytes are content
  // whatever the result. A pass over content no point covers yet offers points.
  virtual DecodeResult Decode(BYTE* out, ULONG behind, ULONG room, ULONG* produced) = 0;

  const std::string& Failure() const { return failure_; }
  // The compressed file's byte where decoding stopped.
  std::uint64_t FailureInput() const { return failureInput_; }
  std::uint64_t InputPosition() const { return input_.Position(); }

 protected:
  DecodeResult Fail(std::string why) {
    failure_ = std::move(why);
    failureInput_ = input_.Position();
    return DecodeResult::DAMAGED;
  }
  // Fills the input; a read error or the file's end where more was expected fail.
  bool FillOrFail(DecodeResult* result);

  CompressedInput input_;
  HFILE file_;
  AccessPoints& points_;

 private:
  std::string failure_;
  std::uint64_t failureInput_ = 0;
};

// A decoder of file for format, starting at the file's start; null when there
// is no memory for it.
std::unique_ptr<Decoder> MakeDecoder(Compression format, HFILE file, AccessPoints& points);

std::unique_ptr<Decoder> MakeGzipDecoder(HFILE file, AccessPoints& points);
std::unique_ptr<Decoder> MakeZstdDecoder(HFILE file, AccessPoints& points);
std::unique_ptr<Decoder> MakeXzDecoder(HFILE file, AccessPoints& points);
std::unique_ptr<Decoder> MakeBzip2Decoder(HFILE file, AccessPoints& points);

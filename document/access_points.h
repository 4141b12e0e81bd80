// The places a compressed file's decoding can start over from, kept while the
// file is read, so that a block of content read again is decoded from the
// nearest one before it instead of from the file's start.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/types.h"

// What a format's decoder keeps of itself at a point beyond a bit position
// (zstd: its context); never changed once made, as other decoders copy from it.
class DecoderState {
 public:
  virtual ~DecoderState() = default;
  // The memory it holds.
  virtual std::size_t Bytes() const = 0;
};

// A point's state, for the formats whose decoder can be set up in the middle of
// a stream (gzip, zstd): the stream's bit position and the output it may still refer to.
struct AccessPoint {
  std::uint64_t output = 0;  // the content offset decoding from here produces first
  std::uint64_t input = 0;   // the compressed file's byte decoding goes on from
  int bits = 0;              // of the byte before input, the high bits not yet decoded
  ULONG windowSize = 0;      // the output before `output` the decoder is given
  std::vector<BYTE> window;  // that output, compressed: a log's window is a fifth as large
  std::shared_ptr<const DecoderState> state;  // null where the position says all
};

// Content between two points of a decoder that keeps state (gzip; zstd, whose
// larger windows space its points further): at most this much is decoded to
// reach a byte, and a point costs at most its window.
inline constexpr std::uint64_t ACCESS_SPAN = 4u << 20;
// Points without state (a zstd frame's start, a bzip2 stream) cost a few bytes; but many
// tiny frames must not make a point each.
inline constexpr std::uint64_t ACCESS_STATELESS_SPAN = 1u << 20;

// Kept in content order; any thread.
class AccessPoints {
 public:
  // The last point at or before offset; the file's start (a point of all zeros)
  // when there is none.
  AccessPoint Nearest(std::uint64_t offset) const;
  // Its output alone, without copying its window.
  std::uint64_t NearestOutput(std::uint64_t offset) const;
  // Where the next point may be made: spacing after the last one.
  std::uint64_t NextAfter(std::uint64_t spacing) const;
  // Keeps point when it lies at least spacing beyond the last one; false otherwise.
  bool Offer(AccessPoint point, std::uint64_t spacing);
  std::size_t Count() const;
  // The memory the points hold.
  std::size_t Bytes() const;

 private:
  // Of the last point at or before offset; null when there is none.
  const AccessPoint* Find(std::uint64_t offset) const;

  mutable std::mutex lock_;
  std::vector<AccessPoint> points_;
  std::size_t bytes_ = 0;
};

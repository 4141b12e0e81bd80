// A compressed file's content, read through content handles as if it were the
// file: each handle decodes on its own, all share the access points that the
// first pass leaves, and a read anywhere decodes from the nearest point before
// it. Nothing is written anywhere; memory is each handle's decoder and window of
// recent output, and the points.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "document/access_points.h"
#include "document/compression.h"
#include "platform/files.h"
#include "platform/types.h"

// Content beyond this is not decoded: a file that expands further (a
// decompression bomb) shows its first part, and the block table stays small.
inline constexpr std::uint64_t MAX_CONTENT = std::uint64_t{64} << 30;

// Where and why a first pass stopped before the content's end.
struct DecodeStop {
  std::uint64_t input = 0;   // the compressed file's byte
  std::uint64_t output = 0;  // the content's bytes decoded before it
  std::string why;
};

class CompressedContent {
 public:
  // Takes file, a plain handle of the compressed file, and closes it at the end.
  CompressedContent(Compression format, HFILE file, std::uint64_t compressedSize);
  ~CompressedContent();
  CompressedContent(const CompressedContent&) = delete;
  CompressedContent& operator=(const CompressedContent&) = delete;

  Compression Format() const { return format_; }
  HFILE File() const { return file_; }
  std::uint64_t CompressedSize() const { return compressedSize_; }
  AccessPoints& Points() { return points_; }
  const AccessPoints& Points() const { return points_; }

  // How far into the compressed file decoding has got.
  std::uint64_t InputRead() const { return inputRead_.load(std::memory_order_relaxed); }
  void NoteInput(std::uint64_t position);
  // The content's size once a pass has reached its end or its stop; 0 before.
  std::uint64_t ContentSize() const { return contentSize_.load(std::memory_order_acquire); }
  void NoteEnd(std::uint64_t size);
  // The content offset of the access point the last read that went back started
  // from; zero when none did (or it went back to the start).
  std::uint64_t LastRestart() const { return lastRestart_.load(std::memory_order_relaxed); }
  void NoteRestart(std::uint64_t output) { lastRestart_.store(output, std::memory_order_relaxed); }
  // The first stop is kept; a later pass stops at the same place.
  void NoteStop(DecodeStop stop);
  bool Stopped(DecodeStop* stop) const;

 private:
  Compression format_;
  HFILE file_;
  std::uint64_t compressedSize_;
  AccessPoints points_;
  std::atomic<std::uint64_t> inputRead_{0};
  std::atomic<std::uint64_t> contentSize_{0};
  std::atomic<std::uint64_t> lastRestart_{0};
  mutable std::mutex stopLock_;
  bool stopped_ = false;
  DecodeStop stop_;
};

// Opens a content handle of file (a plain handle, which stays the caller's)
// that reads its content in format; *content is what all its handles share.
// FALSE when there is no memory or no handle.
BOOL OpenCompressedContent(HFILE file, Compression format, HFILE* handle,
                           std::shared_ptr<CompressedContent>* content);

// What the content's size may be, for the first estimate of its lines: the
// compressed size times a log's usual ratio.
std::uint64_t EstimateContentSize(const CompressedContent& content);

// The format of the file behind the plain handle file, from its first bytes.
Compression DetectFileCompression(HFILE file);

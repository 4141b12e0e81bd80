// Content handles of compressed files: a window of recent output in front of a
// decoder, so that reads in order (each a little before where the last ended,
// as blocks are cut at line ends) decode every byte once.
#include "document/compressed_content.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "document/decoder.h"

CompressedContent::CompressedContent(Compression format, HFILE file, std::uint64_t compressedSize)
    : format_(format), file_(file), compressedSize_(compressedSize) {}

CompressedContent::~CompressedContent() {
  DosClose(file_);
}

void CompressedContent::NoteInput(std::uint64_t position) {
  std::uint64_t seen = inputRead_.load(std::memory_order_relaxed);
  while (position > seen && !inputRead_.compare_exchange_weak(seen, position)) {
  }
}

void CompressedContent::NoteEnd(std::uint64_t size) {
  contentSize_.store(size, std::memory_order_release);
}

void CompressedContent::NoteStop(DecodeStop stop) {
  std::lock_guard<std::mutex> hold(stopLock_);
  if (stopped_) return;
  stopped_ = true;
  stop_ = std::move(stop);
}

bool CompressedContent::Stopped(DecodeStop* stop) const {
  std::lock_guard<std::mutex> hold(stopLock_);
  if (stopped_ && stop) *stop = stop_;
  return stopped_;
}

namespace {

// The recent output: reads in order step back at most a block (64 KiB) and a
// gzip point needs the 32 KiB before it, so that much is kept when the window moves on.
constexpr ULONG HISTORY_SIZE = 1u << 20;
constexpr ULONG HISTORY_KEPT = 128u << 10;
constexpr ULONG DECODE_STEP = 256u << 10;

class CompressedSource final : public ContentSource {
 public:
  CompressedSource(std::shared_ptr<CompressedContent> content, std::unique_ptr<Decoder> decoder)
      : content_(std::move(content)), decoder_(std::move(decoder)), history_(HISTORY_SIZE) {}

  BOOL ReadAt(FileOffset offset, PVOID buffer, ULONG count, ULONG* bytesRead) override;
  std::unique_ptr<ContentSource> Duplicate() override;
  bool Near(FileOffset offset) const override;

 private:
  // Decodes the next step into the window; false at the content's end.
  bool DecodeStep();
  bool MoveTo(std::uint64_t offset);

  std::shared_ptr<CompressedContent> content_;
  std::unique_ptr<Decoder> decoder_;
  std::vector<BYTE> history_;
  std::uint64_t historyStart_ = 0;  // the content offset of history_[0]
  ULONG historyLength_ = 0;
  bool ended_ = false;
  bool broken_ = false;  // a restart failed: no more reads
};

bool CompressedSource::DecodeStep() {
  if (ended_) return false;
  if (HISTORY_SIZE - historyLength_ < DECODE_STEP) {
    ULONG drop = historyLength_ - HISTORY_KEPT;
    std::memmove(history_.data(), history_.data() + drop, HISTORY_KEPT);
    historyStart_ += drop;
    historyLength_ = HISTORY_KEPT;
  }
  std::uint64_t end = historyStart_ + historyLength_;
  ULONG room = static_cast<ULONG>(std::min<std::uint64_t>(DECODE_STEP, MAX_CONTENT - end));
  ULONG produced = 0;
  DecodeResult result = DecodeResult::MORE;
  if (room == 0)
    content_->NoteStop(
        {decoder_->InputPosition(), end,
         "the content is larger than 64 GiB, more than is shown of a compressed file"});
  else
    result = decoder_->Decode(history_.data() + historyLength_, historyLength_, room, &produced);
  historyLength_ += produced;
  end += produced;
  content_->NoteInput(decoder_->InputPosition());
  if (room == 0 || result != DecodeResult::MORE) {
    ended_ = true;
    if (result == DecodeResult::DAMAGED)
      content_->NoteStop({decoder_->FailureInput(), end, decoder_->Failure()});
    content_->NoteEnd(end);
  }
  return produced > 0 || !ended_;
}

bool CompressedSource::MoveTo(std::uint64_t offset) {
  std::uint64_t end = historyStart_ + historyLength_;
  // Go on from here unless the byte lies behind the window or a point lies
  // nearer to it than the window's end.
  if (offset >= historyStart_ && content_->Points().NearestOutput(offset) <= end) return true;
  AccessPoint point = content_->Points().Nearest(offset);
  if (!decoder_->Restart(point)) {
    broken_ = true;
    return false;
  }
  content_->NoteRestart(point.output);
  historyStart_ = point.output;
  historyLength_ = 0;
  ended_ = false;
  return true;
}

BOOL CompressedSource::ReadAt(FileOffset offset, PVOID buffer, ULONG count, ULONG* bytesRead) {
  *bytesRead = 0;
  if (broken_) return FALSE;
  std::uint64_t at = offset.value();
  auto* to = static_cast<BYTE*>(buffer);
  ULONG done = 0;
  if (count > 0 && !MoveTo(at)) return FALSE;
  while (done < count) {
    std::uint64_t end = historyStart_ + historyLength_;
    if (at >= historyStart_ && at < end) {
      ULONG take = static_cast<ULONG>(std::min<std::uint64_t>(count - done, end - at));
      std::memcpy(to + done, history_.data() + (at - historyStart_), take);
      done += take;
      at += take;
      continue;
    }
    if (!DecodeStep()) break;
  }
  *bytesRead = done;
  return TRUE;
}

bool CompressedSource::Near(FileOffset offset) const {
  std::uint64_t at = offset.value();
  return at >= historyStart_ && at <= historyStart_ + historyLength_ + DECODE_STEP;
}

std::unique_ptr<ContentSource> CompressedSource::Duplicate() {
  std::unique_ptr<Decoder> decoder =
      MakeDecoder(content_->Format(), content_->File(), content_->Points());
  if (!decoder) return nullptr;
  return std::make_unique<CompressedSource>(content_, std::move(decoder));
}

}  // namespace

BOOL OpenCompressedContent(HFILE file, Compression format, HFILE* handle,
                           std::shared_ptr<CompressedContent>* content) {
  *handle = 0;
  HFILE own = 0;
  if (!DosDupHandle(file, &own)) return FALSE;
  FileIdentity identity{};
  DosQueryFileIdentity(own, &identity);
  auto shared = std::make_shared<CompressedContent>(format, own, identity.size);
  std::unique_ptr<Decoder> decoder = MakeDecoder(format, own, shared->Points());
  if (!decoder) return FALSE;
  auto source = std::make_unique<CompressedSource>(shared, std::move(decoder));
  if (!DosOpenContent(file, std::move(source), handle)) return FALSE;
  *content = std::move(shared);
  return TRUE;
}

std::uint64_t EstimateContentSize(const CompressedContent& content) {
  constexpr std::uint64_t LOG_RATIO = 8;
  return std::min(MAX_CONTENT, content.CompressedSize() * LOG_RATIO);
}

Compression DetectFileCompression(HFILE file) {
  BYTE head[COMPRESSION_MAGIC_SIZE];
  ULONG got = 0;
  if (!DosReadAt(file, FileOffset{0}, head, sizeof head, &got)) return Compression::NONE;
  return DetectCompression(head, got);
}

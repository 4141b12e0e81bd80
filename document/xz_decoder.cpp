// xz through liblzma. A file whose index can be read (at its end) is decoded
// block by block, and every block's start is an access point; inside a block
// the library keeps no state that can be set up again, and a block of content is
// decoded from its xz block's start. (liblzma cannot copy a decoder's state, and
// an LZMA2 chunk that starts afresh but for the dictionary comes only after
// bytes stored uncompressed: a log's single block is one chunk that resets the
// dictionary and then chunks that each go on with the state before them.) A
// file without a readable index (a truncated one) is decoded in one pass from its start.
#include <lzma.h>

#include <cstdlib>
#include <vector>

#include "document/decoder.h"

namespace {

// A decoder may take this much; a file that asks for more (a dictionary
// larger than any preset's) is not decoded.
constexpr std::uint64_t MEMORY_LIMIT = 256u << 20;

class XzDecoder final : public Decoder {
 public:
  using Decoder::Decoder;
  ~XzDecoder() override {
    lzma_end(&stream_);
    FreeFilters();
    if (index_) lzma_index_end(index_, nullptr);
  }

  bool Restart(const AccessPoint& point) override;
  DecodeResult Decode(BYTE* out, ULONG behind, ULONG room, ULONG* produced) override;

 private:
  bool ReadIndex();
  bool StartBlock(DecodeResult* result);
  void FreeFilters();

  lzma_stream stream_ = LZMA_STREAM_INIT;
  bool indexTried_ = false;
  lzma_index* index_ = nullptr;  // null: one pass from the start
  lzma_index_iter iter_{};
  // The block decoder keeps a pointer to its block: they live as long as it does.
  lzma_block block_{};
  lzma_filter filters_[LZMA_FILTERS_MAX + 1] = {{LZMA_VLI_UNKNOWN, nullptr}};
  bool done_ = false;
  bool started_ = false;
};

bool XzDecoder::ReadIndex() {
  indexTried_ = true;
  FileIdentity identity{};
  if (!DosQueryFileIdentity(file_, &identity)) return false;
  lzma_stream info = LZMA_STREAM_INIT;
  lzma_index* index = nullptr;
  if (lzma_file_info_decoder(&info, &index, MEMORY_LIMIT, identity.size) != LZMA_OK) return false;
  std::vector<BYTE> buffer(65536);
  std::uint64_t position = 0;
  lzma_ret ret = LZMA_OK;
  for (;;) {
    if (info.avail_in == 0) {
      ULONG got = 0;
      if (!DosReadAt(file_, FileOffset{position}, buffer.data(), static_cast<ULONG>(buffer.size()),
                     &got))
        break;
      info.next_in = buffer.data();
      info.avail_in = got;
      position += got;
    }
    ret = lzma_code(&info, info.avail_in == 0 ? LZMA_FINISH : LZMA_RUN);
    if (ret == LZMA_SEEK_NEEDED) {
      position = info.seek_pos;
      info.avail_in = 0;
      continue;
    }
    if (ret != LZMA_OK) break;
  }
  lzma_end(&info);
  if (ret != LZMA_STREAM_END) return false;
  index_ = index;
  lzma_index_iter_init(&iter_, index_);
  while (!lzma_index_iter_next(&iter_, LZMA_INDEX_ITER_NONEMPTY_BLOCK)) {
    AccessPoint point;
    point.output = iter_.block.uncompressed_file_offset;
    point.input = iter_.block.compressed_file_offset;
    points_.Offer(point, point.output == 0 ? 0 : ACCESS_STATELESS_SPAN);
  }
  return true;
}

bool XzDecoder::StartBlock(DecodeResult* result) {
  std::uint64_t at = iter_.block.compressed_file_offset;
  BYTE header[LZMA_BLOCK_HEADER_SIZE_MAX];
  ULONG got = 0;
  if (!DosReadAt(file_, FileOffset{at}, header, 1, &got) || got != 1) {
    *result = Fail("the compressed file could not be read");
    return false;
  }
  FreeFilters();
  block_ = lzma_block{};
  block_.version = 1;
  block_.check = iter_.stream.flags->check;
  block_.filters = filters_;
  block_.header_size = lzma_block_header_size_decode(header[0]);
  if (!DosReadAt(file_, FileOffset{at}, header, block_.header_size, &got) ||
      got != block_.header_size || lzma_block_header_decode(&block_, nullptr, header) != LZMA_OK) {
    filters_[0].id = LZMA_VLI_UNKNOWN;
    input_.Seek(at);
    *result = Fail("a block header is damaged");
    return false;
  }
  std::uint64_t needs = lzma_raw_decoder_memusage(filters_);
  lzma_ret ret =
      needs <= MEMORY_LIMIT ? lzma_block_decoder(&stream_, &block_) : LZMA_MEMLIMIT_ERROR;
  input_.Seek(at + block_.header_size);
  if (ret != LZMA_OK) {
    *result = Fail(ret == LZMA_MEMLIMIT_ERROR ? "a block needs more memory than 256 MiB"
                                              : "a block cannot be decoded");
    return false;
  }
  return true;
}

void XzDecoder::FreeFilters() {
  for (int k = 0; filters_[k].id != LZMA_VLI_UNKNOWN; ++k) std::free(filters_[k].options);
  filters_[0] = {LZMA_VLI_UNKNOWN, nullptr};
}

bool XzDecoder::Restart(const AccessPoint& point) {
  if (!indexTried_) ReadIndex();
  done_ = false;
  started_ = false;
  if (!index_) {
    input_.Seek(0);
    return point.output == 0 &&
           lzma_stream_decoder(&stream_, MEMORY_LIMIT, LZMA_CONCATENATED) == LZMA_OK;
  }
  lzma_index_iter_init(&iter_, index_);
  // No block holds the offset: the content is empty or ends before it.
  done_ = lzma_index_iter_locate(&iter_, point.output);
  return true;
}

DecodeResult XzDecoder::Decode(BYTE* out, ULONG, ULONG room, ULONG* produced) {
  *produced = 0;
  DecodeResult result = DecodeResult::MORE;
  if (done_) return DecodeResult::END;
  if (index_ && !started_) {
    if (!StartBlock(&result)) return result;
    started_ = true;
  }
  while (*produced < room) {
    if (!input_.Fill()) return Fail("the compressed file could not be read");
    bool last = input_.AtEnd();
    stream_.next_in = input_.Next();
    stream_.avail_in = input_.Available();
    stream_.next_out = out + *produced;
    stream_.avail_out = room - *produced;
    lzma_ret ret = lzma_code(&stream_, last ? LZMA_FINISH : LZMA_RUN);
    input_.Take(input_.Available() - stream_.avail_in);
    *produced += room - *produced - static_cast<ULONG>(stream_.avail_out);
    if (ret == LZMA_STREAM_END) {
      if (!index_ || lzma_index_iter_next(&iter_, LZMA_INDEX_ITER_NONEMPTY_BLOCK)) {
        done_ = true;
        return DecodeResult::END;
      }
      if (!StartBlock(&result)) return result;
      continue;
    }
    if (ret == LZMA_OK) {
      if (last && stream_.avail_out > 0)
        return Fail("the compressed file ends before its content does");
      continue;
    }
    if (ret == LZMA_BUF_ERROR) return Fail("the compressed file ends before its content does");
    if (ret == LZMA_MEMLIMIT_ERROR) return Fail("decoding needs more memory than 256 MiB");
    if (ret == LZMA_FORMAT_ERROR) return Fail("the file is not in the xz format");
    return Fail(ret == LZMA_DATA_ERROR ? "damaged data" : "the data cannot be decoded");
  }
  return result;
}

}  // namespace

std::unique_ptr<Decoder> MakeXzDecoder(HFILE file, AccessPoints& points) {
  return std::make_unique<XzDecoder>(file, points);
}

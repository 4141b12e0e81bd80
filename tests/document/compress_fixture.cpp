// Compressing test content with zlib, liblzma, libzstd and libbz2.
#include "tests/document/compress_fixture.h"

#include <bzlib.h>
#include <lzma.h>
#include <zlib.h>
#include <zstd.h>

#include <algorithm>
#include <stdexcept>

namespace {

// Packs strings as gzip, zstd, bzip2 or xz data in memory, and makes the log text to feed them.
// Compress hands xz the whole content, but for the other formats it cuts the content into pieces,
// packs each on its own and joins the results in order. Each packer sizes its output for the worst
// case, compresses, then trims to the length written. A failed compression throws
// std::runtime_error.
std::string Gzip(const std::string& in) {
  z_stream s{};
  // Adding 16 to the window bits asks zlib for a gzip header and trailer; 15 is a 32 KiB window.
  deflateInit2(&s, 1, Z_DEFLATED, 16 + 15, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&s, in.size()) + 64, '\0');
  s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  s.avail_in = static_cast<uInt>(in.size());
  s.next_out = reinterpret_cast<Bytef*>(out.data());
  s.avail_out = static_cast<uInt>(out.size());
  if (deflate(&s, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate");
  out.resize(s.total_out);
  deflateEnd(&s);
  return out;
}

std::string Zstd(const std::string& in, int windowLog) {
  ZSTD_CCtx* c = ZSTD_createCCtx();
  ZSTD_CCtx_setParameter(c, ZSTD_c_checksumFlag, 1);
  if (windowLog) ZSTD_CCtx_setParameter(c, ZSTD_c_windowLog, windowLog);
  std::string out(ZSTD_compressBound(in.size()), '\0');
  std::size_t n = ZSTD_compress2(c, out.data(), out.size(), in.data(), in.size());
  ZSTD_freeCCtx(c);
  if (ZSTD_isError(n)) throw std::runtime_error("zstd");
  out.resize(n);
  return out;
}

std::string Bzip2(const std::string& in) {
  std::string out(in.size() + in.size() / 100 + 700, '\0');
  unsigned size = static_cast<unsigned>(out.size());
  if (BZ2_bzBuffToBuffCompress(out.data(), &size, const_cast<char*>(in.data()),
                               static_cast<unsigned>(in.size()), 1, 0, 0) != BZ_OK)
    throw std::runtime_error("bzip2");
  out.resize(size);
  return out;
}

std::string Xz(const std::string& in, int blocks) {
  lzma_mt options{};
  options.threads = 1;
  options.preset = 0;
  options.check = LZMA_CHECK_CRC64;
  // The encoder begins a new block after this many bytes: 300000 bytes in 3 blocks give 100000.
  // The floor of 1 is needed because 0 would let liblzma choose the size.
  options.block_size = std::max<std::size_t>(in.size() / static_cast<std::size_t>(blocks), 1);
  lzma_stream s = LZMA_STREAM_INIT;
  if (lzma_stream_encoder_mt(&s, &options) != LZMA_OK) throw std::runtime_error("xz");
  std::string out(lzma_stream_buffer_bound(in.size()) + 4096, '\0');
  s.next_in = reinterpret_cast<const uint8_t*>(in.data());
  s.avail_in = in.size();
  s.next_out = reinterpret_cast<uint8_t*>(out.data());
  s.avail_out = out.size();
  lzma_ret ret;
  // LZMA_OK means only that more calls are needed; the stream is whole at LZMA_STREAM_END.
  do ret = lzma_code(&s, LZMA_FINISH);
  while (ret == LZMA_OK);
  if (ret != LZMA_STREAM_END) throw std::runtime_error("xz");
  out.resize(s.total_out);
  lzma_end(&s);
  return out;
}

}  // namespace

std::string Compress(Compression format, const std::string& content, int pieces,
                     int zstdWindowLog) {
  if (format == Compression::XZ) return Xz(content, pieces);
  std::string out;
  std::size_t piece = std::max<std::size_t>(content.size() / static_cast<std::size_t>(pieces), 1);
  for (int k = 0; k < pieces; ++k) {
    // Without the min, 1 byte in 3 pieces would start the third at 2, past the end, where substr
    // throws.
    std::size_t start = std::min(content.size(), static_cast<std::size_t>(k) * piece);
    // The last piece takes the remainder: 10 bytes in 3 pieces become 3, 3 and 4.
    std::size_t size =
        k + 1 == pieces ? content.size() - start : std::min(piece, content.size() - start);
    std::string part = content.substr(start, size);
    out += format == Compression::GZIP   ? Gzip(part)
           : format == Compression::ZSTD ? Zstd(part, zstdWindowLog)
                                         : Bzip2(part);
  }
  return out;
}

std::string LogLines(std::size_t size) {
  std::string s;
  for (std::size_t n = 0; s.size() < size; ++n)
    s += "2026-12-21 09:" + std::to_string(10 + n % 50) + " host app[" + std::to_string(n % 977) +
         "]: request " + std::to_string(n * 7919 % 1000003) + " served line " + std::to_string(n) +
         "\n";
  // Cuts to the exact size, so the last line may lose its tail and line feed.
  s.resize(size);
  return s;
}

// The index's file format: a header with the file's identity and the checksums of
// its first and last blocks, eight bytes per block, and a checksum of all that.
// Fields are little-endian whatever the host, so that a cache shared between
// machines reads as foreign only when it is.
#include "document/line_index.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "document/file_buffer.h"
#include "document/line_split.h"

namespace {

constexpr BYTE MAGIC[8] = {'S', 'c', 'n', 'l', 'I', 'd', 'x', '\n'};
constexpr ULONG VERSION = 3;  // 2: pieces end before a UTF-8 character; 3: file lines
constexpr ULONG FLAG_SETTLED = 1;
constexpr std::size_t HEADER_SIZE = 8 + 4 + 4 + 7 * 8 + 8 + 4 + 4;
// Byte count, line count, file lines begun (16 bits each), longest line, flags.
constexpr std::size_t RECORD_SIZE = 8;
constexpr ULONG RECORD_ENDS_IN_LINE = 1;
constexpr std::size_t TRAILER_SIZE = 4;
constexpr std::size_t MAX_BLOCKS = BLOCK_PAGE_SIZE * BLOCK_PAGE_COUNT;

ULONG Crc(const BYTE* bytes, std::size_t size) {
  uLong crc = crc32(0L, Z_NULL, 0);
  // crc32 takes at most 4 GiB at a time on some builds of zlib.
  while (size > 0) {
    uInt step = static_cast<uInt>(std::min<std::size_t>(size, 1u << 30));
    crc = crc32(crc, bytes, step);
    bytes += step;
    size -= step;
  }
  return static_cast<ULONG>(crc);
}

class Writer {
 public:
  explicit Writer(std::vector<BYTE>* out) : out_(out) {}
  void Put(std::uint64_t value, int bytes) {
    for (int k = 0; k < bytes; ++k) out_->push_back(static_cast<BYTE>(value >> (8 * k)));
  }

 private:
  std::vector<BYTE>* out_;
};

class Reader {
 public:
  explicit Reader(const BYTE* at) : at_(at) {}
  std::uint64_t Take(int bytes) {
    std::uint64_t value = 0;
    for (int k = 0; k < bytes; ++k) value |= std::uint64_t{at_[k]} << (8 * k);
    at_ += bytes;
    return value;
  }

 private:
  const BYTE* at_;
};

bool BlockHolds(const IndexedBlock& b, bool last, bool continues) {
  if (b.byteCount < 1 || b.byteCount > CHUNK_SIZE) return false;
  if (b.lineCount < 1 || b.lineCount > b.byteCount) return false;
  if (b.fileLines > b.lineCount - (continues ? 1 : 0) || (!continues && b.fileLines < 1))
    return false;
  if (b.longestLength < 1 || b.longestLength > static_cast<ULONG>(MAX_LINE_LENGTH) ||
      b.longestLength > b.byteCount)
    return false;
  if (std::uint64_t{b.longestLength} * b.lineCount < b.byteCount) return false;
  // A full chunk loses only its unfinished last line, which is shorter than a line can be.
  return last || b.byteCount > CHUNK_SIZE - MAX_LINE_LENGTH;
}

}  // namespace

ULONG BlockChecksum(const BYTE* bytes, ULONG size) {
  return Crc(bytes, size);
}

std::vector<BYTE> EncodeLineIndex(const LineIndex& index) {
  std::vector<BYTE> out(MAGIC, MAGIC + sizeof MAGIC);
  out.reserve(HEADER_SIZE + index.blocks.size() * RECORD_SIZE + TRAILER_SIZE);
  Writer w(&out);
  w.Put(VERSION, 4);
  w.Put(index.settled ? FLAG_SETTLED : 0, 4);
  const FileIdentity& f = index.file;
  for (std::uint64_t v : {f.device, f.inode, f.size}) w.Put(v, 8);
  for (std::int64_t v :
       {f.modifiedSeconds, f.modifiedNanoseconds, f.changedSeconds, f.changedNanoseconds})
    w.Put(static_cast<std::uint64_t>(v), 8);
  w.Put(index.blocks.size(), 8);
  w.Put(index.firstBlockSum, 4);
  w.Put(index.lastBlockSum, 4);
  for (const IndexedBlock& b : index.blocks) {
    w.Put(b.byteCount, 2);
    w.Put(b.lineCount, 2);
    w.Put(b.fileLines, 2);
    w.Put(b.longestLength, 1);
    w.Put(b.endsInLine ? RECORD_ENDS_IN_LINE : 0, 1);
  }
  w.Put(Crc(out.data(), out.size()), 4);
  return out;
}

bool DecodeLineIndex(const BYTE* bytes, std::size_t size, LineIndex* index) {
  if (size < HEADER_SIZE + TRAILER_SIZE || std::memcmp(bytes, MAGIC, sizeof MAGIC) != 0)
    return false;
  if (Reader(bytes + size - TRAILER_SIZE).Take(4) != Crc(bytes, size - TRAILER_SIZE)) return false;
  Reader r(bytes + sizeof MAGIC);
  if (r.Take(4) != VERSION) return false;
  LineIndex read;
  std::uint64_t flags = r.Take(4);
  if (flags & ~std::uint64_t{FLAG_SETTLED}) return false;
  read.settled = flags & FLAG_SETTLED;
  FileIdentity& f = read.file;
  f.device = r.Take(8);
  f.inode = r.Take(8);
  f.size = r.Take(8);
  f.modifiedSeconds = static_cast<std::int64_t>(r.Take(8));
  f.modifiedNanoseconds = static_cast<std::int64_t>(r.Take(8));
  f.changedSeconds = static_cast<std::int64_t>(r.Take(8));
  f.changedNanoseconds = static_cast<std::int64_t>(r.Take(8));
  std::uint64_t count = r.Take(8);
  read.firstBlockSum = static_cast<ULONG>(r.Take(4));
  read.lastBlockSum = static_cast<ULONG>(r.Take(4));
  if (count < 1 || count > MAX_BLOCKS ||
      count != (size - HEADER_SIZE - TRAILER_SIZE) / RECORD_SIZE ||
      (size - HEADER_SIZE - TRAILER_SIZE) % RECORD_SIZE != 0)
    return false;
  read.blocks.resize(count);
  std::uint64_t end = 0;
  for (std::uint64_t i = 0; i < count; ++i) {
    IndexedBlock& b = read.blocks[i];
    b.byteCount = static_cast<ULONG>(r.Take(2));
    b.lineCount = static_cast<ULONG>(r.Take(2));
    b.fileLines = static_cast<ULONG>(r.Take(2));
    b.longestLength = static_cast<ULONG>(r.Take(1));
    std::uint64_t recordFlags = r.Take(1);
    if (recordFlags & ~std::uint64_t{RECORD_ENDS_IN_LINE}) return false;
    b.endsInLine = recordFlags & RECORD_ENDS_IN_LINE;
    if (!BlockHolds(b, i + 1 == count, i > 0 && read.blocks[i - 1].endsInLine)) return false;
    end += b.byteCount;
  }
  if (end != f.size) return false;
  *index = std::move(read);
  return true;
}

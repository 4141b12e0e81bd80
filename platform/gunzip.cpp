// A small inflater (stored, fixed and dynamic Huffman blocks) for gzip files.
// The font engine can read compressed fonts itself, but it seeks backwards through
// them and so decompresses each file over and over; inflating once is a thousand
// times faster.
#include "platform/gunzip.h"

#include <array>
#include <cstdint>

namespace {

// Unpacks a gzip file held in memory into a byte vector. Gunzip finds the compressed data behind
// the header, then handles one block after another until the block marked last, and accepts the
// result when the trailer's checksum and size agree. One BitReader is passed through the block
// decoders, so each must leave it just behind its own block. The Huffman blocks build their two
// codes first and share InflateCodes; stored blocks are copied straight from the input. Failures
// travel up as -1 or false, and Gunzip then returns 0 with the output empty.
class BitReader {
 public:
  BitReader(const unsigned char* data, std::size_t size) : data_(data), size_(size) {}

  // -1 once the input is exhausted.
  int Bits(int count) {
    // New bytes go above the bits already held, so the lowest bit is the next one of the stream. A
    // count of 0 yields 0 even at the end of the input, which the codes without extra bits rely
    // on.
    while (held_ < count) {
      if (pos_ >= size_) return -1;
      bits_ |= static_cast<std::uint32_t>(data_[pos_++]) << held_;
      held_ += 8;
    }
    int value = static_cast<int>(bits_ & ((1u << count) - 1));
    bits_ >>= count;
    held_ -= count;
    return value;
  }
  // Loads up to count bits without consuming them; returns how many are held.
  int Fill(int count) {
    while (held_ < count && pos_ < size_) {
      bits_ |= static_cast<std::uint32_t>(data_[pos_++]) << held_;
      held_ += 8;
    }
    return held_;
  }
  std::uint32_t Held() const { return bits_; }
  void Drop(int count) {
    bits_ >>= count;
    held_ -= count;
  }
  // Drops the bits left of the current byte; whole bytes loaded ahead go back.
  void AlignToByte() {
    // With 13 bits held, one whole byte goes back and the 5 bits left of the current byte are
    // dropped. Without this, bytes that Fill loaded ahead would be lost to the stored block or
    // trailer that follows.
    pos_ -= static_cast<std::size_t>(held_ / 8);
    bits_ = 0;
    held_ = 0;
  }
  std::size_t Position() const { return pos_; }
  void Skip(std::size_t count) { pos_ += count; }

 private:
  const unsigned char* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
  // Bits above held_ are zero, so Held can be used as a table index even when fewer bits are left
  // than asked for.
  std::uint32_t bits_ = 0;
  int held_ = 0;
};

constexpr int MAX_BITS = 15;
constexpr int FAST_BITS = 9;

// A canonical Huffman code: how many codes of each length, and the symbols in
// code order.
struct Huffman {
  std::array<std::uint16_t, MAX_BITS + 1> counts{};
  std::array<std::uint16_t, 320> symbols{};
  // Codes of up to FAST_BITS, indexed by the next bits of the input: the symbol
  // in the low 12 bits, the code length above; 0 for longer codes.
  std::array<std::uint16_t, 1 << FAST_BITS> fast{};

  // Takes the code length of each symbol, 0 meaning unused; lengths may not exceed MAX_BITS, nor n
  // the size of symbols. Lengths 2, 1, 3, 3 give symbol 1 the code 0, symbol 0 the code 10, and
  // symbols 2 and 3 the codes 110 and 111. A code that leaves some bit patterns unused is
  // accepted; Decode returns -1 on meeting one.
  bool Build(const std::uint8_t* lengths, int n) {
    counts.fill(0);
    for (int i = 0; i < n; ++i) ++counts[lengths[i]];
    counts[0] = 0;
    // Counts the codes still free at each length: every free one doubles with one more bit, less
    // those taken.
    int left = 1;
    for (int len = 1; len <= MAX_BITS; ++len) {
      left = (left << 1) - counts[len];
      if (left < 0) return false;  // more codes than the lengths allow
    }
    std::array<std::uint16_t, MAX_BITS + 2> offsets{};
    for (int len = 1; len <= MAX_BITS; ++len) offsets[len + 1] = offsets[len] + counts[len];
    for (int i = 0; i < n; ++i)
      if (lengths[i]) symbols[offsets[lengths[i]]++] = static_cast<std::uint16_t>(i);
    fast.fill(0);
    int code = 0, index = 0;
    for (int len = 1; len <= FAST_BITS; ++len, code <<= 1) {
      for (int i = 0; i < counts[len]; ++i, ++code, ++index) {
        // The input holds a code's first bit lowest.
        int reversed = 0;
        for (int b = 0; b < len; ++b) reversed |= ((code >> b) & 1) << (len - 1 - b);
        // The bits above a short code belong to whatever follows, so every index that ends in the
        // code gets its entry. Code 110 reverses to 3 and fills 3, 11, 19 and so on.
        for (int k = reversed; k < (1 << FAST_BITS); k += 1 << len)
          fast[k] = static_cast<std::uint16_t>(symbols[index] | (len << 12));
      }
    }
    return true;
  }

  // Returns the next symbol, or -1 when the input ends or the bits match no code.
  int Decode(BitReader& in) const {
    int held = in.Fill(FAST_BITS);
    std::uint16_t entry = fast[in.Held() & ((1u << FAST_BITS) - 1)];
    // Near the end of the input the index is padded with zeros, so an entry counts only if its
    // whole code is really held.
    if (entry && (entry >> 12) <= held) {
      in.Drop(entry >> 12);
      return entry & 0x0FFF;
    }
    int code = 0, first = 0, index = 0;
    for (int len = 1; len <= MAX_BITS; ++len) {
      int bit = in.Bits(1);
      if (bit < 0) return -1;
      code |= bit;
      int count = counts[len];
      // first is the lowest code of this length and index the place of its symbol. In the example
      // at Build, the bits 110 reach length 3 with code 6, first 6 and index 2, which gives symbol
      // 2.
      if (code - first < count) return symbols[index + code - first];
      index += count;
      first = (first + count) << 1;
      code <<= 1;
    }
    return -1;
  }
};

// Indexed by symbol - 257: symbol 265 has base 11 and one extra bit, so it means a length of 11 or
// 12.
constexpr std::uint16_t LENGTH_BASE[] = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                         15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                         67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::uint8_t LENGTH_EXTRA[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                         2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::uint16_t DISTANCE_BASE[] = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::uint8_t DISTANCE_EXTRA[] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                           6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// Appends to out until the end-of-block symbol 256. out must hold the output of all earlier
// blocks, since a distance may reach back into them.
bool InflateCodes(BitReader& in, const Huffman& lengths, const Huffman& distances,
                  std::vector<unsigned char>& out) {
  for (;;) {
    int symbol = lengths.Decode(in);
    if (symbol < 0) return false;
    if (symbol < 256) {
      out.push_back(static_cast<unsigned char>(symbol));
      continue;
    }
    if (symbol == 256) return true;
    symbol -= 257;
    // The fixed code also has symbols 286 and 287, which lie beyond the tables.
    if (symbol >= 29) return false;
    int extra = in.Bits(LENGTH_EXTRA[symbol]);
    if (extra < 0) return false;
    std::size_t length = LENGTH_BASE[symbol] + static_cast<std::size_t>(extra);
    int d = distances.Decode(in);
    if (d < 0 || d >= 30) return false;
    extra = in.Bits(DISTANCE_EXTRA[d]);
    if (extra < 0) return false;
    std::size_t distance = DISTANCE_BASE[d] + static_cast<std::size_t>(extra);
    if (distance > out.size()) return false;
    std::size_t from = out.size() - distance;
    // Copied byte by byte because the source may overlap what is being written: distance 1 with
    // length 5 repeats the last byte five times.
    for (std::size_t i = 0; i < length; ++i) out.push_back(out[from + i]);
  }
}

bool InflateFixed(BitReader& in, std::vector<unsigned char>& out) {
  std::uint8_t lengths[288];
  for (int i = 0; i < 144; ++i) lengths[i] = 8;
  for (int i = 144; i < 256; ++i) lengths[i] = 9;
  for (int i = 256; i < 280; ++i) lengths[i] = 7;
  for (int i = 280; i < 288; ++i) lengths[i] = 8;
  std::uint8_t distanceLengths[30];
  for (auto& l : distanceLengths) l = 5;
  Huffman lit, dist;
  lit.Build(lengths, 288);
  dist.Build(distanceLengths, 30);
  return InflateCodes(in, lit, dist, out);
}

bool InflateDynamic(BitReader& in, std::vector<unsigned char>& out) {
  // The three counts are read in this order from the stream.
  int literals = in.Bits(5), distances = in.Bits(5), codes = in.Bits(4);
  if (literals < 0 || distances < 0 || codes < 0) return false;
  literals += 257;
  distances += 1;
  codes += 4;
  if (literals > 286 || distances > 30) return false;
  static constexpr std::uint8_t ORDER[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                             11, 4,  12, 3, 13, 2, 14, 1, 15};
  std::uint8_t codeLengths[19] = {};
  for (int i = 0; i < codes; ++i) {
    int l = in.Bits(3);
    if (l < 0) return false;
    codeLengths[ORDER[i]] = static_cast<std::uint8_t>(l);
  }
  Huffman lengthCode;
  if (!lengthCode.Build(codeLengths, 19)) return false;
  std::uint8_t lengths[320] = {};
  int n = 0;
  // Literal and distance lengths form one sequence, so a repeat may run across the border between
  // them. Symbol 16 repeats the previous length 3 to 6 times, 17 writes 3 to 10 zeros and 18
  // writes 11 to 138.
  while (n < literals + distances) {
    int symbol = lengthCode.Decode(in);
    if (symbol < 0) return false;
    if (symbol < 16) {
      lengths[n++] = static_cast<std::uint8_t>(symbol);
      continue;
    }
    std::uint8_t value = 0;
    if (symbol == 16) {
      if (n == 0) return false;
      value = lengths[n - 1];
    }
    int extra = in.Bits(symbol == 16 ? 2 : symbol == 17 ? 3 : 7);
    if (extra < 0) return false;
    int repeat = extra + (symbol == 18 ? 11 : 3);
    if (n + repeat > literals + distances) return false;
    while (repeat--) lengths[n++] = value;
  }
  if (lengths[256] == 0) return false;  // no end-of-block code
  Huffman lit, dist;
  if (!lit.Build(lengths, literals) || !dist.Build(lengths + literals, distances)) return false;
  return InflateCodes(in, lit, dist, out);
}

// The table is built on the first call. Starting from all ones and inverting at the end makes the
// checksum of empty data 0.
std::uint32_t Crc32(const std::vector<unsigned char>& data) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  std::uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char b : data) crc = table[(crc ^ b) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

std::uint32_t Le32(const unsigned char* p) {
  // The top byte is widened to unsigned first, since shifting it as an int could reach the sign
  // bit.
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// The offset of the deflate data after the member header, or 0 when it is none.
std::size_t SkipHeader(const unsigned char* data, std::size_t size) {
  constexpr unsigned char FHCRC = 0x02, FEXTRA = 0x04, FNAME = 0x08, FCOMMENT = 0x10;
  // 18 bytes are the fixed 10-byte header plus the 8-byte trailer. A valid offset is thus at least
  // 10, which leaves 0 free to mean failure.
  if (size < 18 || data[0] != 0x1F || data[1] != 0x8B || data[2] != 8) return 0;
  unsigned char flags = data[3];
  std::size_t pos = 10;
  if (flags & FEXTRA) {
    if (pos + 2 > size) return 0;
    pos += 2 + (data[pos] | (data[pos + 1] << 8));
  }
  for (unsigned char field : {FNAME, FCOMMENT}) {
    if (!(flags & field)) continue;
    while (pos < size && data[pos]) ++pos;
    // Steps over the terminating zero. If the field never ended, pos is now past size and the last
    // check refuses it.
    ++pos;
  }
  if (flags & FHCRC) pos += 2;
  return pos + 8 <= size ? pos : 0;
}

}  // namespace

int Gunzip(const unsigned char* data, std::size_t size, std::vector<unsigned char>* output) {
  output->clear();
  std::size_t start = data ? SkipHeader(data, size) : 0;
  if (start == 0) return 0;
  BitReader in(data + start, size - start);
  std::vector<unsigned char> out;
  out.reserve(static_cast<std::size_t>(Le32(data + size - 4)));
  for (int last = 0; !last;) {
    last = in.Bits(1);
    int type = in.Bits(2);
    bool ok = false;
    if (last < 0 || type < 0) return 0;
    if (type == 0) {
      in.AlignToByte();
      // Position counts from the start of the compressed data, so start is added to index data.
      std::size_t pos = start + in.Position();
      if (pos + 4 > size) return 0;
      std::size_t length = data[pos] | (data[pos + 1] << 8);
      std::size_t complement = data[pos + 2] | (data[pos + 3] << 8);
      // A stored block gives its length twice, the second time with all bits inverted.
      if ((length ^ 0xFFFF) != complement || pos + 4 + length > size) return 0;
      out.insert(out.end(), data + pos + 4, data + pos + 4 + length);
      in.Skip(4 + length);
      ok = true;
    } else if (type == 1) {
      ok = InflateFixed(in, out);
    } else if (type == 2) {
      ok = InflateDynamic(in, out);
    }
    // Block type 3 matches no branch and also ends here.
    if (!ok) return 0;
  }
  in.AlignToByte();
  std::size_t trailer = start + in.Position();
  if (trailer + 8 > size) return 0;
  // The size is compared modulo 2^32, as the trailer has just 32 bits for it.
  if (Le32(data + trailer) != Crc32(out) ||
      Le32(data + trailer + 4) != static_cast<std::uint32_t>(out.size()))
    return 0;
  *output = std::move(out);
  return 1;
}

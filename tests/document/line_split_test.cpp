// The line splitter against a plain byte-by-byte statement of the line rules,
// on random blocks whose line ends fall anywhere, window edges included.
#include "document/line_split.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "tests/support/utf8_reference.h"

namespace {

constexpr char LF = '\n';
constexpr char CR = '\r';

struct Expected {
  std::vector<USHORT> starts;
  ULONG keptBytes;
  ULONG longestLength = 0;
  ULONG longestStart = 0;
};

// One byte at a time: a line ends at an LF, at a CR (with the LF after it when
// the pair fits), at its 255th byte or before the UTF-8 character that its 255th
// byte begins or continues, or at the end of the data; a full chunk drops an
// unfinished last line, and one whose cut it cannot tell.
Expected Reference(const std::string& data, bool full) {
  const ULONG n = static_cast<ULONG>(data.size());
  Expected e;
  ULONG start = 0;
  while (start < n) {
    ULONG end = start;
    for (ULONG i = start;; ++i) {
      if (i == n) {
        end = n - 1;
        break;
      }
      if (data[i] == LF) {
        end = i;
        break;
      }
      if (data[i] == CR) {
        end = (i + 1 < n && data[i + 1] == LF && i + 1 - start < MAX_LINE_LENGTH) ? i + 1 : i;
        break;
      }
      if (i - start == MAX_LINE_LENGTH - 1) {
        end = i;
        break;
      }
    }
    bool unsure = false;
    if (end - start == MAX_LINE_LENGTH - 1)
      end = static_cast<ULONG>(utf8_reference::PieceEnd(reinterpret_cast<const BYTE*>(data.data()),
                                                        n, start, end, &unsure));
    if (full && ((end == n - 1 && data[end] != LF) || unsure)) break;
    ULONG length = end - start + 1;
    if (length > e.longestLength) {
      e.longestLength = length;
      e.longestStart = start;
    }
    e.starts.push_back(static_cast<USHORT>(start));
    start = end + 1;
  }
  e.keptBytes = start < n ? start : n;
  return e;
}

// Random bytes where LF and CR come with the given chances per byte; with utf8,
// the rest is UTF-8 characters of every length and bytes that begin none; with
// pairs, every LF has a CR before it.
std::string RandomBlock(std::mt19937& random, ULONG size, double lf, double cr, bool utf8,
                        bool pairs) {
  static const char* const PIECES[] = {"x",
                                       "\xC3\xA9",
                                       "\xD0\x96",
                                       "\xE2\x82\xAC",
                                       "\xE6\x97\xA5",
                                       "\xF0\x9F\x98\x80",
                                       "\xF4\x8F\xBF\xBF",
                                       "\x80",
                                       "\xBF",
                                       "\xC0\xAF",
                                       "\xE0\x80\xAF",
                                       "\xED\xA0\x80",
                                       "\xF5",
                                       "\xE2\x82",
                                       "\xF0\x9F\x98"};
  std::uniform_real_distribution<double> pick(0, 1);
  std::string data;
  while (data.size() < size) {
    double p = pick(random);
    if (p < lf)
      data.push_back(LF);
    else if (p < lf + cr)
      data.push_back(CR);
    else if (!utf8)
      data.push_back('x');
    else
      data += PIECES[random() % std::size(PIECES)];
  }
  data.resize(size);
  for (ULONG i = 1; pairs && i < size; ++i)
    if (data[i] == LF) data[i - 1] = CR;
  return data;
}

TEST(LineSplitTest, AgreesWithTheByteByByteRules) {
  struct Mix {
    double lf, cr;
    bool utf8;
    bool pairs;
  } mixes[] = {
      {0.02, 0.0, false, false},   // plain text, a line over the length limit here and there
      {0.05, 0.0, false, false},   // plain short lines: the quick way
      {0.05, 0.0, false, true},    // short lines ending in CR LF: the quick way
      {0.05, 0.0, true, false},    // short UTF-8 lines: the quick way
      {0.02, 0.02, false, false},  // CR LF pairs and lone CRs
      {0.003, 0.0, false, false},  // lines over the length limit
      {0.0, 0.004, false, false},  // CR-only line ends
      {0.0, 0.0, false, false},    // no line end at all
      {0.3, 0.3, false, false},    // dense line ends
      {0.0005, 0.0005, false, false},
      {0.003, 0.001, true, false},  // UTF-8 lines over the limit, cut inside characters
      {0.0, 0.0, true, false},
  };
  std::mt19937 random(7);
  std::vector<USHORT> starts(CHUNK_SIZE + SPLIT_ROOM);
  int trial = 0;
  for (const Mix& mix : mixes) {
    for (int k = 0; k < 24; ++k, ++trial) {
      // Full chunks, which are cut, and shorter blocks of every alignment; each
      // split by the full rules alone, and with the room for the quick way.
      ULONG size = k % 12 < 6 ? CHUNK_SIZE : 1 + static_cast<ULONG>(random() % (CHUNK_SIZE - 1));
      ULONG capacity = k < 12 ? CHUNK_SIZE : CHUNK_SIZE + SPLIT_ROOM;
      std::string data = RandomBlock(random, size, mix.lf, mix.cr, mix.utf8, mix.pairs);
      if (k % 12 == 1) data.back() = LF;
      if (k % 12 == 2) data.back() = CR;
      if (k % 12 == 3) data[size - 2] = CR, data.back() = LF;
      if (k % 12 == 4) data.replace(size - 300, 300, 300, 'u');  // a long unfinished line
      const BYTE* bytes = reinterpret_cast<const BYTE*>(data.data());
      Expected e = Reference(data, size == CHUNK_SIZE);
      SplitResult r = SplitBytes(bytes, size, starts.data(), capacity);
      ASSERT_EQ(r.lineCount, e.starts.size()) << "trial " << trial;
      EXPECT_EQ(std::vector<USHORT>(starts.begin(), starts.begin() + r.lineCount), e.starts)
          << "trial " << trial;
      EXPECT_EQ(r.keptBytes, e.keptBytes) << "trial " << trial;
      EXPECT_EQ(BlockBytes(bytes, size), e.keptBytes) << "trial " << trial;
      EXPECT_EQ(r.longestLength, e.longestLength) << "trial " << trial;
      if (e.longestLength) {
        EXPECT_EQ(r.longestStart, e.longestStart) << "trial " << trial;
      }
      // The block's bytes alone split into the same lines.
      SplitResult again = SplitBytes(bytes, r.keptBytes, starts.data(), capacity);
      EXPECT_EQ(again.lineCount, r.lineCount) << "trial " << trial;
      EXPECT_EQ(again.keptBytes, r.keptBytes) << "trial " << trial;
    }
  }
}

// Where a long line's first piece ends, for what the 255-byte limit falls in.
TEST(LineSplitTest, CutsFallBeforeACharacterTheLimitWouldSplit) {
  const struct {
    const char* name;
    int pad;  // bytes of 'a' before the tail
    std::string tail;
    USHORT secondStart;
  } cases[] = {
      {"between two characters", 255, "\xC3\xA9\n", 255},
      {"inside a two-byte character", 254, "\xC3\xA9\n", 254},
      {"inside a three-byte character", 253, "\xE2\x82\xAC\n", 253},
      {"after two bytes of a four-byte one", 254, "\xF0\x9F\x98\x80\n", 254},
      {"inside a four-byte character", 252, "\xF0\x9F\x98\x80\n", 252},
      {"inside an overlong form", 254, "\xE0\x80\xAF\n", 255},
      {"inside a surrogate", 254, "\xED\xA0\x80\n", 255},
      {"at lone continuation bytes", 254, "\x80\x80\n", 255},
      {"inside a sequence cut short", 253, "\xF0\x9F\x98x\n", 255},
  };
  std::vector<USHORT> starts(8);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string line = std::string(static_cast<std::size_t>(c.pad), 'a') + c.tail;
    SplitResult r = SplitBytes(reinterpret_cast<const BYTE*>(line.data()),
                               static_cast<ULONG>(line.size()), starts.data(), 8);
    ASSERT_EQ(r.lineCount, 2u);
    EXPECT_EQ(starts[1], c.secondStart);
  }
  // A full chunk that ends inside the character at the limit cannot tell where
  // the piece ends: the whole line is left to the next block.
  std::string chunk(CHUNK_SIZE - 257, 'b');
  chunk.back() = LF;
  chunk += std::string(254, 'a') + "\xF0\x9F\x98";
  ASSERT_EQ(chunk.size(), CHUNK_SIZE);
  EXPECT_EQ(BlockBytes(reinterpret_cast<const BYTE*>(chunk.data()), CHUNK_SIZE), CHUNK_SIZE - 257);
}

// A text read chunk by chunk, each block starting where the last one was cut, is
// split as the whole text at once: no cut depends on where a chunk ended.
TEST(LineSplitTest, ChunksSplitAsTheWholeText) {
  std::mt19937 random(11);
  std::string text = RandomBlock(random, 5 * CHUNK_SIZE + 1234, 0.002, 0.0005, true, false);
  std::vector<USHORT> starts(CHUNK_SIZE);
  std::vector<ULONG> found;
  for (ULONG offset = 0; offset < text.size();) {
    ULONG size = std::min<ULONG>(CHUNK_SIZE, static_cast<ULONG>(text.size()) - offset);
    const BYTE* bytes = reinterpret_cast<const BYTE*>(text.data()) + offset;
    ULONG kept = BlockBytes(bytes, size);
    ASSERT_GT(kept, 0u);
    SplitResult r = SplitBytes(bytes, kept, starts.data(), CHUNK_SIZE);
    for (ULONG k = 0; k < r.lineCount; ++k) found.push_back(offset + starts[k]);
    offset += kept;
  }
  std::vector<ULONG> whole;
  // The reference's starts are 16 bits wide: take the lines' lengths instead.
  ULONG at = 0;
  while (at < text.size()) {
    whole.push_back(at);
    std::string rest = text.substr(at, 2 * MAX_LINE_LENGTH);
    Expected e = Reference(rest, false);
    ULONG next = e.starts.size() > 1 ? e.starts[1] : static_cast<ULONG>(rest.size());
    at += next;
  }
  EXPECT_EQ(found, whole);
}

// Lines of the given lengths (the LF included), over and over from `offset`
// bytes of an opening line, to size bytes; the last one may be cut short.
std::string LinesOf(std::initializer_list<int> lengths, ULONG size, int offset = 0) {
  std::string text(static_cast<std::size_t>(offset), 'o');
  if (offset > 0) text.back() = LF;
  for (std::size_t k = 0; text.size() < size; ++k) {
    int length = *(lengths.begin() + k % lengths.size());
    text += std::string(static_cast<std::size_t>(length - 1), 'a' + k % 26) + LF;
  }
  text.resize(size);
  return text;
}

// A block measured without its line starts says what its split says, whatever
// the windows its line ends fall in; the blocks it cannot measure so are
// refused, not measured wrongly.
TEST(LineSplitTest, AMeasuredBlockAgreesWithItsSplit) {
  const struct {
    const char* name;
    std::string bytes;
    bool measured;
  } cases[] = {
      {"lines of a log", LinesOf({92, 70, 130, 251, 64}, CHUNK_SIZE), true},
      {"every alignment of the line ends", LinesOf({65, 127, 64, 200, 66}, CHUNK_SIZE, 37), true},
      {"two line ends in one window", LinesOf({100, 3, 7, 64, 1}, CHUNK_SIZE), true},
      {"the longest line first", LinesOf({250, 80}, 5000), true},
      {"the longest twice: the first one's start", LinesOf({90, 180, 70, 180}, 9000, 5), true},
      {"a short block's unfinished line the longest", LinesOf({70}, 2800) + std::string(200, 'z'),
       true},
      {"a full chunk's unfinished line cut off", LinesOf({99, 77}, CHUNK_SIZE - 1) + "q", true},
      {"lines all shorter than a window", LinesOf({63, 20, 1}, CHUNK_SIZE), false},
      {"a line a cut piece could be", LinesOf({100, 252}, 4000), false},
      {"a CR before an LF", LinesOf({90}, 3000) + "\r\n" + LinesOf({90}, 3000), false},
      {"a lone CR", LinesOf({90}, 3000) + "\r" + LinesOf({90}, 3000), false},
      {"an unfinished line at the limit", LinesOf({90}, CHUNK_SIZE - 255) + std::string(255, 'u'),
       false},
  };
  std::vector<USHORT> starts(CHUNK_SIZE + SPLIT_ROOM);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const BYTE* bytes = reinterpret_cast<const BYTE*>(c.bytes.data());
    auto size = static_cast<ULONG>(c.bytes.size());
    SplitResult measured{};
    ASSERT_EQ(MeasureLines(bytes, size, &measured), c.measured);
    if (!c.measured) continue;
    SplitResult split = SplitBytes(bytes, size, starts.data(), CHUNK_SIZE + SPLIT_ROOM);
    EXPECT_EQ(measured.lineCount, split.lineCount);
    EXPECT_EQ(measured.keptBytes, split.keptBytes);
    EXPECT_EQ(measured.longestLength, split.longestLength);
    EXPECT_EQ(measured.longestStart, split.longestStart);
  }
}

TEST(LineSplitTest, LinesBeyondTheCapacityAreNotWritten) {
  std::string data(1000, 'x');
  for (std::size_t i = 9; i < data.size(); i += 10) data[i] = LF;  // 100 lines
  std::vector<USHORT> starts(60, 0xFFFF);
  SplitResult r = SplitBytes(reinterpret_cast<const BYTE*>(data.data()), 1000, starts.data(), 50);
  EXPECT_EQ(r.lineCount, 51u);
  EXPECT_EQ(starts[49], 490);
  EXPECT_EQ(starts[50], 0xFFFF);
}

}  // namespace

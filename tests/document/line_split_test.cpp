// The line splitter against a plain byte-by-byte statement of the line rules,
// on random blocks whose line ends fall anywhere, window edges included.
#include "document/line_split.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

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
// the pair fits), at its 255th byte, or at the end of the data; a full chunk
// drops an unfinished last line.
Expected Reference(const std::string& data) {
  const ULONG n = static_cast<ULONG>(data.size());
  const bool full = n == CHUNK_SIZE;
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
    if (full && end == n - 1 && data[end] != LF) break;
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

// Random bytes where LF and CR come with the given chances per byte.
std::string RandomBlock(std::mt19937& random, ULONG size, double lf, double cr) {
  std::uniform_real_distribution<double> pick(0, 1);
  std::string data(size, 'x');
  for (char& c : data) {
    double p = pick(random);
    c = p < lf ? LF : p < lf + cr ? CR : 'x';
  }
  return data;
}

TEST(LineSplitTest, AgreesWithTheByteByByteRules) {
  struct Mix {
    double lf, cr;
  } mixes[] = {
      {0.02, 0.0},   // plain text
      {0.02, 0.02},  // CR LF pairs and lone CRs
      {0.003, 0.0},  // lines over the length limit
      {0.0, 0.004},  // CR-only line ends
      {0.0, 0.0},    // no line end at all
      {0.3, 0.3},    // dense line ends
      {0.0005, 0.0005},
  };
  std::mt19937 random(7);
  std::vector<USHORT> starts(CHUNK_SIZE);
  int trial = 0;
  for (const Mix& mix : mixes) {
    for (int k = 0; k < 12; ++k, ++trial) {
      // Full chunks, which are cut, and shorter blocks of every alignment.
      ULONG size = k < 6 ? CHUNK_SIZE : 1 + static_cast<ULONG>(random() % (CHUNK_SIZE - 1));
      std::string data = RandomBlock(random, size, mix.lf, mix.cr);
      if (k == 1) data.back() = LF;
      if (k == 2) data.back() = CR;
      if (k == 3) data[size - 2] = CR, data.back() = LF;
      const BYTE* bytes = reinterpret_cast<const BYTE*>(data.data());
      Expected e = Reference(data);
      SplitResult r = SplitBytes(bytes, size, starts.data(), CHUNK_SIZE);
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
      SplitResult again = SplitBytes(bytes, r.keptBytes, starts.data(), CHUNK_SIZE);
      EXPECT_EQ(again.lineCount, r.lineCount) << "trial " << trial;
      EXPECT_EQ(again.keptBytes, r.keptBytes) << "trial " << trial;
    }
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

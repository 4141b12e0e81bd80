// The line splitter against a plain statement of its rules, one byte at a time:
// a line ends at an LF, at a CR not followed by an LF, at 255 bytes (before a
// UTF-8 character those would split), or at the block's end; a full chunk whose last byte is not an
// LF loses its unfinished last line, and the first of the longest lines is the one noted.
#include <cstdint>
#include <cstring>
#include <vector>

#include "document/line_split.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/support/utf8_reference.h"

namespace {

struct Reference {
  std::vector<USHORT> starts;
  ULONG keptBytes;
  ULONG longestLength = 0;
  ULONG longestStart = 0;
};

Reference Split(const BYTE* data, ULONG size) {
  Reference r;
  r.keptBytes = size;
  ULONG start = 0, length = 0;
  for (ULONG i = 0; i < size; ++i) {
    bool last = i + 1 == size;
    if (last && data[i] != '\n' && size == CHUNK_SIZE) {
      r.keptBytes = start;
      break;
    }
    ++length;
    bool ends = data[i] == '\n' || (data[i] == '\r' && (last || data[i + 1] != '\n')) ||
                length == MAX_LINE_LENGTH || last;
    if (!ends) continue;
    if (length == MAX_LINE_LENGTH && !(data[i] == '\n' || data[i] == '\r')) {
      bool unsure;
      i = static_cast<ULONG>(utf8_reference::PieceEnd(data, size, start, i, &unsure));
      if (unsure && size == CHUNK_SIZE) {
        r.keptBytes = start;
        break;
      }
      length = i - start + 1;
    }
    r.starts.push_back(static_cast<USHORT>(start));
    if (length > r.longestLength) {
      r.longestLength = length;
      r.longestStart = start;
    }
    start = i + 1;
    length = 0;
  }
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t size) {
  if (size < 1) return 0;
  // The first byte chooses between the input as it is and the input repeated
  // to a full chunk, where the cut of the unfinished last line applies.
  std::vector<BYTE> data(input + 1, input + size);
  if (input[0] & 1 && !data.empty()) {
    data.reserve(CHUNK_SIZE);
    while (data.size() < CHUNK_SIZE) data.push_back(data[data.size() % (size - 1)]);
  }
  if (data.size() > CHUNK_SIZE) data.resize(CHUNK_SIZE);
  ULONG n = static_cast<ULONG>(data.size());
  Reference expected = Split(data.data(), n);

  // By the full rules alone, and with the room for the quick way.
  static USHORT starts[CHUNK_SIZE + SPLIT_ROOM];
  SplitResult got{};
  for (ULONG room : {CHUNK_SIZE, CHUNK_SIZE + SPLIT_ROOM}) {
    got = SplitBytes(data.data(), n, starts, room);
    Check(got.lineCount == expected.starts.size());
    Check(got.keptBytes == expected.keptBytes);
    Check(got.lineCount == 0 ||
          std::memcmp(starts, expected.starts.data(), got.lineCount * sizeof(USHORT)) == 0);
    Check(got.longestLength == expected.longestLength);
    Check(expected.longestLength == 0 || got.longestStart == expected.longestStart);
  }
  Check(BlockBytes(data.data(), n) == expected.keptBytes);
  // A block measured without its starts says what its split says.
  SplitResult measured{};
  if (MeasureLines(data.data(), n, &measured))
    Check(measured.lineCount == got.lineCount && measured.keptBytes == got.keptBytes &&
          measured.longestLength == got.longestLength && measured.longestStart == got.longestStart);

  // A table too small for the lines says so and writes nothing beyond itself.
  if (got.lineCount > 1) {
    ULONG capacity = got.lineCount / 2;
    std::vector<USHORT> small(capacity);
    SplitResult cut = SplitBytes(data.data(), n, small.data(), capacity);
    Check(cut.lineCount > capacity);
  }
  return 0;
}

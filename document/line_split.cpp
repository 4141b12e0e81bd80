// Line splitting, 64 bytes at a time: a window's LF and CR bytes become bit
// masks, and the LF positions give most line ends at once. This is most of the
// reader's work, so the window step has a wide form where the processor has it.
#include "document/line_split.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "document/thread_scratch.h"
#include "platform/byte_vectors.h"
#include "platform/utf8.h"

namespace {

constexpr BYTE LF = 10;
constexpr BYTE CR = 13;

// The LF and CR bytes of one 64-byte window (bit i: byte i).
struct WindowMasks {
  std::uint64_t lf;
  std::uint64_t cr;
};

struct NarrowWindow {
  static WindowMasks Load(const BYTE* window) {
    const Bytes16 lf = Splat16(LF);
    const Bytes16 cr = Splat16(CR);
    WindowMasks masks{0, 0};
    for (int k = 0; k < 4; ++k) {
      Bytes16 v = Load16(window + 16 * k);
      masks.lf |= std::uint64_t{Mask(Equal(v, lf))} << (16 * k);
      masks.cr |= std::uint64_t{Mask(Equal(v, cr))} << (16 * k);
    }
    return masks;
  }
};

// The bytes equal to `byte` among 32 as a mask.
BYTES32_OP std::uint64_t WideBits(const BYTE* bytes, BYTE byte) {
  return Mask(Equal(Load32(bytes), Splat32(byte)));
}

struct WideWindow {
  WIDE_VECTOR_CODE static WindowMasks Load(const BYTE* window) {
    return {WideBits(window, LF) | WideBits(window + 32, LF) << 32,
            WideBits(window, CR) | WideBits(window + 32, CR) << 32};
  }
};

struct WidestWindow {
  WIDEST_VECTOR_CODE static WindowMasks Load(const BYTE* window) {
    Bytes64 v = Load64(window);
    return {EqualBits(v, LF), EqualBits(v, CR)};
  }
};

// Appends the positions of the mask's bits to out, which has room for 2 more
// than the bits. Writes 2 unconditionally, so that the usual window of a text
// file, with up to 2 line ends, costs no branch; the extra entries are
// overwritten later. Four written every time cost more in stores than the
// branch they save (measured on logs of 90-byte lines: a third of the split).
inline ULONG AppendBits(std::uint64_t bits, ULONG base, USHORT* out) {
  constexpr std::uint64_t TOP = std::uint64_t(1) << 63;  // keeps ctz defined on 0
  auto count = static_cast<ULONG>(__builtin_popcountll(bits));
  out[0] = static_cast<USHORT>(base + __builtin_ctzll(bits | TOP));
  bits &= bits - 1;
  out[1] = static_cast<USHORT>(base + __builtin_ctzll(bits | TOP));
  if (__builtin_expect(count > 2, 0)) {
    bits &= bits - 1;
    for (ULONG k = 2; bits; ++k) {
      out[k] = static_cast<USHORT>(base + __builtin_ctzll(bits));
      bits &= bits - 1;
    }
  }
  return count;
}

// Where a block's lines may end: every LF, and every CR that is not right before
// an LF (a "lone" CR). A CR right before an LF pairs with it or, at the length
// limit, ends a line of its own; the full rules settle that.
struct LineEnds {
  USHORT lineFeeds[CHUNK_SIZE + 2];
  USHORT loneCrs[CHUNK_SIZE + 2];
  ULONG lineFeedCount;
  ULONG loneCrCount;
};

template <typename Window>
inline void FindLineEndsWith(const BYTE* data, ULONG size, LineEnds* ends) {
  ULONG lf = 0, cr = 0;
  ULONG base = 0;
  for (; base + 64 <= size; base += 64) {
    WindowMasks m = Window::Load(data + base);
    lf += AppendBits(m.lf, base, ends->lineFeeds + lf);
    if (m.cr) {
      std::uint64_t lfAfter = m.lf >> 1;
      if (base + 64 < size && data[base + 64] == LF) lfAfter |= std::uint64_t(1) << 63;
      if (std::uint64_t lone = m.cr & ~lfAfter) cr += AppendBits(lone, base, ends->loneCrs + cr);
    }
  }
  for (ULONG i = base; i < size; ++i) {
    if (data[i] == LF)
      ends->lineFeeds[lf++] = static_cast<USHORT>(i);
    else if (data[i] == CR && !(i + 1 < size && data[i + 1] == LF))
      ends->loneCrs[cr++] = static_cast<USHORT>(i);
  }
  ends->lineFeedCount = lf;
  ends->loneCrCount = cr;
}

__attribute__((flatten)) void FindLineEndsNarrow(const BYTE* data, ULONG size, LineEnds* ends) {
  FindLineEndsWith<NarrowWindow>(data, size, ends);
}

__attribute__((flatten)) WIDE_VECTOR_CODE void FindLineEndsWide(const BYTE* data, ULONG size,
                                                                LineEnds* ends) {
  FindLineEndsWith<WideWindow>(data, size, ends);
}

// The usual block in one pass: every line ends at an LF (a CR just before it
// belongs to it) and none is longer than the limit. The line starts are written
// as the LFs are found, 2 past the lines' count (see AppendBits), so starts must
// have room for byteCount + 3. FALSE, with starts undefined, for a block that
// needs the full rules: one with a lone CR, a line over the limit, or a last
// unfinished line that reaches it.
template <typename Window>
inline bool SplitUsualWith(const BYTE* data, ULONG byteCount, bool cutUnfinished, USHORT* starts,
                           SplitResult* result) {
  starts[0] = 0;
  ULONG count = 1;  // starts found so far, the first line's included
  std::uint64_t loneCrs = 0;
  std::uint64_t crAtEdge = 0;  // the last window's last byte is a CR: the next byte must be an LF
  ULONG base = 0;
  for (; base + 64 <= byteCount; base += 64) {
    WindowMasks m = Window::Load(data + base);
    count += AppendBits(m.lf, base + 1, starts + count);
    loneCrs |= (m.cr & ~(m.lf >> 1) & ~(std::uint64_t(1) << 63)) | (crAtEdge & ~m.lf);
    crAtEdge = m.cr >> 63;
  }
  if (crAtEdge && !(base < byteCount && data[base] == LF)) loneCrs = 1;
  for (ULONG i = base; i < byteCount; ++i) {
    if (data[i] == LF)
      starts[count++] = static_cast<USHORT>(i + 1);
    else if (data[i] == CR && !(i + 1 < byteCount && data[i + 1] == LF))
      loneCrs = 1;
  }
  if (loneCrs) return false;
  // starts[count - 1] is where the bytes after the last LF begin.
  ULONG rest = byteCount - starts[count - 1];
  if (rest >= static_cast<ULONG>(MAX_LINE_LENGTH)) return false;
  ULONG lines = count - 1;  // the lines that end at an LF
  ULONG kept = byteCount;
  if (rest > 0 && cutUnfinished)
    kept = starts[count - 1];
  else if (rest > 0)
    ++lines;
  // The end of the data as one more start (the room past the lines allows it)
  // makes every line's length a difference of neighbours.
  starts[count] = static_cast<USHORT>(byteCount);
  USHORT longest = 0;
  for (ULONG k = 0; k < lines; ++k)
    longest = std::max<USHORT>(longest, static_cast<USHORT>(starts[k + 1] - starts[k]));
  if (longest > static_cast<ULONG>(MAX_LINE_LENGTH)) return false;
  ULONG first = 0;
  while (first < lines && static_cast<USHORT>(starts[first + 1] - starts[first]) != longest)
    ++first;
  *result = {lines, kept, ULONG{longest}, lines ? starts[first] : 0u};
  return true;
}

__attribute__((flatten)) bool SplitUsualNarrow(const BYTE* data, ULONG byteCount,
                                               bool cutUnfinished, USHORT* starts,
                                               SplitResult* result) {
  return SplitUsualWith<NarrowWindow>(data, byteCount, cutUnfinished, starts, result);
}

__attribute__((flatten)) WIDE_VECTOR_CODE bool SplitUsualWide(const BYTE* data, ULONG byteCount,
                                                              bool cutUnfinished, USHORT* starts,
                                                              SplitResult* result) {
  return SplitUsualWith<WideWindow>(data, byteCount, cutUnfinished, starts, result);
}

__attribute__((flatten)) WIDEST_VECTOR_CODE bool SplitUsualWidest(const BYTE* data, ULONG byteCount,
                                                                  bool cutUnfinished,
                                                                  USHORT* starts,
                                                                  SplitResult* result) {
  return SplitUsualWith<WidestWindow>(data, byteCount, cutUnfinished, starts, result);
}

// A line this long may be a piece cut from a longer one, which counting the
// file's lines looks for among the line starts.
constexpr ULONG SHORTEST_CUT = MAX_LINE_LENGTH - 3;

// The usual block measured without its line starts, for a block whose line
// table is not kept. Lines that end in different windows are measured from the
// window's first and last LF alone: those between are closer together than a
// window is long, so no longer than the longest line once that is a window or
// more. FALSE for any other block (lines all shorter than a window included),
// which SplitBytes takes.
template <typename Window>
inline bool MeasureUsualWith(const BYTE* data, ULONG byteCount, bool cutUnfinished,
                             SplitResult* result) {
  constexpr std::uint64_t TOP = std::uint64_t(1) << 63;  // keeps ctz defined on 0
  ULONG lineFeeds = 0;
  ULONG after = 0;  // the byte after the last LF so far: where the next line starts
  ULONG longest = 0;
  ULONG longestStart = 0;
  // Any CR at all sends the block to SplitBytes: telling a lone CR from one
  // before an LF costs as much again as the rest, and most files have none.
  std::uint64_t crs = 0;
  ULONG base = 0;
  // Without branches on the LFs, which fall anywhere: masks rather than
  // conditions, which the compiler would turn into branches. A window without
  // an LF changes nothing.
  for (; base + 64 <= byteCount; base += 64) {
    WindowMasks m = Window::Load(data + base);
    crs |= m.cr;
    lineFeeds += static_cast<ULONG>(__builtin_popcountll(m.lf));
    ULONG any = 0u - static_cast<ULONG>(m.lf != 0);
    ULONG first = base + static_cast<ULONG>(__builtin_ctzll(m.lf | TOP));
    ULONG length = (first + 1 - after) & any;
    longestStart = length > longest ? after : longestStart;
    longest = std::max(length, longest);
    after = std::max(after, (base + 64 - static_cast<ULONG>(__builtin_clzll(m.lf | 1))) & any);
  }
  for (ULONG i = base; i < byteCount; ++i) {
    crs |= data[i] == CR;
    if (data[i] == LF) {
      ++lineFeeds;
      if (i + 1 - after > longest) {
        longest = i + 1 - after;
        longestStart = after;
      }
      after = i + 1;
    }
  }
  if (crs) return false;
  ULONG rest = byteCount - after;
  if (rest >= static_cast<ULONG>(MAX_LINE_LENGTH)) return false;
  ULONG lines = lineFeeds;
  ULONG kept = byteCount;
  if (rest > 0 && cutUnfinished) {
    kept = after;
  } else if (rest > 0) {
    ++lines;
    if (rest > longest) {
      longest = rest;
      longestStart = after;
    }
  }
  if (longest < 64 || longest >= SHORTEST_CUT) return false;
  *result = {lines, kept, longest, longestStart};
  return true;
}

__attribute__((flatten)) bool MeasureUsualNarrow(const BYTE* data, ULONG byteCount,
                                                 bool cutUnfinished, SplitResult* result) {
  return MeasureUsualWith<NarrowWindow>(data, byteCount, cutUnfinished, result);
}

__attribute__((flatten)) WIDE_VECTOR_CODE bool MeasureUsualWide(const BYTE* data, ULONG byteCount,
                                                                bool cutUnfinished,
                                                                SplitResult* result) {
  return MeasureUsualWith<WideWindow>(data, byteCount, cutUnfinished, result);
}

__attribute__((flatten)) WIDEST_VECTOR_CODE bool MeasureUsualWidest(const BYTE* data,
                                                                    ULONG byteCount,
                                                                    bool cutUnfinished,
                                                                    SplitResult* result) {
  return MeasureUsualWith<WidestWindow>(data, byteCount, cutUnfinished, result);
}

bool SplitUsual(const BYTE* data, ULONG byteCount, bool cutUnfinished, USHORT* starts,
                SplitResult* result) {
  if (WidestVectors()) return SplitUsualWidest(data, byteCount, cutUnfinished, starts, result);
  if (WideVectors()) return SplitUsualWide(data, byteCount, cutUnfinished, starts, result);
  return SplitUsualNarrow(data, byteCount, cutUnfinished, starts, result);
}

void FindLineEnds(const BYTE* data, ULONG size, LineEnds* ends) {
  if (WideVectors())
    FindLineEndsWide(data, size, ends);
  else
    FindLineEndsNarrow(data, size, ends);
}

// Splitting one block: the lines stored so far, the start of the next one, and
// the first of the longest lines.
struct Splitter {
  const BYTE* data;
  ULONG byteCount;
  USHORT* starts;
  ULONG capacity;
  bool cutUnfinished;  // the data ends where a full chunk ends
  ULONG count = 0;
  ULONG start = 0;
  ULONG longest = 0;
  ULONG longestStart = 0;

  enum Step { STORED, CUT, FULL };

  // Stores the line from start to end (its last byte) and moves past it.
  void Add(ULONG end) {
    ULONG length = end - start + 1;
    starts[count++] = static_cast<USHORT>(start);
    if (length > longest) {
      longest = length;
      longestStart = start;
    }
    start = end + 1;
  }

  Step Store(ULONG end) {
    // Never split a line, nor a CR LF pair, between two blocks.
    if (cutUnfinished && end == byteCount - 1 && data[end] != LF) return CUT;
    if (count == capacity) return FULL;
    Add(end);
    return STORED;
  }

  // A piece that reaches the length limit, which ends before a UTF-8 character
  // the limit would split (that character begins the next piece), so that the
  // pieces are the same whichever form the view shows. Where the chunk ends too
  // soon to tell, the line is the next block's.
  Step StorePiece() {
    bool unsure;
    ULONG next = Utf8CutPoint(data, byteCount, start + MAX_LINE_LENGTH, &unsure);
    if (unsure && cutUnfinished) return CUT;
    return Store(next - 1);
  }

  // One line by the full rules, given the first LF at or after start (byteCount
  // when there is none): the lines that reach the length limit before the next
  // terminator, then the line that the terminator ends.
  Step TakeLine(ULONG lineFeed) {
    const void* cr = std::memchr(data + start, CR, lineFeed - start);
    ULONG t = cr ? static_cast<ULONG>(static_cast<const BYTE*>(cr) - data) : lineFeed;
    Step result = STORED;
    while (result == STORED && t - start >= MAX_LINE_LENGTH) result = StorePiece();
    if (result != STORED || start >= byteCount) return result;
    ULONG end;
    if (t == byteCount)
      end = byteCount - 1;
    else if (data[t] == CR && t + 1 < byteCount && data[t + 1] == LF &&
             t + 1 - start < MAX_LINE_LENGTH)
      end = t + 1;  // a CR LF pair ends the line together
    else
      end = t;
    return Store(end);
  }

  // The lines from start to the end of the data by the full rules.
  Step TakeRest() {
    Step step = STORED;
    while (step == STORED && start < byteCount) step = TakeLine(byteCount);
    return step;
  }

  SplitResult Result(Step step) const {
    return {step == FULL ? capacity + 1 : count, step == CUT ? start : byteCount, longest,
            longestStart};
  }
};

}  // namespace

SplitResult SplitBytes(const BYTE* data, ULONG byteCount, USHORT* starts, ULONG capacity) {
  SplitResult usual;
  if (capacity >= byteCount + SPLIT_ROOM &&
      SplitUsual(data, byteCount, byteCount == CHUNK_SIZE, starts, &usual))
    return usual;
  LineEnds& ends = ThreadScratch<LineEnds>();
  FindLineEnds(data, byteCount, &ends);
  Splitter s{data, byteCount, starts, capacity, byteCount == CHUNK_SIZE};
  Splitter::Step step = Splitter::STORED;
  // Every LF ends a line. Most lines are short and hold no lone CR: their LF
  // alone ends them (with the CR before it, if any); the rest take the full rules.
  ULONG nextCr = 0;  // the first lone CR not before start
  for (ULONG i = 0; i < ends.lineFeedCount && step == Splitter::STORED; ++i) {
    ULONG t = ends.lineFeeds[i];
    while (nextCr < ends.loneCrCount && ends.loneCrs[nextCr] < s.start) ++nextCr;
    bool loneCr = nextCr < ends.loneCrCount && ends.loneCrs[nextCr] < t;
    if (t - s.start < MAX_LINE_LENGTH && !loneCr && s.count < capacity) {
      s.Add(t);
      continue;
    }
    while (step == Splitter::STORED && s.start <= t) step = s.TakeLine(t);
  }
  if (step == Splitter::STORED) step = s.TakeRest();
  return s.Result(step);
}

bool MeasureLines(const BYTE* data, ULONG byteCount, SplitResult* result) {
  bool cut = byteCount == CHUNK_SIZE;
  if (WidestVectors()) return MeasureUsualWidest(data, byteCount, cut, result);
  if (WideVectors()) return MeasureUsualWide(data, byteCount, cut, result);
  return MeasureUsualNarrow(data, byteCount, cut, result);
}

ULONG UnfinishedLineStart(const BYTE* bytes, ULONG size) {
  struct TailStarts {
    USHORT starts[CHUNK_SIZE];
  };
  Splitter s{bytes, size, ThreadScratch<TailStarts>().starts, CHUNK_SIZE, true};
  return s.Result(s.TakeRest()).keptBytes;
}

ULONG BlockBytes(const BYTE* data, ULONG byteCount) {
  if (byteCount != CHUNK_SIZE || data[byteCount - 1] == LF) return byteCount;
  const void* lastLf = memrchr(data, LF, byteCount);
  ULONG after = lastLf ? static_cast<ULONG>(static_cast<const BYTE*>(lastLf) - data) + 1 : 0;
  return after + UnfinishedLineStart(data + after, byteCount - after);
}

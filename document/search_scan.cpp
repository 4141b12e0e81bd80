// The search through the file's bytes. A vectorised filter finds the places
// where the pattern's first characters show, or, where it shows less often (as
// the first chunk tells), where its rarest character does, whose place leads
// back over the pattern to the one place a match through it may start (in the
// UTF-8 display with case ignored, where a character's case forms may differ
// in length, a few of the pattern's bytes are checked instead at the distances
// a match puts them from its first); at each, the rules of MatchAt are walked
// on the bytes themselves:
// - the dump rows: every character of the character column is one byte and the
//   rows follow each other;
// - the line texts: the line a candidate lies in is worked out from the line
//   end before it (a line ends at LF, CR or CR LF, and is cut every 255 bytes
//   without one, or before a UTF-8 character those would split), and the walk
//   follows the lines from there, number fields
//   included; line numbers are looked up only for a hit, or where the walk
//   compares a digit of a number field.
// A walk that skips blanks after a matched space remembers, when it fails,
// what it skipped: a later candidate whose walk skips into the same blanks at
// the same point of the pattern fails there at once, so that a long run of
// blanks costs once, not once for each of its candidates.
#include "document/search_scan.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <utility>

#include "document/file_buffer.h"
#include "document/file_lines.h"
#include "document/formatting.h"
#include "document/line_split.h"
#include "document/utf8_case.h"
#include "platform/byte_vectors.h"
#include "platform/utf8.h"

namespace {

// Inside, a row is a plain number, a text line or a dump row as the query says,
// and a byte of the file is its plain offset: the scan divides, masks and
// compares them freely. The typed positions are made at the edges.
using Row = std::int64_t;
using Rows = std::int64_t;
using Byte = std::uint64_t;

struct PlainBlock {
  Byte fileOffset;
  ULONG byteCount;
  Row firstLine;
  ULONG lineCount;
  USHORT longestLength;
  Rows fileLinesBefore;
  bool startsInLine;
};

struct PlainDocument {
  std::vector<PlainBlock> blocks;
  Byte endOffset = 0;
  int charColumn = HEX_ROW_CHAR_COLUMN;  // of every dump row
  Rows lines = 0;
};

void AppendPlain(const SearchDocument& doc, PlainDocument* plain) {
  for (std::size_t i = plain->blocks.size(); i < doc.blocks.size(); ++i) {
    const SearchBlock& b = doc.blocks[i];
    plain->blocks.push_back({b.fileOffset.value(), b.byteCount, b.firstLine.value(), b.lineCount,
                             b.longestLength, b.fileLinesBefore.value(), b.startsInLine});
  }
  plain->endOffset = doc.endOffset.value();
  plain->charColumn = HexCharColumn(doc.fileSize);
  plain->lines = doc.lines.value();
}

struct Span {
  Row line;
  StartKind startKind;
  int column;
  bool forward;
  Rows lineLimit;
};

struct Hit {
  bool found;
  Row startLine;
  Row endLine;
  int startColumn;
  int lastLineCount;
};

constexpr BYTE LF = 10;
constexpr BYTE CR = 13;
constexpr Byte NOWHERE = ~Byte{0};
constexpr std::size_t NONE = static_cast<std::size_t>(-1);
constexpr std::size_t SCAN_CHUNK = 256 * 1024;  // read and scanned while it sits in the cache
constexpr std::size_t LOOKAHEAD = 256;          // read past a chunk, so that walks rarely leave it
constexpr std::size_t SLACK = 128;       // the vector loads read a window beyond the last byte
constexpr Byte PIECE = MAX_LINE_LENGTH;  // a line without an end is cut this often
// or up to three bytes sooner, before a UTF-8 character the cut would split: a
// line shorter than this was never cut.
constexpr Byte SHORTEST_CUT = PIECE - 3;
// Runs of blanks remembered at most; past it the memory starts afresh (the
// search stays right, a contrived file only costs more).
constexpr std::size_t SKIPS_KEPT = 1 << 20;

inline char Fold(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

inline bool Blank(char c) {
  return c == ' ' || c == '\t';
}

inline bool LineEnd(BYTE b) {
  return b == LF || b == CR;
}

// Whole blocks with their line starts, read through the search's own handle; the
// last two are kept, since a match runs on into the next block at most.
class BlockCache {
 public:
  struct Loaded {
    std::size_t index = NONE;
    bool ok = false;
    std::vector<BYTE> bytes;
    std::vector<USHORT> starts;
    // The pieces that continue a line, which show a blank number field.
    std::vector<USHORT> continued;
  };

  BlockCache(HFILE file, const PlainDocument& doc) : file(file), doc(doc) {}

  // Null when the block cannot be read or no longer splits as it did.
  const Loaded* Get(std::size_t index) {
    for (Loaded& slot : slots)
      if (slot.index == index) return slot.ok ? &slot : nullptr;
    Loaded& slot = slots[next];
    next ^= 1;
    const PlainBlock& b = doc.blocks[index];
    slot.index = index;
    slot.ok = false;
    slot.bytes.resize(b.byteCount);
    slot.starts.resize(std::max<ULONG>(b.lineCount, 1));
    ULONG got = 0;
    if (!DosReadAt(file, FileOffset{b.fileOffset}, slot.bytes.data(), b.byteCount, &got) ||
        got != b.byteCount)
      return nullptr;
    SplitResult split = SplitBytes(slot.bytes.data(), b.byteCount, slot.starts.data(), b.lineCount);
    if (split.lineCount != b.lineCount || split.keptBytes != b.byteCount) return nullptr;
    slot.continued.resize(MAX_CONTINUED_PIECES);
    slot.continued.resize(ListContinuedPieces(slot.bytes.data(), b.byteCount, slot.starts.data(),
                                              b.lineCount, b.longestLength, b.startsInLine,
                                              slot.continued.data()));
    slot.ok = true;
    return &slot;
  }

 private:
  HFILE file;
  const PlainDocument& doc;
  Loaded slots[2];
  int next = 0;
};

// Single bytes of the file anywhere, through a window of its own; the bytes past
// the end read as zero, as the last dump row shows them.
class ByteReader {
 public:
  ByteReader(HFILE file, Byte end) : file(file), end(end), window(WINDOW) {}
  void SetEnd(Byte newEnd) {
    end = newEnd;
    filled = 0;
  }
  BYTE At(Byte offset) {
    if (offset >= end) return 0;
    if (offset < start || offset >= start + filled) {
      start = offset - std::min<Byte>(offset, WINDOW / 2);
      ULONG want = static_cast<ULONG>(std::min<Byte>(WINDOW, end - start));
      filled = 0;
      ULONG got = 0;
      if (DosReadAt(file, FileOffset{start}, window.data(), want, &got)) filled = got;
      if (offset >= start + filled) return 0;
    }
    return window[offset - start];
  }

 private:
  static constexpr std::size_t WINDOW = 4096;
  HFILE file;
  Byte end;
  std::vector<BYTE> window;
  Byte start = 0;
  Byte filled = 0;
};

// The blanks that failed walks skipped after a matched space: for each point
// of the pattern, runs of positions from which the rest of the walk is known to
// fail. A walk that skips a blank of such a run with the same pattern index has
// the same future. A run goes on over the line ends that a skip crosses without
// taking a pattern space: only blanks are ever looked up, so the line end bytes
// it covers mean nothing, and a file of blank lines is one run.
class SkipMemory {
 public:
  // A walk with pattern index k skips the blank at pos (the first of a skip, or
  // the first after a line end); false when pos lies in a run known to fail.
  bool Enter(int k, Byte pos) {
    if (!(paused && openIndex == k)) {
      Close();
      openIndex = k;
      openFrom = pos;
    }
    paused = false;
    open = true;
    // Walk after walk meets the same run: it is looked at first.
    if (last.index == k && last.from <= pos && pos < last.to) return false;
    auto after = known.upper_bound({k, pos});
    if (after != known.begin()) {
      auto before = std::prev(after);
      if (before->first.first == k && pos < before->second) {
        last = {k, before->first.second, before->second};
        return false;
      }
    }
    stopAt = after != known.end() && after->first.first == k ? after->first.second : NOWHERE;
    return true;
  }
  // Where the next known run with the open skip's index begins.
  Byte StopAt() const { return stopAt; }
  // The end of the run that the last Enter met.
  Byte MetEnd() const { return last.to; }
  // The skip has reached pos, a blank too: false where a known run begins.
  bool Step(Byte pos) const { return pos != stopAt; }
  // The line ends at pos while the walk skips: the run goes on if the next line
  // goes on skipping with the same index.
  void Pause(Byte pos) {
    if (!open) return;
    open = false;
    paused = true;
    openTo = pos;
  }
  // The skip ended before pos: a character that is no blank.
  void Leave(Byte pos) {
    if (open) {
      open = false;
      paused = true;
      openTo = pos;
    }
    Close();
  }
  // The walk failed at pos: what it skipped is known to fail from now on.
  void Failed(Byte pos) {
    Leave(pos);
    if (known.size() + trace.size() > SKIPS_KEPT) {
      known.clear();
      last = Run{};
    }
    for (const Run& run : trace) Keep(run);
    trace.clear();
  }
  void Matched() {
    open = paused = false;
    trace.clear();
  }

 private:
  struct Run {
    int index;
    Byte from;
    Byte to;
  };
  void Close() {
    if (paused && openTo > openFrom && trace.size() < SKIPS_KEPT)
      trace.push_back({openIndex, openFrom, openTo});
    paused = false;
  }
  // Runs that touch become one, so that walks met one after the other stay few.
  void Keep(Run run) {
    auto after = known.lower_bound({run.index, run.from});
    if (after != known.end() && after->first.first == run.index && after->first.second <= run.to) {
      run.to = std::max(run.to, after->second);
      after = known.erase(after);
    }
    if (after != known.begin()) {
      auto before = std::prev(after);
      if (before->first.first == run.index && before->second >= run.from) {
        before->second = std::max(before->second, run.to);
        last = {run.index, before->first.second, before->second};
        return;
      }
    }
    known.emplace(std::make_pair(run.index, run.from), run.to);
    last = run;
  }

  std::map<std::pair<int, Byte>, Byte> known;  // (index, from) -> to
  Run last{-1, 0, 0};                          // of known, the run met or kept last
  std::vector<Run> trace;                      // this walk's runs so far
  bool open = false;                           // skipping now, from openFrom
  bool paused = false;                         // skipping up to openTo, a line end
  int openIndex = 0;
  Byte openFrom = 0;
  Byte openTo = 0;
  Byte stopAt = NOWHERE;
};

// Which bytes may start a match: those of the pattern's first characters up to
// its first space (at most 3), each the byte after the one before unless a line
// ends between.
constexpr int FILTER_DEPTH = 3;
// The bytes a spanning filter checks beside the first, and the distances at
// which each may stand, at most.
constexpr int CHECKS = 3;
constexpr int CHECK_PLACES = 3;
// The farthest byte a spanning filter looks at, from the place it judges: the
// line ends within it are found in one 128-byte window.
constexpr int SPAN_REACH = 62;
struct Filter {
  int depth;                      // characters checked, at least 1
  bool shows[FILTER_DEPTH][256];  // the bytes that show as each character
  BYTE bytes[FILTER_DEPTH][4];    // the same as lists, repeated up to width
  int width;                      // 1, 2 or 4; 0: the first has too many for a list
  bool lineEnds;                  // text lines: a line end may come between
  bool fields;                    // and the next line begins with its number field
  // Text lines, and the second character is a space: shows[1] holds the bytes
  // that show as one, a line end takes its place too, and the third character
  // may stand beyond further blanks or on the next line.
  bool spaced;
  // Text lines, and the pattern begins with a space: shows[0] holds the bytes
  // that show as one, and the second character may stand beyond blanks or on
  // the next line.
  bool leading;
  bool sevenBit;        // the bytes are masked to 7 bits before they show
  bool skippable[256];  // blanks and line ends, for the third character of spaced
  // Spanning characters, where the first ones let too many places through: the
  // first byte, and a few of the pattern's bytes further on that the text holds
  // together least. Each may stand at one of a few distances, as the case forms
  // of a character before it differ in length. A line end before one lets it
  // go unchecked, since the match may run on over the line end.
  struct Check {
    int at[CHECK_PLACES];
    int places;
    int reach;  // the farthest of at
    bool shows[256];
    BYTE bytes[4];  // as a list, repeated up to width
  };
  bool spanning;
  int checkCount;
  Check checks[CHECKS];  // the one that lets fewest places through first
  int reach;             // the farthest of their reaches
  Check first;           // the first byte's, at 0

  bool Pass(const BYTE* p) const {
    if (spanning) {
      if (!shows[0][p[0]]) return false;
      int end = 1;  // the first line end after p[0], or beyond reach
      while (end <= reach && !(lineEnds && (p[end] == CR || p[end] == LF))) ++end;
      for (int k = 0; k < checkCount; ++k) {
        const Check& a = checks[k];
        if (end <= a.reach) continue;
        bool any = false;
        for (int j = 0; j < a.places && !any; ++j) any = a.shows[p[a.at[j]]];
        if (!any) return false;
      }
      return true;
    }
    if (!shows[0][p[0]]) return false;
    if (depth < 2) return true;
    if (leading) return shows[1][p[1]] || skippable[p[1]];
    if (spaced) {
      if (p[1] == CR || p[1] == LF) return true;
      if (!shows[1][p[1]]) return false;
      return depth < 3 || shows[2][p[2]] || skippable[p[2]];
    }
    if (lineEnds && p[1] == CR) return true;
    if (lineEnds && p[1] == LF) return fields || shows[1][p[2]];
    if (!shows[1][p[1]]) return false;
    if (depth < 3) return true;
    if (lineEnds && (p[2] == CR || p[2] == LF)) return true;
    return shows[2][p[2]];
  }
};

// The scanner's view of one chunk: buffer[i] is the byte at base + i.
struct Chunk {
  Byte base = 0;
  std::size_t length = 0;  // bytes held, lookahead included
  std::vector<BYTE> buffer;
};

// One character of the filter as vectors: its bytes, repeated up to the width.
struct WideChar {
  Bytes32 b0, b1, b2, b3;
};

template <int WIDTH>
BYTES32_OP Bytes32 Shows(Bytes32 v, const WideChar& c) {
  Bytes32 hit = Equal(v, c.b0);
  if constexpr (WIDTH > 1) hit = Or(hit, Equal(v, c.b1));
  if constexpr (WIDTH > 2) {
    hit = Or(hit, Equal(v, c.b2));
    hit = Or(hit, Equal(v, c.b3));
  }
  return hit;
}

// Line ends as ScanWide meets them: none (dump rows), line texts, line texts
// with number fields, line texts with the filter's second character a space.
inline constexpr int ENDS_NONE = 0;
inline constexpr int ENDS_TEXT = 1;
inline constexpr int ENDS_FIELDS = 2;
inline constexpr int ENDS_SPACED = 3;
inline constexpr int ENDS_LEADING = 4;  // line texts, the pattern begins with a space
// A spanning filter over the dump rows (no line ends) and over line texts.
inline constexpr int ENDS_SPANNING_ROWS = 5;
inline constexpr int ENDS_SPANNING = 6;

// The bytes of 32 that show as no printable character (blanks, the rest shown
// as a space, line ends) as a mask; masked to 7 bits first by seven.
BYTES32_OP std::uint32_t Unprintable(Bytes32 v, Bytes32 seven) {
  Bytes32 m = And(v, seven);
  return Mask(AtMost(m, Splat32(' '))) | ~Mask(AtMost(m, Splat32('~')));
}

// Filter::Pass of a spaced filter for 32 bytes from p.
template <int WIDTH, int DEPTH>
BYTES32_OP std::uint32_t SpacedMarks(const BYTE* p, const WideChar* c, Bytes32 lf, Bytes32 cr,
                                     Bytes32 seven) {
  std::uint32_t marks = Mask(Shows<WIDTH>(Load32(p), c[0]));
  if constexpr (DEPTH > 1) {
    Bytes32 v1 = Load32(p + 1);
    std::uint32_t ends = Mask(Or(Equal(v1, lf), Equal(v1, cr)));
    std::uint32_t tabs = Mask(Equal(And(v1, seven), Splat32('\t')));
    marks &= ends | (Unprintable(v1, seven) & ~tabs);
  }
  if constexpr (DEPTH > 2) {
    Bytes32 v2 = Load32(p + 2);
    marks &= Mask(Shows<WIDTH>(v2, c[2])) | Unprintable(v2, seven);
  }
  return marks;
}

// The candidate marks of 32 bytes from p: bit i when Filter::Pass(p + i).
// Filter::Pass of a leading filter (depth 2) for 32 bytes from p.
template <int WIDTH>
BYTES32_OP std::uint32_t LeadingMarks(const BYTE* p, const WideChar* c, Bytes32 lf, Bytes32 cr,
                                      Bytes32 seven) {
  Bytes32 v0 = Load32(p);
  std::uint32_t ends = Mask(Or(Equal(v0, lf), Equal(v0, cr)));
  std::uint32_t tabs = Mask(Equal(And(v0, seven), Splat32('\t')));
  Bytes32 v1 = Load32(p + 1);
  return Unprintable(v0, seven) & ~tabs & ~ends &
         (Mask(Shows<WIDTH>(v1, c[1])) | Unprintable(v1, seven));
}

// A check of a spanning filter at any of its places, for 64 bytes from p.
template <int WIDTH>
BYTES32_OP std::uint64_t CheckMarks(const BYTE* p, const Filter::Check& a, const WideChar& c) {
  Bytes32 low = Shows<WIDTH>(Load32(p + a.at[0]), c);
  Bytes32 high = Shows<WIDTH>(Load32(p + 32 + a.at[0]), c);
  for (int j = 1; j < a.places; ++j) {
    low = Or(low, Shows<WIDTH>(Load32(p + a.at[j]), c));
    high = Or(high, Shows<WIDTH>(Load32(p + 32 + a.at[j]), c));
  }
  return Mask(low) | std::uint64_t{Mask(high)} << 32;
}

BYTES32_OP std::uint64_t LineEndBits(const BYTE* p, Bytes32 lf, Bytes32 cr) {
  Bytes32 low = Load32(p), high = Load32(p + 32);
  return Mask(Or(Equal(low, lf), Equal(low, cr))) |
         std::uint64_t{Mask(Or(Equal(high, lf), Equal(high, cr)))} << 32;
}

// The places i of 64 from which a line end comes within reach (at most 62):
// bit j of ends is one at i = j + 1, of later one at i = j + 65.
inline std::uint64_t NearLineEnds(std::uint64_t ends, std::uint64_t later, int reach) {
  std::uint64_t run = (std::uint64_t{1} << reach) - 1;
  std::uint64_t near = 0;
  for (; ends; ends &= ends - 1) {
    int j = __builtin_ctzll(ends);
    near |= j + 1 >= reach ? run << (j + 1 - reach) : run >> (reach - 1 - j);
  }
  if (later && __builtin_ctzll(later) + 2 <= reach)
    near |= ~std::uint64_t{0} << (65 + __builtin_ctzll(later) - reach);
  return near;
}

// Filter::Pass of a spanning filter for 64 bytes from p (lists: the checks'
// bytes, then the first byte's); reads up to 129 bytes on.
template <int WIDTH, bool LINES>
BYTES32_OP std::uint64_t SpanningMarks(const BYTE* p, const Filter& f, const WideChar* lists,
                                       Bytes32 lf, Bytes32 cr) {
  std::uint64_t marks = CheckMarks<WIDTH>(p, f.first, lists[f.checkCount]);
  // The line ends from p + 1 on, looked for only once needed.
  std::uint64_t ends = 0, later = 0;
  bool endsFound = false;
  for (int k = 0; k < f.checkCount && marks; ++k) {
    const Filter::Check& a = f.checks[k];
    std::uint64_t hit = CheckMarks<WIDTH>(p, a, lists[k]);
    if constexpr (LINES) {
      if (marks & ~hit) {
        if (!endsFound) {
          ends = LineEndBits(p + 1, lf, cr);
          later = LineEndBits(p + 65, lf, cr);
          endsFound = true;
        }
        hit |= NearLineEnds(ends, later, a.reach);
      }
    }
    marks &= hit;
  }
  return marks;
}

template <int WIDTH, int DEPTH, int ENDS>
BYTES32_OP std::uint32_t Marks(const BYTE* p, const WideChar* c, Bytes32 lf, Bytes32 cr,
                               Bytes32 seven) {
  if constexpr (ENDS == ENDS_SPACED) return SpacedMarks<WIDTH, DEPTH>(p, c, lf, cr, seven);
  if constexpr (ENDS == ENDS_LEADING) return LeadingMarks<WIDTH>(p, c, lf, cr, seven);
  Bytes32 hit = Shows<WIDTH>(Load32(p), c[0]);
  if constexpr (DEPTH > 1) {
    Bytes32 v1 = Load32(p + 1);
    Bytes32 rest = Shows<WIDTH>(v1, c[1]);
    Bytes32 v2 = Load32(p + 2);
    if constexpr (DEPTH > 2) {
      Bytes32 third = Shows<WIDTH>(v2, c[2]);
      // Any byte up to CR: LF and CR among them, in one comparison.
      if constexpr (ENDS != ENDS_NONE) third = Or(third, AtMost(v2, cr));
      rest = And(rest, third);
    }
    if constexpr (ENDS != ENDS_NONE) {
      Bytes32 atLf = Equal(v1, lf);
      if constexpr (ENDS == ENDS_TEXT) atLf = And(atLf, Shows<WIDTH>(v2, c[1]));
      rest = Or(rest, Or(atLf, Equal(v1, cr)));
    }
    hit = And(hit, rest);
  }
  return Mask(hit);
}

// Calls visit(i) for every i in [begin, end) that passes the filter, upward or
// downward, until visit returns true; returns whether it did. Reads up to 66
// bytes beyond end, a spanning filter up to 128.
template <int WIDTH, int DEPTH, int ENDS, typename Visit>
WIDE_VECTOR_CODE bool ScanWide(const BYTE* data, std::size_t begin, std::size_t end,
                               const Filter& filter, const std::uint64_t* forced, bool forward,
                               Visit&& visit) {
  constexpr bool SPANNING = ENDS == ENDS_SPANNING || ENDS == ENDS_SPANNING_ROWS;
  WideChar c[FILTER_DEPTH];
  for (int k = 0; k < DEPTH && !SPANNING; ++k) {
    const BYTE* b = filter.bytes[k];
    c[k] = {Splat32(b[0]), Splat32(b[1]), Splat32(b[2]), Splat32(b[3])};
  }
  WideChar lists[CHECKS + 1];
  for (int k = 0; SPANNING && k <= filter.checkCount; ++k) {
    const BYTE* b = k < filter.checkCount ? filter.checks[k].bytes : filter.first.bytes;
    lists[k] = {Splat32(b[0]), Splat32(b[1]), Splat32(b[2]), Splat32(b[3])};
  }
  Bytes32 lf = Splat32(LF);
  Bytes32 cr = Splat32(CR);
  Bytes32 seven = Splat32(filter.sevenBit ? 0x7F : 0xFF);
  std::size_t steps = (end - begin + 63) / 64;
  for (std::size_t n = 0; n < steps; ++n) {
    std::size_t w = begin + 64 * (forward ? n : steps - 1 - n);
    std::uint64_t marks;
    if constexpr (SPANNING)
      marks = SpanningMarks<WIDTH, ENDS == ENDS_SPANNING>(data + w, filter, lists, lf, cr);
    else
      marks = Marks<WIDTH, DEPTH, ENDS>(data + w, c, lf, cr, seven) |
              std::uint64_t{Marks<WIDTH, DEPTH, ENDS>(data + w + 32, c, lf, cr, seven)} << 32;
    if (forced) marks |= forced[(w - begin) / 64];
    if (!marks) continue;
    if (end - w < 64) marks &= (std::uint64_t{1} << (end - w)) - 1;
    while (marks) {
      int bit = forward ? __builtin_ctzll(marks) : 63 - __builtin_clzll(marks);
      marks &= ~(std::uint64_t{1} << bit);
      if (visit(w + static_cast<std::size_t>(bit))) return true;
    }
  }
  return false;
}

template <typename Visit>
bool ScanTable(const BYTE* data, std::size_t begin, std::size_t end, const Filter& f,
               const std::uint64_t* forced, bool forward, Visit&& visit) {
  for (std::size_t n = 0; n < end - begin; ++n) {
    std::size_t i = forward ? begin + n : end - 1 - n;
    bool force = forced && (forced[(i - begin) / 64] >> ((i - begin) % 64) & 1);
    if ((force || f.Pass(data + i)) && visit(i)) return true;
  }
  return false;
}

template <int WIDTH, int DEPTH, typename Visit>
bool ScanDepth(const BYTE* data, std::size_t begin, std::size_t end, const Filter& f,
               const std::uint64_t* forced, bool forward, Visit&& visit) {
  if (f.spaced)
    return ScanWide<WIDTH, DEPTH, ENDS_SPACED>(data, begin, end, f, forced, forward, visit);
  if (f.leading)
    return ScanWide<WIDTH, DEPTH, ENDS_LEADING>(data, begin, end, f, forced, forward, visit);
  if (!f.lineEnds)
    return ScanWide<WIDTH, DEPTH, ENDS_NONE>(data, begin, end, f, forced, forward, visit);
  if (!f.fields)
    return ScanWide<WIDTH, DEPTH, ENDS_TEXT>(data, begin, end, f, forced, forward, visit);
  return ScanWide<WIDTH, DEPTH, ENDS_FIELDS>(data, begin, end, f, forced, forward, visit);
}

template <int WIDTH, typename Visit>
bool ScanWidth(const BYTE* data, std::size_t begin, std::size_t end, const Filter& f,
               const std::uint64_t* forced, bool forward, Visit&& visit) {
  if (f.spanning && f.lineEnds)
    return ScanWide<WIDTH, 1, ENDS_SPANNING>(data, begin, end, f, forced, forward, visit);
  if (f.spanning)
    return ScanWide<WIDTH, 1, ENDS_SPANNING_ROWS>(data, begin, end, f, forced, forward, visit);
  switch (f.depth) {
    case 1:
      return ScanWide<WIDTH, 1, ENDS_NONE>(data, begin, end, f, forced, forward, visit);
    case 2:
      return ScanDepth<WIDTH, 2>(data, begin, end, f, forced, forward, visit);
    default:
      return ScanDepth<WIDTH, 3>(data, begin, end, f, forced, forward, visit);
  }
}

template <typename Visit>
bool Scan(const BYTE* data, std::size_t begin, std::size_t end, const Filter& f,
          const std::uint64_t* forced, bool forward, Visit&& visit) {
  if (begin >= end) return false;
  if (!WideVectors() || f.width == 0) return ScanTable(data, begin, end, f, forced, forward, visit);
  switch (f.width) {
    case 1:
      return ScanWidth<1>(data, begin, end, f, forced, forward, visit);
    case 2:
      return ScanWidth<2>(data, begin, end, f, forced, forward, visit);
    default:
      return ScanWidth<4>(data, begin, end, f, forced, forward, visit);
  }
}

// The lines that begin among the 64 bytes from p, as bits, and how many: after
// an LF, or after a CR that no LF follows. before carries the last byte's kind
// (bit 0 an LF, bit 1 a CR) from one call to the next.
inline std::uint64_t Starts(std::uint64_t lf, std::uint64_t cr, std::uint64_t* before) {
  std::uint64_t starts = (lf << 1 | (*before & 1)) | ((cr << 1 | (*before >> 1)) & ~lf);
  *before = (lf >> 63) | (cr >> 63) << 1;
  return starts;
}

WIDE_VECTOR_CODE std::uint64_t WideLineStarts(const BYTE* p, std::uint64_t* before, int* count) {
  Bytes32 low = Load32(p), high = Load32(p + 32);
  std::uint64_t lf = Mask(Equal(low, Splat32(LF))) | std::uint64_t{Mask(Equal(high, Splat32(LF)))}
                                                         << 32;
  std::uint64_t cr = Mask(Equal(low, Splat32(CR))) | std::uint64_t{Mask(Equal(high, Splat32(CR)))}
                                                         << 32;
  std::uint64_t starts = Starts(lf, cr, before);
  *count = __builtin_popcountll(starts);
  return starts;
}

std::uint64_t LineStarts(const BYTE* p, std::uint64_t* before, int* count) {
  if (WideVectors()) return WideLineStarts(p, before, count);
  std::uint64_t lf = 0, cr = 0;
  for (int i = 0; i < 64; ++i) {
    lf |= std::uint64_t{p[i] == LF} << i;
    cr |= std::uint64_t{p[i] == CR} << i;
  }
  std::uint64_t starts = Starts(lf, cr, before);
  *count = __builtin_popcountll(starts);
  return starts;
}

class Engine {
 public:
  Engine(HFILE file, const SearchDocument& source, const SearchQuery& query, SearchControl* control,
         const SearchFeed* feed)
      : file(file),
        source(source),
        query(query),
        control(control),
        feed(feed),
        blocks(file, doc),
        bytes(file, 0) {
    AppendPlain(source, &doc);
    fileEnd = doc.endOffset;
    bytes.SetEnd(fileEnd);
    expectedEnd = std::max<Byte>(fileEnd, source.expectedEnd.value());
    textMap = LineTextChars(query.utf8       ? TextForm::UTF8
                            : query.sevenBit ? TextForm::SEVEN_BIT
                                             : TextForm::ASCII);
    foldWide = query.utf8 && !query.matchCase;
    rowMap = ::RowChars(query.sevenBit);
    field = query.lineNumbers && !query.hex ? LINE_NUMBER_WIDTH : 0;
    shown = PIECE - static_cast<Byte>(field);
    char first = query.length > 0 ? query.pattern[0] : '\0';
    fieldStarts = field > 0 && (first == ' ' || (first >= '0' && first <= '9'));
    if (fieldStarts) {
      int k = 0;
      for (; k < query.length && query.pattern[k] >= '0' && query.pattern[k] <= '9'; ++k)
        if (k < 18) fieldDigits = std::max<Rows>(fieldDigits, 0) * 10 + (query.pattern[k] - '0');
      fieldDigitCount = k;
      fieldDigitsOnly = k == query.length;
      while (k < query.length && query.pattern[k] == ' ') ++k;
      fieldTextFirst = k < query.length ? query.pattern[k] : 0;
    }
    BuildFilter();
  }

  Hit Run(const Span& range);
  bool MatchAt(Row line, int column, Row* endLine, int* count);
  std::uint64_t Steps() const { return steps; }

 private:
  static Byte RoundUp(Byte offset) { return (offset + 15) / 16 * 16; }

  bool Cancelled() const { return control && control->cancel.load(std::memory_order_relaxed); }
  void Progress(Byte done, Byte total) {
    if (control && total)
      control->permille.store(static_cast<int>(std::min<Byte>(done, total) * 1000 / total));
  }
  // More of a document that is still read; false once nothing more comes.
  bool Extend();
  bool Growing() const { return feed && !ended; }

  std::size_t BlockOfLine(Row line) {
    if (lastBlock < doc.blocks.size()) {
      const PlainBlock& b = doc.blocks[lastBlock];
      if (line >= b.firstLine && line < b.firstLine + static_cast<Row>(b.lineCount))
        return lastBlock;
    }
    auto it = std::upper_bound(doc.blocks.begin(), doc.blocks.end(), line,
                               [](Row n, const PlainBlock& b) { return n < b.firstLine; });
    return lastBlock = static_cast<std::size_t>(it - doc.blocks.begin()) - 1;
  }
  std::size_t BlockOfOffset(Byte offset) {
    if (offsetBlock < doc.blocks.size()) {
      const PlainBlock& b = doc.blocks[offsetBlock];
      if (offset >= b.fileOffset && offset < b.fileOffset + b.byteCount) return offsetBlock;
    }
    auto it = std::upper_bound(doc.blocks.begin(), doc.blocks.end(), offset,
                               [](Byte o, const PlainBlock& b) { return o < b.fileOffset; });
    return offsetBlock = static_cast<std::size_t>(it - doc.blocks.begin()) - 1;
  }
  // The start of the block that holds offset (the first block's for offsets before it).
  Byte BlockStartAt(Byte offset) { return doc.blocks[BlockOfOffset(offset)].fileOffset; }

  BYTE ByteAt(Byte offset) {
    Byte i = offset - chunk.base;
    return offset >= chunk.base && i < chunk.length ? chunk.buffer[i] : bytes.At(offset);
  }
  // A byte of a dump row: one past what is read yet waits for the reader.
  BYTE RowByte(Byte offset) {
    while (offset >= fileEnd && Growing() && Extend()) {
    }
    return ByteAt(offset);
  }
  // Whether the dump shows the pattern's first character at offset; the last
  // row shows blanks past the file's end.
  bool RowShows(Byte offset) {
    BYTE b = RowByte(offset);
    char c = offset < fileEnd ? rowMap[b] : ' ';
    return (query.matchCase ? c : Fold(c)) == query.pattern[0];
  }

  // ---- The line structure, from the bytes ----
  Byte LineStart(Row line);
  Row LineOfPiece(Byte start);
  bool NumberField(Row line, char* number);
  Rows FileLinesThrough(Row line, bool* continues);
  Byte LastLineEnd(Byte from, Byte to);
  Byte FindLastLineEnd(Byte from, Byte to);
  Byte PieceStartOf(Byte offset);
  Byte PieceCut(Byte start, Byte length = PIECE);
  Byte TextLimit(Byte start);
  bool IsPieceStart(Byte offset);
  Byte NextPiece(Byte start, Byte at);
  int TextLength(Byte start);

  // The first place from from on, before bound, whose byte shows as no blank.
  Byte BlankRunEnd(Byte from, Byte bound) {
    Byte inChunk = std::min(bound, chunk.base + chunk.length);
    Byte at = from;
    if (at >= chunk.base)
      while (at < inChunk && blankBytes[chunk.buffer[at - chunk.base]]) ++at;
    if (at < inChunk || at >= bound) return at;
    while (at < bound && blankBytes[ByteAt(at)]) ++at;
    return at;
  }

  // ---- Walks and candidates ----
  int MatchFolded(Byte at, Byte limit, int k, int* patternBytes);
  bool WalkText(Byte start, Byte candidate, Row line, int column, Hit* found);
  // Whether no line of the block that holds offset is long enough to be cut or
  // to lose bytes to the number field: there a line's text ends at its line end.
  bool ShortLines(Byte offset) {
    return doc.blocks[BlockOfOffset(offset)].longestLength + static_cast<Byte>(field) <
           SHORTEST_CUT;
  }
  bool WalkRow(Byte offset, Hit* found);
  bool DirectFails(Byte offset);
  bool FieldCandidates(Byte start, bool forward, Hit* found);
  bool Candidate(Byte offset, bool forward, Hit* found);
  bool StartLine(Row line, StartKind kind, int column, bool forward, Hit* found);
  bool StartRow(Row row, StartKind kind, int column, bool forward, Hit* found);

  bool ScanBytes(Byte low, Byte high, bool forward, Hit* found);
  bool AnchorCandidate(Byte p, Byte below, bool forward, Hit* found);
  Byte AnchorStart(Byte p, Byte floor, Byte* runEnd, Byte* segment);
  bool AnchorTail(Byte high, bool forward, Hit* found);
  void ChooseAnchor(std::size_t size);
  bool Blanks(Byte low, Byte high, bool forward, Hit* found);
  bool ReadChunk(Byte low, Byte high);
  const std::uint64_t* Forced(Byte from, Byte to);
  const std::uint64_t* FieldMarks(Byte from, Byte to);
  bool ShortChunk(Byte from, Byte to);
  Rows NextFieldNumber(Rows number) const;
  void BuildFilter();
  void PlacePattern();
  void ChooseDepth(std::size_t size);
  void ChooseChecks(std::size_t n, std::size_t passed);

  HFILE file;
  SearchDocument source;
  const SearchQuery& query;
  SearchControl* control;
  const SearchFeed* feed;
  bool ended = false;
  PlainDocument doc;
  BlockCache blocks;
  ByteReader bytes;
  Byte fileEnd = 0;
  Byte expectedEnd = 0;
  const char* textMap;
  const char* rowMap;
  int field = 0;             // the number field's width before every line text
  Byte shown = PIECE;        // a line's bytes shown at most after the field
  bool fieldStarts = false;  // the pattern may begin inside a number field
  // Of such a pattern: its leading digits as a number (-1: none) and their
  // count, whether more follows them, and the first character after its
  // spaces (or its digits and spaces) that a line's text must begin with,
  // after blanks, for a match that starts in the line's field (0: none).
  Rows fieldDigits = -1;
  int fieldDigitCount = 0;
  bool fieldDigitsOnly = false;
  char fieldTextFirst = 0;
  bool foldWide = false;  // characters beyond ASCII compared folded, whole
  bool firstShows[256] = {};
  bool blankBytes[256] = {};  // the bytes a line text shows as a blank
  Filter filter{};
  // The pattern's bytes a spanning filter may check, and where they stand (PlacePattern).
  struct Placed {
    bool shows[256];
    int at[CHECK_PLACES];  // upward
    int places;
    int reach;  // the last of at
  };
  std::vector<Placed> placed;
  void Place(Placed byte, std::vector<int> at, int offset);
  std::size_t lastBlock = NONE;
  std::size_t offsetBlock = NONE;
  Chunk chunk;
  std::vector<std::uint64_t> forced;
  SkipMemory skips;
  // The pattern's rarest character, when the scan looks for it in place of the
  // first characters: its index, and its bytes as a filter of depth 1. A place
  // it shows leads back over the pattern before it to the one place a match
  // through it can start.
  int anchor = -1;
  bool anchorShortLines = false;  // only in chunks of short lines (ShortChunk)
  Filter anchorFilter{};
  bool skippable[256] = {};  // blanks, and in text lines the line ends
  short shownAs[256] = {};   // each byte as the pattern compares it; -1: a line end
  Byte candidateLow = 0;     // the anchors' candidates lie in [candidateLow, candidateHigh)
  Byte candidateHigh = 0;
  Byte nextCandidate = 0;         // forward, the least not visited yet
  Byte belowCandidate = NOWHERE;  // backward, the least visited
  // A line start and how far beyond it no line end lies, from the last look back.
  Byte knownStart = NOWHERE;
  Byte knownClearTo = 0;
  // The starts of that line's pieces found so far, knownStart first.
  std::vector<Byte> knownPieces;
  Byte scanStart = 0;     // where a forward search's scan began
  Byte jumpTo = NOWHERE;  // where the scan may go on, as the last candidate's walk showed
  std::uint64_t steps = 0;
};

bool Engine::Extend() {
  if (!Growing()) return false;
  std::size_t before = source.blocks.size();
  if (control) control->awaitingReader.store(true);
  bool more = (*feed)(source) && source.blocks.size() > before;
  if (control) control->awaitingReader.store(false);
  if (!more) {
    ended = true;
    return false;
  }
  AppendPlain(source, &doc);
  fileEnd = doc.endOffset;
  expectedEnd = std::max(expectedEnd, fileEnd);
  bytes.SetEnd(fileEnd);
  return true;
}

Byte Engine::LineStart(Row line) {
  if (line >= doc.lines) return doc.endOffset;
  std::size_t index = BlockOfLine(line);
  const PlainBlock& b = doc.blocks[index];
  const BlockCache::Loaded* loaded = blocks.Get(index);
  if (!loaded) return b.fileOffset;
  return b.fileOffset + loaded->starts[static_cast<std::size_t>(line - b.firstLine)];
}

// The number of the line whose first byte is start; -1 when its block cannot be
// read as it was.
// The number field of line as the view shows it: the file line's number on
// the first piece of a line, blanks on the pieces that continue it. False when
// the line's block cannot be read.
bool Engine::NumberField(Row line, char* number) {
  bool continues = false;
  Rows through = FileLinesThrough(line, &continues);
  if (through < 0) return false;
  if (continues) {
    std::memset(number, ' ', LINE_NUMBER_WIDTH);
    number[LINE_NUMBER_WIDTH] = '\0';
    return true;
  }
  FormatLineNumber(through, number);
  return true;
}

// The file's lines begun up to line (row) and on it: the number of its file
// line, which a first piece shows; *continues when the piece continues that
// line. -1 when the line's block cannot be read.
Rows Engine::FileLinesThrough(Row line, bool* continues) {
  std::size_t index = BlockOfLine(line);
  const PlainBlock& b = doc.blocks[index];
  const BlockCache::Loaded* loaded = blocks.Get(index);
  if (!loaded) return -1;
  auto k = static_cast<USHORT>(line - b.firstLine);
  auto after = std::upper_bound(loaded->continued.begin(), loaded->continued.end(), k);
  *continues = after != loaded->continued.begin() && after[-1] == k;
  return b.fileLinesBefore + k + 1 - (after - loaded->continued.begin());
}

Row Engine::LineOfPiece(Byte start) {
  std::size_t index = BlockOfOffset(start);
  const PlainBlock& b = doc.blocks[index];
  const BlockCache::Loaded* loaded = blocks.Get(index);
  if (!loaded) return -1;
  auto relative = static_cast<USHORT>(start - b.fileOffset);
  auto end = loaded->starts.begin() + b.lineCount;
  auto after = std::upper_bound(loaded->starts.begin(), end, relative);
  if (after == loaded->starts.begin() || *(after - 1) != relative) return -1;
  return b.firstLine + static_cast<Row>(after - 1 - loaded->starts.begin());
}

// The last LF or CR in [from, to), NOWHERE when there is none.
Byte Engine::LastLineEnd(Byte from, Byte to) {
  Byte end = FindLastLineEnd(from, to);
  steps += to - (end == NOWHERE ? from : end);
  return end;
}

Byte Engine::FindLastLineEnd(Byte from, Byte to) {
  Byte inFrom = std::max(from, chunk.base);
  Byte inTo = std::min(to, chunk.base + chunk.length);
  if (inFrom < inTo && inTo == to) {
    const BYTE* base = chunk.buffer.data() + (inFrom - chunk.base);
    std::size_t n = static_cast<std::size_t>(inTo - inFrom);
    const void* lf = memrchr(base, LF, n);
    std::size_t after = lf ? static_cast<std::size_t>(static_cast<const BYTE*>(lf) - base) + 1 : 0;
    const void* cr = memrchr(base + after, CR, n - after);
    const void* last = cr ? cr : lf;
    if (last) return inFrom + static_cast<Byte>(static_cast<const BYTE*>(last) - base);
    to = inFrom;
  }
  for (Byte at = to; at > from; --at)
    if (LineEnd(ByteAt(at - 1))) return at - 1;
  return NOWHERE;
}

// The first byte of the line (the piece of a file line, as the reader cuts it)
// that holds offset. A block starts a line; a line starts after an LF or a lone
// CR and every 255 bytes after that without one. What the last look back found
// serves the next, so that candidates in a long line cost no more than one look.
Byte Engine::PieceStartOf(Byte offset) {
  Byte start;
  if (knownStart != NOWHERE && knownStart <= offset && offset <= knownClearTo) {
    start = knownStart;
  } else {
    bool onFrom = knownStart != NOWHERE && knownStart <= offset;
    Byte from = onFrom ? knownClearTo : BlockStartAt(offset);
    Byte end = LastLineEnd(from, offset);
    start = end != NOWHERE ? end + 1 : onFrom ? knownStart : from;
  }
  if (start != knownStart) knownPieces.assign(1, start);
  knownStart = start;
  knownClearTo = offset;
  for (Byte cut; (cut = PieceCut(knownPieces.back())) <= offset;) knownPieces.push_back(cut);
  return *(std::upper_bound(knownPieces.begin(), knownPieces.end(), offset) - 1);
}

// Where a piece that starts at start and meets no line end stops, as the reader
// cuts it: after PIECE bytes (length), or before the UTF-8 character those would
// split.
Byte Engine::PieceCut(Byte start, Byte length) {
  Byte next = start + length;
  if (length < 3) return next;
  if (next >= fileEnd || !IsUtf8Continuation(ByteAt(next))) return next;
  BYTE around[7];
  ULONG size = 0;
  for (Byte at = next - 3; at < next + 4 && at < fileEnd; ++at) around[size++] = ByteAt(at);
  bool unsure;
  return next - 3 + Utf8CutPoint(around, size, 3, &unsure);
}

// Where the text of the line that starts at start ends at the latest: at its
// piece's cut, or where the number field leaves no more room.
Byte Engine::TextLimit(Byte start) {
  Byte cut = PieceCut(start);
  if (start + shown >= cut) return cut;
  // The UTF-8 display leaves off a character the field leaves no room for.
  return query.utf8 ? PieceCut(start, shown) : start + shown;
}

// Whether the text's character at at, folded, is the pattern's at k: the bytes
// it takes (0 when it is not), and *patternBytes those of the pattern's.
int Engine::MatchFolded(Byte at, Byte limit, int k, int* patternBytes) {
  BYTE text[4];
  ULONG size = 0;
  for (Byte p = at; p < limit && p < fileEnd && size < 4; ++p) text[size++] = ByteAt(p);
  BYTE folded[4];
  int length = 0;
  int taken = FoldUtf8Character(text, size, folded, &length);
  if (k + length > query.length ||
      std::memcmp(folded, query.pattern + k, static_cast<std::size_t>(length)) != 0)
    return 0;
  *patternBytes = length;
  return taken;
}

bool Engine::IsPieceStart(Byte offset) {
  if (offset >= fileEnd) return false;
  if (offset == BlockStartAt(offset)) return true;
  BYTE before = ByteAt(offset - 1);
  if (before == LF) return true;
  if (before == CR) {
    if (ByteAt(offset) != LF) return true;
    // The LF of a CR LF pair starts a line only where the CR filled the one before.
    return offset - 1 - PieceStartOf(offset - 1) == PIECE - 1;
  }
  // Only a cut starts a piece elsewhere, and a block of short lines has none.
  return !ShortLines(offset) && PieceStartOf(offset) == offset;
}

// Where the line after the one that starts at start begins, given where its
// text ended (at a line end, at the field's limit, or at the end of the file).
Byte Engine::NextPiece(Byte start, Byte at) {
  // start is NOWHERE for a line too short to be cut.
  Byte cut = start == NOWHERE ? fileEnd : std::min(PieceCut(start), fileEnd);
  Byte end = at;
  while (end < cut && !LineEnd(ByteAt(end))) ++end;
  steps += end - at;
  if (end >= cut) return cut;
  if (ByteAt(end) == CR && end + 1 < fileEnd && ByteAt(end + 1) == LF &&
      (start == NOWHERE || end + 1 - start < PIECE))
    return end + 2;
  return end + 1;
}

// The length of the text of the line that starts at start, field included.
int Engine::TextLength(Byte start) {
  Byte limit = std::min(TextLimit(start), fileEnd);
  Byte end = start;
  while (end < limit && !LineEnd(ByteAt(end))) ++end;
  return field + static_cast<int>(end - start);
}

// MatchAt on the bytes, from column of the line whose first byte is start (line
// its number, -1 while not looked up): the pattern against the text, running on
// into the following lines; a pattern space after the last character of a line
// is matched by the line end, and blanks after a matched space are skipped.
bool Engine::WalkText(Byte start, Byte candidate, Row line, int column, Hit* found) {
  const char* pattern = query.pattern;
  bool startKnown = start != NOWHERE;
  Byte current = startKnown ? start : candidate;  // the first byte of the line the walk is in
  Byte limit = startKnown ? TextLimit(current) : NOWHERE;
  Row crossed = 0;
  int col = startKnown ? column : field;
  const int firstCol = col;
  auto lineStart = [&] {
    if (start == NOWHERE) start = PieceStartOf(candidate);
    return start;
  };
  bool afterSpace = false;
  bool skipping = false;
  char number[LINE_NUMBER_BUFFER_SIZE];
  bool numberKnown = false;
  auto fail = [&](Byte at) {
    skips.Failed(at);
    return false;
  };
  for (int k = 0; k < query.length;) {
    ++steps;
    char c = 0;
    Byte at = NOWHERE;  // the byte shown at col, past the field
    bool lineDone = false;
    if (col < field) {
      if (!numberKnown) {
        // A field opens with a digit, or with a blank on a piece that continues a
        // line: only a digit or a space of the pattern needs its number, or any
        // character after a space, which skips the blanks.
        bool digit = pattern[k] >= '0' && pattern[k] <= '9';
        if (col == 0 && !digit && pattern[k] != ' ' && !afterSpace) return fail(at);
        if (line < 0) line = LineOfPiece(lineStart());
        if (line < 0 || !NumberField(line + crossed, number)) return fail(at);
        numberKnown = true;
      }
      c = number[col];
    } else {
      at = current + static_cast<Byte>(col - field);
      if (at >= limit || at >= fileEnd) {
        lineDone = true;
      } else {
        BYTE b = ByteAt(at);
        if (LineEnd(b))
          lineDone = true;
        else
          c = textMap[b];
      }
    }
    if (lineDone) {
      if (skipping) skips.Pause(at);
      skipping = false;
      Byte next = NextPiece(crossed || startKnown ? current : NOWHERE, at);
      while (next >= fileEnd)
        if (!Extend()) return fail(at);
      current = next;
      limit = TextLimit(current);
      ++crossed;
      col = 0;
      numberKnown = false;
      // An empty line ends the match.
      if (field == 0 && LineEnd(ByteAt(current))) return fail(current);
      if (pattern[k] == ' ') {
        ++k;
        afterSpace = true;
      }
      continue;
    }
    if (!query.matchCase) c = Fold(c);
    if (afterSpace && Blank(c)) {
      if (at != NOWHERE) {
        if (!skipping && !skips.Enter(k, at)) {
          // A pattern that begins with a space, met right after the candidate:
          // every space up to the run's end fails the same way.
          if (filter.leading && k == 1 && at == candidate + 1) jumpTo = skips.MetEnd() - 1;
          return fail(at);
        }
        if (skipping && !skips.Step(at)) return fail(at);
        skipping = true;
        // The rest of the blanks at once, up to the line's end or a known run.
        Byte run = BlankRunEnd(at + 1, std::min(std::min(limit, fileEnd), skips.StopAt()));
        steps += run - at - 1;
        col += static_cast<int>(run - at);
        continue;
      }
      ++col;
      continue;
    }
    skips.Leave(at);
    skipping = false;
    if (foldWide && at != NOWHERE &&
        (static_cast<BYTE>(c) >= 0x80 || static_cast<BYTE>(pattern[k]) >= 0x80)) {
      int patternBytes = 0;
      int taken = MatchFolded(at, limit, k, &patternBytes);
      if (taken == 0) return fail(at);
      afterSpace = false;
      k += patternBytes;
      col += taken;
      continue;
    }
    if (c != pattern[k]) return fail(at);
    afterSpace = pattern[k] == ' ';
    ++k;
    ++col;
  }
  skips.Matched();
  if (!startKnown) column = field + static_cast<int>(candidate - lineStart());
  if (line < 0) line = LineOfPiece(lineStart());
  if (line < 0) return false;
  *found = {true, line, line + crossed, column, crossed ? col : col - firstCol};
  return true;
}

// MatchAt on the bytes of the dump rows, from the byte at offset.
bool Engine::WalkRow(Byte offset, Hit* found) {
  const char* pattern = query.pattern;
  bool afterSpace = false;
  bool skipping = false;
  Byte rowStart = offset & ~Byte{15};
  Byte rowEnd = rowStart + 16;
  Byte pos = offset;
  auto fail = [&](Byte at) {
    skips.Failed(at);
    return false;
  };
  for (int k = 0; k < query.length;) {
    ++steps;
    if (pos >= rowEnd) {
      if (skipping) skips.Pause(pos);
      skipping = false;
      rowStart = rowEnd;
      RowByte(rowStart);
      if (rowStart >= fileEnd) return fail(pos);
      rowEnd += 16;
      if (pattern[k] == ' ') {
        ++k;
        afterSpace = true;
      }
      continue;
    }
    BYTE b = RowByte(pos);
    char c = pos < fileEnd ? rowMap[b] : ' ';  // the last row's blanks
    if (!query.matchCase) c = Fold(c);
    if (afterSpace && Blank(c)) {
      if (!skipping ? !skips.Enter(k, pos) : !skips.Step(pos)) return fail(pos);
      skipping = true;
      ++pos;
      continue;
    }
    skips.Leave(pos);
    skipping = false;
    if (c != pattern[k]) return fail(pos);
    afterSpace = pattern[k] == ' ';
    ++k;
    ++pos;
  }
  skips.Matched();
  auto row = static_cast<Row>(offset / 16);
  auto endRow = static_cast<Row>(rowStart / 16);
  int column = doc.charColumn + static_cast<int>(offset % 16);
  int count = endRow == row ? static_cast<int>(pos - offset) : static_cast<int>(pos - rowStart);
  *found = {true, row, endRow, column, count};
  return true;
}

// The candidates in the number field of the line that starts at start.
bool Engine::FieldCandidates(Byte start, bool forward, Hit* found) {
  Row line = LineOfPiece(start);
  char number[LINE_NUMBER_BUFFER_SIZE];
  if (line < 0 || !NumberField(line, number)) return false;
  for (int i = 0; i < field; ++i) {
    int col = forward ? i : field - 1 - i;
    if (number[col] == query.pattern[0] && WalkText(start, NOWHERE, line, col, found)) return true;
  }
  return false;
}

// Whether the pattern plainly fails at offset, by the bytes of the chunk alone:
// false where the comparison meets what only a walk can judge (a line or row
// end, a run of blanks, the chunk's end) or matches, and for a line that may be
// cut or a character that folds whole. Most near misses end here, at their
// first differing character, with none of a walk's bookkeeping.
bool Engine::DirectFails(Byte offset) {
  if (foldWide || (!query.hex && !ShortLines(offset)) || offset < chunk.base) return false;
  Byte end = std::min(chunk.base + chunk.length, fileEnd);
  const char* pattern = query.pattern;
  bool afterSpace = false;
  int skipped = 0;
  for (int k = 0; k < query.length;) {
    Byte at = offset + static_cast<Byte>(k + skipped);
    if (at >= end || (query.hex && at > offset && at % 16 == 0)) return false;
    short c = shownAs[chunk.buffer[at - chunk.base]];
    if (c < 0) return false;
    if (afterSpace && (c == ' ' || c == '\t')) {
      // After a leading space the blanks are left to the walk, which remembers them.
      if (k == 1 || ++skipped > 64) return false;
      continue;
    }
    if (c != static_cast<BYTE>(pattern[k])) return true;
    afterSpace = pattern[k] == ' ';
    ++k;
  }
  return false;
}

// A place the filter let through, or one it could not judge; in the order of
// the columns: the field of a line before its first byte.
bool Engine::Candidate(Byte offset, bool forward, Hit* found) {
  if (query.hex) return RowShows(offset) && !DirectFails(offset) && WalkRow(offset, found);
  bool fieldFirst = fieldStarts && IsPieceStart(offset);
  if (fieldFirst && forward && FieldCandidates(offset, true, found)) return true;
  if (firstShows[ByteAt(offset)]) {
    if (ShortLines(offset)) {
      if (!DirectFails(offset) && WalkText(NOWHERE, offset, -1, 0, found)) return true;
    } else {
      Byte start = PieceStartOf(offset);
      if (offset < TextLimit(start) &&
          WalkText(start, offset, -1, field + static_cast<int>(offset - start), found))
        return true;
    }
  }
  return fieldFirst && !forward && FieldCandidates(offset, false, found);
}

// The candidates of the start line that the start rule allows.
bool Engine::StartLine(Row line, StartKind kind, int column, bool forward, Hit* found) {
  Byte start = LineStart(line);
  int length = TextLength(start);
  char number[LINE_NUMBER_BUFFER_SIZE] = "";
  if (field && !NumberField(line, number)) return false;
  for (int i = 0; i < length; ++i) {
    int col = forward ? i : length - 1 - i;
    if ((kind == StartKind::AFTER && col <= column) || (kind == StartKind::BEFORE && col >= column))
      continue;
    bool may = col < field ? (query.matchCase ? number[col] : Fold(number[col])) == query.pattern[0]
                           : firstShows[ByteAt(start + static_cast<Byte>(col - field))];
    if (may && WalkText(start, NOWHERE, line, col, found)) return true;
  }
  return false;
}

bool Engine::StartRow(Row row, StartKind kind, int column, bool forward, Hit* found) {
  Byte offset = static_cast<Byte>(row) * 16;
  RowByte(offset);
  if (offset >= fileEnd) return false;
  int base = doc.charColumn;
  for (int i = 0; i < 16; ++i) {
    int at = base + (forward ? i : 15 - i);
    if ((kind == StartKind::AFTER && at <= column) || (kind == StartKind::BEFORE && at >= column))
      continue;
    Byte pos = offset + static_cast<Byte>(at - base);
    if (RowShows(pos) && WalkRow(pos, found)) return true;
  }
  return false;
}

void Engine::BuildFilter() {
  auto shows = [&](int b, char want) {
    if (!query.hex && (b == LF || b == CR)) return false;  // they end lines, never show
    char c = query.hex ? rowMap[b] : textMap[b];
    return (query.matchCase ? c : Fold(c)) == want;
  };
  for (int b = 0; b < 256; ++b) {
    blankBytes[b] = b != LF && b != CR && Blank(textMap[b]);
    bool end = !query.hex && LineEnd(static_cast<BYTE>(b));
    char c = query.hex ? rowMap[b] : textMap[b];
    shownAs[b] = end ? -1 : static_cast<BYTE>(query.matchCase ? c : Fold(c));
    skippable[b] = end || Blank(c);
  }
  filter.lineEnds = !query.hex;
  filter.fields = query.lineNumbers && !query.hex;
  filter.depth = 0;
  filter.width = 0;
  int counts[FILTER_DEPTH] = {};
  const auto* pattern = reinterpret_cast<const BYTE*>(query.pattern);
  if (foldWide && query.length > 0 && pattern[0] >= 0x80) {
    // The first bytes of every case form of the first character, as deep as
    // the shortest form goes.
    int length = Utf8SequenceLength(pattern, static_cast<ULONG>(query.length));
    std::vector<std::string> forms;
    if (length > 0) forms = CaseForms(Utf8CodePoint(pattern, length));
    forms.emplace_back(query.pattern, static_cast<std::size_t>(std::max(length, 1)));
    std::size_t depth = FILTER_DEPTH;
    for (const std::string& form : forms) depth = std::min(depth, form.size());
    for (const std::string& form : forms)
      for (std::size_t k = 0; k < depth; ++k) filter.shows[k][static_cast<BYTE>(form[k])] = true;
    for (std::size_t k = 0; k < depth; ++k, ++filter.depth)
      for (int b = 0; b < 256; ++b)
        if (filter.shows[k][b] && counts[k]++ < 4)
          filter.bytes[k][counts[k] - 1] = static_cast<BYTE>(b);
    std::copy(std::begin(filter.shows[0]), std::end(filter.shows[0]), firstShows);
  } else {
    if (query.length > 0)
      for (int b = 0; b < 256; ++b) firstShows[b] = shows(b, query.pattern[0]);
    for (int k = 0; k < FILTER_DEPTH && k < query.length; ++k) {
      // A line or row end may stand for a space, and after a space the next
      // character may stand beyond further blanks; a character beyond ASCII may
      // show in another case form.
      if (k > 0 && (query.pattern[k] == ' ' || query.pattern[k - 1] == ' ')) break;
      if (k > 0 && foldWide && pattern[k] >= 0x80) break;
      for (int b = 0; b < 256; ++b) {
        filter.shows[k][b] = shows(b, query.pattern[k]);
        if (filter.shows[k][b] && counts[k]++ < 4)
          filter.bytes[k][counts[k] - 1] = static_cast<BYTE>(b);
      }
      ++filter.depth;
    }
  }
  if (filter.depth == 0) {
    filter.depth = 1;
    std::fill(std::begin(filter.shows[0]), std::end(filter.shows[0]), false);
    return;
  }
  filter.sevenBit = query.sevenBit;
  // A space after the first character stops the filter above; a log is full of
  // words that end as the pattern's first does, so the filter goes on past it.
  // (The UTF-8 display shows the bytes from 0x80 on as themselves.)
  if (!query.hex && !query.utf8 && filter.depth == 1 && query.length >= 2 && pattern[0] != ' ' &&
      pattern[1] == ' ') {
    filter.spaced = true;
    filter.depth = 2;
    counts[1] = 0;
    for (int b = 0; b < 256; ++b) {
      filter.shows[1][b] = shows(b, ' ');
      filter.skippable[b] = b == LF || b == CR || Blank(textMap[b]);
    }
    if (query.length >= 3 && pattern[2] != ' ') {
      for (int b = 0; b < 256; ++b) {
        filter.shows[2][b] = shows(b, query.pattern[2]);
        if (filter.shows[2][b] && counts[2]++ < 4)
          filter.bytes[2][counts[2] - 1] = static_cast<BYTE>(b);
      }
      if (counts[2] > 0 && counts[2] <= 4) filter.depth = 3;
    }
    if (counts[0] == 0 || counts[0] > 4) return;
    int width = counts[0] == 3 ? 4 : counts[0];
    if (filter.depth == 3) width = std::max(width, counts[2] == 3 ? 4 : counts[2]);
    for (int k : {0, 2})
      for (int i = counts[k]; i < 4 && counts[k] > 0; ++i)
        filter.bytes[k][i] = filter.bytes[k][i % counts[k]];
    filter.width = width;
    return;
  }
  // A pattern that begins with a space: nearly every space of a text is one
  // (and every byte of a blank run), unless the byte after it must be the
  // second character, a blank or a line end.
  if (!query.hex && !query.utf8 && filter.depth == 1 && query.length >= 2 && pattern[0] == ' ' &&
      pattern[1] != ' ') {
    filter.leading = true;
    for (int b = 0; b < 256; ++b) {
      filter.shows[1][b] = shows(b, query.pattern[1]);
      if (filter.shows[1][b] && counts[1]++ < 4)
        filter.bytes[1][counts[1] - 1] = static_cast<BYTE>(b);
      filter.skippable[b] = b == LF || b == CR || Blank(textMap[b]);
    }
    filter.depth = 2;
    if (counts[1] == 0 || counts[1] > 4) return;  // the table loop then
    for (int i = counts[1]; i < 4; ++i) filter.bytes[1][i] = filter.bytes[1][i % counts[1]];
    filter.width = counts[1] == 3 ? 4 : counts[1];
    return;
  }
  // The vector loop compares with lists: as deep as the lists are short.
  if (counts[0] == 0 || counts[0] > 4) return;  // the table loop then
  int depth = 1;
  while (depth < filter.depth && counts[depth] > 0 && counts[depth] <= 4) ++depth;
  filter.depth = depth;
  int width = 1;
  for (int k = 0; k < depth; ++k) width = std::max(width, counts[k] == 3 ? 4 : counts[k]);
  for (int k = 0; k < depth; ++k)
    for (int i = counts[k]; i < 4; ++i) filter.bytes[k][i] = filter.bytes[k][i % counts[k]];
  filter.width = width;
}

// Takes byte as placed at each of at plus offset, unless they are too many or too far.
void Engine::Place(Placed byte, std::vector<int> at, int offset) {
  std::sort(at.begin(), at.end());
  at.erase(std::unique(at.begin(), at.end()), at.end());
  if (at.size() > CHECK_PLACES || at.back() + offset > SPAN_REACH) return;
  for (int place : at) byte.at[byte.places++] = place + offset;
  byte.reach = byte.at[byte.places - 1];
  placed.push_back(byte);
}

// The bytes of the pattern that show the same in every match, each with the
// distances from the match's first byte at which it may stand: a few, where the
// case forms of a character before it differ in length. Up to the pattern's
// first space, which a line end or a run of blanks may stand for.
void Engine::PlacePattern() {
  const auto* pattern = reinterpret_cast<const BYTE*>(query.pattern);
  std::vector<int> starts{0};  // where the character at k may begin
  for (int k = 0; k < query.length && pattern[k] != ' ';) {
    std::vector<std::string> forms;
    int length = 1;
    if (foldWide && pattern[k] >= 0x80) {
      length = Utf8SequenceLength(pattern + k, static_cast<ULONG>(query.length - k));
      if (length > 0) forms = CaseForms(Utf8CodePoint(pattern + k, length));
      length = std::max(length, 1);
      forms.emplace_back(query.pattern + k, static_cast<std::size_t>(length));
    }
    if (forms.empty()) {
      Placed byte{};
      for (int b = 0; b < 256; ++b) byte.shows[b] = shownAs[b] == pattern[k];
      Place(byte, starts, 0);
    }
    // A character's bytes counted from its first, and where its forms differ in
    // length, from its last too.
    std::size_t shortest = forms.empty() ? 0 : forms[0].size();
    bool even = true;
    for (const std::string& form : forms) {
      shortest = std::min(shortest, form.size());
      even = even && form.size() == forms[0].size();
    }
    for (std::size_t i = 0; i < shortest; ++i) {
      Placed fromFirst{}, fromLast{};
      std::vector<int> lastAt;
      for (const std::string& form : forms) {
        fromFirst.shows[static_cast<BYTE>(form[i])] = true;
        fromLast.shows[static_cast<BYTE>(form[form.size() - 1 - i])] = true;
        for (int start : starts) lastAt.push_back(start + static_cast<int>(form.size() - 1 - i));
      }
      Place(fromFirst, starts, static_cast<int>(i));
      if (!even) Place(fromLast, lastAt, 0);
    }
    std::vector<int> next;
    for (int start : starts) {
      if (forms.empty()) next.push_back(start + 1);
      for (const std::string& form : forms) next.push_back(start + static_cast<int>(form.size()));
    }
    std::sort(next.begin(), next.end());
    next.erase(std::unique(next.begin(), next.end()), next.end());
    if (next.size() > CHECK_PLACES || next.front() > SPAN_REACH) return;
    starts = std::move(next);
    k += length;
  }
}

// Each further character in the filter costs the whole scan more work; it pays
// only where the shallower filter lets many places through. The first chunk
// tells: the least depth that lets through few of its bytes is kept, and where
// none does, bytes of the pattern further on may.
void Engine::ChooseDepth(std::size_t size) {
  constexpr std::size_t SAMPLE = 64 * 1024;
  constexpr std::size_t FEW = SAMPLE / 2048;  // a walk at those costs less than the compares
  // A leading filter has no list for its first character: it keeps its depth.
  if (filter.leading) return;
  std::size_t n = std::min(size, SAMPLE);
  auto passes = [&](std::size_t enough) {
    std::size_t passed = 0;
    for (std::size_t i = 0; i < n && passed <= enough; ++i)
      passed += filter.Pass(chunk.buffer.data() + i);
    return passed;
  };
  int deepest = filter.depth;
  for (int depth = 1; filter.width > 0 && depth < deepest; ++depth) {
    filter.depth = depth;
    if (passes(FEW) <= FEW) return;
  }
  filter.depth = deepest;
  // Only where characters fold whole: elsewhere the rarest character leads back
  // to the start, which costs less (ChooseAnchor).
  if (filter.spaced || !foldWide) return;
  // The checks cost more for each byte than the first characters' filter: they
  // pay where its walks come often.
  std::size_t passed = passes(n);
  if (passed <= 8 * FEW) return;
  PlacePattern();
  ChooseChecks(n, passed);
}

// The checks of a spanning filter, taken one by one from the placed bytes:
// each the one that, with those taken before, lets through fewest of the places
// where the first byte shows in the first n bytes of the chunk (a line end
// within a check's reach lets a place through). Taken when they let through
// fewer than the first characters do (passed).
void Engine::ChooseChecks(std::size_t n, std::size_t passed) {
  constexpr std::size_t FEW = 16;  // a walk at those costs less than another compare
  const BYTE* data = chunk.buffer.data();
  auto listed = [](const bool* shows) { return std::count(shows, shows + 256, true); };
  // Of the places where the first byte shows, which placed bytes show there
  // too, and how far on the first line end after it is (beyond reach: none).
  constexpr int NO_END = SPAN_REACH + 1;
  std::size_t count = std::min<std::size_t>(placed.size(), 64);
  struct Seen {
    std::uint64_t shown;
    int end;
  };
  std::vector<Seen> places;
  int end = NO_END;  // from byte i
  for (int d = NO_END; filter.lineEnds && d > 0; --d)
    if (LineEnd(data[n + static_cast<std::size_t>(d)])) end = d;
  for (std::size_t i = n; i-- > 0;) {
    end = filter.lineEnds && LineEnd(data[i + 1]) ? 1 : std::min(end + 1, NO_END);
    if (!filter.shows[0][data[i]]) continue;
    std::uint64_t bits = 0;
    for (std::size_t k = 0; k < count; ++k)
      for (int j = 0; j < placed[k].places; ++j)
        if (placed[k].shows[data[i + static_cast<std::size_t>(placed[k].at[j])]]) {
          bits |= std::uint64_t{1} << k;
          break;
        }
    places.push_back({bits, end});
  }
  // Those the checks taken so far let through.
  std::vector<std::size_t> open(places.size());
  for (std::size_t i = 0; i < open.size(); ++i) open[i] = i;
  std::vector<std::size_t> taken;
  while (taken.size() < CHECKS && open.size() > FEW) {
    std::size_t best = count, least = open.size();
    for (std::size_t k = 0; k < count; ++k) {
      // A byte that shows for none leaves nothing to search for; the walks tell.
      if (listed(placed[k].shows) > 4 || listed(placed[k].shows) == 0 ||
          std::find(taken.begin(), taken.end(), k) != taken.end())
        continue;
      std::size_t through = 0;
      for (std::size_t i : open)
        through += (places[i].shown >> k & 1) || places[i].end <= placed[k].reach;
      if (through < least) least = through, best = k;
    }
    // One that leaves most of them is not worth its compares.
    if (best == count || least * 4 > open.size() * 3) break;
    taken.push_back(best);
    std::vector<std::size_t> left;
    for (std::size_t i : open)
      if ((places[i].shown >> best & 1) || places[i].end <= placed[best].reach) left.push_back(i);
    open = std::move(left);
  }
  if (taken.empty() || open.size() >= passed || listed(filter.shows[0]) == 0) return;
  // As lists, repeated up to the vector loop's width; it takes at most 4.
  auto list = [](Filter::Check* a) {
    int count = 0;
    for (int b = 0; b < 256; ++b)
      if (a->shows[b] && count < 4) a->bytes[count++] = static_cast<BYTE>(b);
    for (int i = count; i < 4; ++i) a->bytes[i] = a->bytes[i % count];
    return count == 3 ? 4 : count;
  };
  filter.spanning = true;
  filter.checkCount = static_cast<int>(taken.size());
  filter.first = {{0}, 1, 0, {}, {}};
  std::copy(filter.shows[0], filter.shows[0] + 256, filter.first.shows);
  int width = listed(filter.shows[0]) <= 4 ? list(&filter.first) : 0;
  for (std::size_t k = 0; k < taken.size(); ++k) {
    const Placed& byte = placed[taken[k]];
    Filter::Check& a = filter.checks[k];
    std::copy(byte.at, byte.at + byte.places, a.at);
    a.places = byte.places;
    a.reach = byte.reach;
    std::copy(byte.shows, byte.shows + 256, a.shows);
    if (width) width = std::max(width, list(&a));
  }
  filter.width = width;
  filter.reach = 0;
  for (int k = 0; k < filter.checkCount; ++k)
    filter.reach = std::max(filter.reach, filter.checks[k].reach);
}

// Whether to look for the pattern's rarest character rather than its first
// ones, as the first chunk's bytes tell: an anchor costs one comparison a byte
// and a short walk back where it shows, which pays where it shows less often
// than the first characters' filter lets places through. A character may
// anchor where every match meets it at a place the bytes before it tell: not a
// space (a line end or a cut takes one), none after a tab and a space (the
// blanks the space takes would take the tab), and with number fields none
// before it a field could take (a digit; a space only where no line is long
// enough to be cut, since the blanks it takes never reach over a line end).
void Engine::ChooseAnchor(std::size_t size) {
  constexpr std::size_t SAMPLE = 64 * 1024;
  if (foldWide || fieldStarts || query.length < 2) return;
  // Blanks before a pattern that begins with a space lead to one walk only
  // while the character after it is no space too.
  if (query.pattern[0] == ' ' && query.pattern[1] == ' ') return;
  std::size_t n = std::min(size, SAMPLE);
  std::size_t frequency[256] = {};
  for (std::size_t i = 0; i < n; ++i) ++frequency[chunk.buffer[i]];
  int best = -1;
  std::size_t bestCount = 0;
  for (int k = 1; k < query.length; ++k) {
    char c = query.pattern[k];
    if (field && c >= '0' && c <= '9') break;
    // The blanks a space takes would take the tab before it too.
    if (c == ' ' && query.pattern[k - 1] == '\t') break;
    if (c == ' ') continue;
    std::size_t count = 0;
    int bytes = 0;
    for (int b = 0; b < 256; ++b)
      if (shownAs[b] == static_cast<BYTE>(c)) {
        count += frequency[b];
        ++bytes;
      }
    if (bytes == 0 || bytes > 4) continue;
    if (best < 0 || count < bestCount) {
      best = k;
      bestCount = count;
    }
  }
  if (best < 0) return;
  // A deeper filter costs more for each byte than an anchor does: about as
  // much as a walk for every 256 bytes, so that a few of the rarest character
  // in one line of the sample (a header) do not decide for the whole file.
  std::size_t handicap = filter.depth > 1 ? n / 256 : 0;
  std::size_t passed = 0;
  if (filter.width == 0) {
    passed = NOWHERE;  // the table loop: slower than any list
  } else {
    for (std::size_t i = 0; i < n && passed + handicap <= bestCount; ++i)
      passed += filter.Pass(chunk.buffer.data() + i);
  }
  if (passed + handicap < bestCount || (passed == bestCount && filter.depth == 1)) return;
  anchor = best;
  anchorShortLines =
      field && std::find(query.pattern, query.pattern + best, ' ') != query.pattern + best;
  // Where the rarest still shows often, the character after it checks too,
  // after the line end a walk may cross between them: a filter of depth 2 as
  // the first characters' is.
  Filter pair{};
  pair.lineEnds = !query.hex;
  pair.fields = field > 0;
  int counts[2] = {};
  for (int k = 0; k < 2 && best + k < query.length; ++k) {
    char c = query.pattern[best + k];
    if (k > 0 && (c == ' ' || (field && c >= '0' && c <= '9'))) break;
    for (int b = 0; b < 256; ++b)
      if (shownAs[b] == static_cast<BYTE>(c)) {
        pair.shows[k][b] = true;
        if (counts[k]++ < 4) pair.bytes[k][counts[k] - 1] = static_cast<BYTE>(b);
      }
  }
  pair.depth = counts[1] > 0 && counts[1] <= 4 ? 2 : 1;
  constexpr std::size_t FEW = SAMPLE / 2048;
  if (pair.depth == 2 && bestCount > FEW) {
    std::size_t pairs = 0;
    for (std::size_t i = 0; i < n && pairs <= bestCount / 2; ++i)
      pairs += pair.Pass(chunk.buffer.data() + i);
    if (pairs > bestCount / 2) pair.depth = 1;
  } else {
    pair.depth = 1;
  }
  int width = 1;
  for (int k = 0; k < pair.depth; ++k) {
    for (int i = counts[k]; i < 4; ++i) pair.bytes[k][i] = pair.bytes[k][i % counts[k]];
    width = std::max(width, counts[k] == 3 ? 4 : counts[k]);
  }
  pair.width = width;
  anchorFilter = pair;
}

// The place from which a walk meets the anchor at p, the pattern read
// backward from it: a space takes the blanks and line ends before (none where a
// cut or a row end took it), another character the byte before, after the line
// ends a walk runs on over. NOWHERE where the bytes cannot be the pattern's, or
// the place would lie below floor. A pattern that begins with a space may
// start at any space of the blanks before: *runEnd is where they end, and
// *segment where those begin whose walks reach it (after the last empty line).
Byte Engine::AnchorStart(Byte p, Byte floor, Byte* runEnd, Byte* segment) {
  const char* pattern = query.pattern;
  bool overEnds = !query.hex && field == 0;
  // With number fields a line end leads to digits, which no space skips.
  const bool* over = field ? blankBytes : skippable;
  Byte pos = p;
  for (int k = anchor - 1; k >= 0; --k) {
    if (pattern[k] == ' ') {
      Byte end = pos;
      Byte after = NOWHERE;
      for (; pos > floor && over[ByteAt(pos - 1)]; --pos)
        if (k == 0 && after == NOWHERE && !query.hex && LineEnd(ByteAt(pos - 1)) &&
            IsPieceStart(pos - 1))
          after = pos;
      *runEnd = end;
      *segment = after == NOWHERE ? pos : after;
      continue;
    }
    if (overEnds)
      while (pos > floor && LineEnd(ByteAt(pos - 1))) --pos;
    if (pos <= floor || shownAs[ByteAt(pos - 1)] != static_cast<BYTE>(pattern[k])) {
      steps += p - pos + 1;
      return NOWHERE;
    }
    --pos;
  }
  steps += p - pos;
  return pos;
}

// The candidate an anchor at p leads to, when it lies below `below` and was
// not visited yet: places come in order as the anchors do. Of the spaces before
// a pattern that begins with one, every walk from the segment reaches the
// anchor with the same part of the pattern matched, and those before it meet an
// empty line: the one tried first in the search's direction tells for all.
bool Engine::AnchorCandidate(Byte p, Byte below, bool forward, Hit* found) {
  Byte runEnd = NOWHERE, segment = NOWHERE;
  Byte start = AnchorStart(p, candidateLow, &runEnd, &segment);
  if (start == NOWHERE) return false;
  if (query.pattern[0] == ' ') {
    Byte low = std::max(segment, forward ? nextCandidate : candidateLow);
    Byte high = std::min(runEnd, forward ? below : std::min(below, belowCandidate));
    Byte at = NOWHERE;
    for (Byte n = 0; low + n < high && at == NOWHERE; ++n) {
      Byte x = forward ? low + n : high - 1 - n;
      if (shownAs[ByteAt(x)] == ' ') at = x;
    }
    steps += high > low ? high - low : 0;
    if (forward)
      nextCandidate = std::max(nextCandidate, runEnd);
    else
      belowCandidate = std::min(belowCandidate, start);
    return at != NOWHERE && Candidate(at, forward, found);
  }
  if (start < candidateLow || start >= below) return false;
  if (forward ? start < nextCandidate : start >= belowCandidate) return false;
  if (forward)
    nextCandidate = start + 1;
  else
    belowCandidate = start;
  return Candidate(start, forward, found);
}

// The anchors at and after high whose walks start before it, in a line that
// is visited: they lie among the pattern's characters before the anchor.
bool Engine::AnchorTail(Byte high, bool forward, Hit* found) {
  Byte end = high;
  for (int seen = 0; end < fileEnd && seen < anchor; ++end) seen += !skippable[ByteAt(end)];
  for (Byte n = 0; high + n < end; ++n) {
    Byte p = forward ? high + n : end - 1 - n;
    if (anchorFilter.shows[0][ByteAt(p)] && AnchorCandidate(p, high, forward, found)) return true;
  }
  return false;
}

bool Engine::ReadChunk(Byte low, Byte high) {
  Byte want = std::min<Byte>(high + LOOKAHEAD, fileEnd);
  std::size_t length = want > low ? static_cast<std::size_t>(want - low) : 0;
  std::size_t size = static_cast<std::size_t>(high - low) + LOOKAHEAD + SLACK;
  if (chunk.buffer.size() < size) chunk.buffer.resize(size);
  chunk.base = low;
  chunk.length = 0;
  ULONG got = 0;
  if (length &&
      (!DosReadAt(file, FileOffset{low}, chunk.buffer.data(), static_cast<ULONG>(length), &got) ||
       got != length))
    return false;
  // Past the end of the file the last dump row shows zero bytes.
  std::memset(chunk.buffer.data() + length, 0, chunk.buffer.size() - length);
  chunk.length = length;
  return true;
}

// The least line number from number on whose field may hold the start of a
// match: one whose digits hold the pattern's leading digits, at their end when
// more follows them (a blank follows the digits), or any number too long for
// the field to show whole.
Rows Engine::NextFieldNumber(Rows number) const {
  constexpr Rows WHOLE = 1000000000;  // from here the field shows no blank after the digits
  if (fieldDigits < 0) return number;
  if (number >= WHOLE || fieldDigitCount >= LINE_NUMBER_WIDTH) return std::max(number, WHOLE);
  Rows span = 1;
  for (int i = 0; i < fieldDigitCount; ++i) span *= 10;
  bool leadingZero = query.pattern[0] == '0';
  Rows best = WHOLE;
  // The digits at each place of the number: the least number from number on
  // that has them there, with no zero in front.
  Rows place = 1;
  for (int shift = 0; shift + fieldDigitCount < LINE_NUMBER_WIDTH; ++shift, place *= 10) {
    Rows above = place * span;
    Rows high = number / above;
    Rows middle = number / place % span;
    Rows at = middle == fieldDigits  ? number
              : middle < fieldDigits ? high * above + fieldDigits * place
                                     : (high + 1) * above + fieldDigits * place;
    if (leadingZero && at < above) at = above + fieldDigits * place;
    best = std::min(best, at);
    if (!fieldDigitsOnly) break;  // at the end of the digits only
  }
  return best;
}

// The places of a chunk of short lines at which a match may start in the
// number field: the lines whose number NextFieldNumber allows and whose text
// begins with a blank, a line end or the character fieldTextFirst asks for, and
// the pieces that continue a line (a field of blanks). Line starts are found 64
// bytes at a time and numbered by counting them, so that a line that cannot
// hold such a match costs no more than its bytes.
const std::uint64_t* Engine::FieldMarks(Byte from, Byte to) {
  auto size = static_cast<std::size_t>(to - from);
  forced.assign(size / 64 + 2, 0);
  auto mark = [&](Byte at) {
    if (at >= from && at < to) forced[(at - from) / 64] |= std::uint64_t{1} << ((at - from) % 64);
  };
  // A block's first piece may continue a line; the chunk's is looked at anyway.
  mark(from);
  std::size_t first = BlockOfOffset(from);
  for (std::size_t i = first; i < doc.blocks.size() && doc.blocks[i].fileOffset < to; ++i)
    if (doc.blocks[i].startsInLine) mark(doc.blocks[i].fileOffset);
  // The number of the last line begun at or before the place looked at.
  const PlainBlock& block = doc.blocks[first];
  Rows number = block.fileLinesBefore + (block.startsInLine ? 0 : 1);
  if (from != block.fileOffset) {
    bool continues = false;
    Row line = LineOfPiece(from);
    number = line < 0 ? 0 : std::max<Rows>(FileLinesThrough(line, &continues), 0);
  }
  Rows wanted = NextFieldNumber(number + 1);
  bool mayBegin[256];
  for (int b = 0; b < 256; ++b)
    mayBegin[b] =
        fieldTextFirst == 0 || skippable[b] || shownAs[b] == static_cast<BYTE>(fieldTextFirst);
  const BYTE* data = chunk.buffer.data() + (from - chunk.base);
  std::uint64_t before = 0;
  for (std::size_t w = 0; w < size; w += 64) {
    int count = 0;
    std::uint64_t starts = LineStarts(data + w, &before, &count);
    // The bytes after the chunk count for nothing.
    if (size - w < 64) {
      starts &= (std::uint64_t{1} << (size - w)) - 1;
      count = __builtin_popcountll(starts);
    }
    if (number + count < wanted) {
      number += count;
      continue;
    }
    while (starts) {
      int bit = __builtin_ctzll(starts);
      starts &= starts - 1;
      if (++number < wanted) continue;
      if (mayBegin[data[w + static_cast<std::size_t>(bit)]])
        mark(from + w + static_cast<Byte>(bit));
      wanted = NextFieldNumber(number + 1);
    }
  }
  steps += size / 64;
  return forced.data();
}

// Whether no line of the blocks that [from, to) touches is long enough to be
// cut or to lose bytes to the number field.
bool Engine::ShortChunk(Byte from, Byte to) {
  for (std::size_t i = BlockOfOffset(from); i < doc.blocks.size(); ++i) {
    const PlainBlock& b = doc.blocks[i];
    if (b.fileOffset >= to) break;
    if (b.longestLength + static_cast<Byte>(field) >= SHORTEST_CUT) return false;
  }
  return true;
}

// The places of the chunk [from, to), which starts a line, that the filter
// cannot judge from its bytes: those within its reach before a line's text ends
// without a line end byte (a cut, or the limit a number field sets), and, when
// the pattern may begin in a number field, every line's first byte. Null when
// there are none: no line of the chunk's blocks is that long.
const std::uint64_t* Engine::Forced(Byte from, Byte to) {
  if (fieldStarts && ShortChunk(from, to)) return FieldMarks(from, to);
  // Without a field, the bytes run on over a cut as the texts do: the filter
  // judges them rightly, unless it looks at a space, which a cut takes.
  bool any = fieldStarts;
  bool cuts = field || filter.spaced;
  Byte reach = filter.spanning ? static_cast<Byte>(filter.reach) : 2;
  for (std::size_t i = BlockOfOffset(from); cuts && !any && i < doc.blocks.size(); ++i) {
    const PlainBlock& b = doc.blocks[i];
    if (b.fileOffset >= to) break;
    any = b.longestLength + static_cast<Byte>(field) >= SHORTEST_CUT;
  }
  if (!any) return nullptr;
  forced.assign(static_cast<std::size_t>((to - from + 63) / 64 + 1), 0);
  auto mark = [&](Byte at) {
    if (at >= from && at < to) forced[(at - from) / 64] |= std::uint64_t{1} << ((at - from) % 64);
  };
  const BYTE* data = chunk.buffer.data() + (from - chunk.base);
  auto size = static_cast<std::size_t>(to - from);
  // The next LF and CR at or after a place, each looked for again only once passed.
  std::size_t nextLf = NONE, nextCr = NONE;
  auto next = [&](std::size_t* cached, BYTE byte, std::size_t at) {
    if (*cached == NONE || *cached < at) {
      const void* p = std::memchr(data + at, byte, size - at);
      *cached = p ? static_cast<std::size_t>(static_cast<const BYTE*>(p) - data) : size;
    }
    return *cached;
  };
  Byte start = from;  // a line start
  while (start < to) {
    auto at = static_cast<std::size_t>(start - from);
    Byte end = from + std::min(next(&nextLf, LF, at), next(&nextCr, CR, at));  // or to
    steps += (end - start) / PIECE + 1;
    Byte piece = start;  // at the end, the piece that end is in
    for (;;) {
      if (fieldStarts) mark(piece);
      Byte textEnd = TextLimit(piece);
      for (Byte back = 1; textEnd < end && back <= reach && back <= textEnd - piece; ++back)
        mark(textEnd - back);
      Byte cut = PieceCut(piece);
      if (cut > end) break;
      piece = cut;
    }
    if (end >= to) break;
    bool pair =
        ByteAt(end) == CR && end + 1 < fileEnd && ByteAt(end + 1) == LF && end + 1 - piece < PIECE;
    start = end + (pair ? 2 : 1);
  }
  return forced.data();
}

// The candidates in the bytes [low, high) in the direction of the search. Text
// chunks begin and end at block starts, so that each begins a line.
bool Engine::ScanBytes(Byte low, Byte high, bool forward, Hit* found) {
  if (low >= high) return false;
  Byte from = forward ? low : high;
  Byte to = from;
  bool first = true;
  while (forward ? to < high : from > low) {
    if (Cancelled()) return false;
    if (forward) {
      from = to;
      to = std::min(high, from + SCAN_CHUNK);
      if (!query.hex && to < high) to = std::max(BlockStartAt(to), std::min(high, from + 1));
    } else {
      to = from;
      from = to - std::min<Byte>(SCAN_CHUNK, to - low);
      if (!query.hex && from > low) from = std::min(BlockStartAt(from), to - 1);
      from = std::max(from, low);
    }
    if (!ReadChunk(from, to)) return false;
    auto size = static_cast<std::size_t>(to - from);
    bool firstChunk = first;
    if (first) {
      ChooseDepth(size);
      ChooseAnchor(size);
    }
    first = false;
    // A chunk of long lines where the anchor needs short ones is filtered by
    // the first characters: a match in it never runs on from a short line.
    if (anchor >= 0 && (!anchorShortLines || ShortChunk(from, to))) {
      candidateLow = forward ? scanStart : low;
      candidateHigh = high;
      // Backward, the walks that start below high and run on over it come first.
      if (firstChunk && !forward && AnchorTail(high, false, found)) return true;
      if (Scan(chunk.buffer.data(), 0, size, anchorFilter, nullptr, forward, [&](std::size_t i) {
            return AnchorCandidate(from + i, candidateHigh, forward, found);
          }))
        return true;
      if (forward)
        Progress(to - scanStart, std::max(expectedEnd, high) - scanStart);
      else
        Progress(high - from, high - low);
      continue;
    }
    const std::uint64_t* marks = query.hex ? nullptr : Forced(from, to);
    // A candidate may tell where the next that can match is: the scan goes on
    // from there (forward, with nothing marked, whose places need the chunk's start).
    bool jumps = forward && !marks && filter.leading;
    std::size_t begin = 0;
    for (;;) {
      jumpTo = NOWHERE;
      bool stopped =
          Scan(chunk.buffer.data(), begin, size, filter, marks, forward, [&](std::size_t i) {
            return Candidate(from + i, forward, found) ||
                   (jumps && jumpTo != NOWHERE && jumpTo > from + i + 1);
          });
      if (!stopped) break;
      if (!jumps || jumpTo == NOWHERE || jumpTo <= from + begin) return true;
      if (jumpTo >= to) break;
      begin = static_cast<std::size_t>(jumpTo - from);
    }
    // Forward, how far through what the file holds, while the reader reads on too.
    if (forward)
      Progress(to - scanStart, std::max(expectedEnd, high) - scanStart);
    else
      Progress(high - from, high - low);
  }
  return false;
}

// The blanks of the last dump row after the file's end, which no byte stands for.
bool Engine::Blanks(Byte low, Byte high, bool forward, Hit* found) {
  for (Byte n = 0; low + n < high; ++n) {
    Byte at = forward ? low + n : high - 1 - n;
    if (RowShows(at) && WalkRow(at, found)) return true;
  }
  return false;
}

Hit Engine::Run(const Span& range) {
  Hit found{};
  if (query.length <= 0 || range.line < 0 || range.line >= range.lineLimit) return found;
  // Lines at or beyond `top` have no text, or are not visited.
  auto top = [&] {
    Rows have = query.hex ? static_cast<Rows>(RoundUp(fileEnd) / 16) : doc.lines;
    return std::min<Rows>(range.lineLimit, have);
  };
  auto startOf = [&](Row n) {
    return query.hex ? std::min<Byte>(static_cast<Byte>(n) * 16, RoundUp(fileEnd)) : LineStart(n);
  };
  Row line = range.line;
  if (range.forward) {
    while (line >= top() && Extend()) {
    }
    if (line < top() && (query.hex ? StartRow(line, range.startKind, range.column, true, &found)
                                   : StartLine(line, range.startKind, range.column, true, &found)))
      return found;
    Byte low = startOf(line + 1);
    scanStart = low;
    for (;;) {
      // While the reader reads on, the last dump row may still grow.
      bool last = !Growing();
      Byte high = line + 1 < top() ? startOf(top()) : low;
      if (query.hex && !last) high = std::min(high, fileEnd & ~Byte{15});
      if (high > low && ScanBytes(low, std::min(high, fileEnd), true, &found)) return found;
      if (query.hex && last && Blanks(std::max(low, fileEnd), high, true, &found)) return found;
      if (last || Cancelled() || top() >= range.lineLimit) {
        // The walks that start in the last line visited and run on beyond it.
        if (anchor >= 0 && high > scanStart && !Cancelled()) {
          candidateLow = scanStart;
          if (AnchorTail(std::min(high, fileEnd), true, &found)) return found;
        }
        break;
      }
      low = std::max(low, high);
      Extend();
    }
  } else {
    if (line >= top()) {
      line = top();  // the lines between hold no text
    } else if (query.hex ? StartRow(line, range.startKind, range.column, false, &found)
                         : StartLine(line, range.startKind, range.column, false, &found)) {
      return found;
    }
    Byte high = line - 1 >= 0 ? startOf(line) : 0;
    if (query.hex && Blanks(fileEnd, high, false, &found)) return found;
    ScanBytes(0, std::min(high, fileEnd), false, &found);
  }
  if (Cancelled()) found = {};
  return found;
}

bool Engine::MatchAt(Row line, int column, Row* endLine, int* count) {
  Hit hit{};
  if (line < 0) return false;
  if (query.hex) {
    Byte offset = static_cast<Byte>(line) * 16;
    int i = column - doc.charColumn;
    if (offset >= fileEnd || i < 0 || i >= 16 || !WalkRow(offset + static_cast<Byte>(i), &hit))
      return false;
  } else {
    if (line >= doc.lines) return false;
    Byte start = LineStart(line);
    if (column < 0 || column >= TextLength(start) || !WalkText(start, NOWHERE, line, column, &hit))
      return false;
  }
  *endLine = hit.endLine;
  *count = hit.lastLineCount;
  return true;
}

}  // namespace

SearchDocument SnapshotDocument(const FileBuffer& fb) {
  SearchDocument doc;
  if (!fb.blockTable) return doc;
  AppendPublished(fb, &doc);
  return doc;
}

bool AppendPublished(const FileBuffer& fb, SearchDocument* doc, std::size_t limit) {
  std::size_t available = std::min(limit, fb.availableBlocks.load(std::memory_order_acquire));
  std::size_t had = doc->blocks.size();
  if (!fb.blockTable || available <= had) return false;
  doc->blocks.reserve(available);
  for (std::size_t i = had; i < available; ++i) {
    const BlockDescriptor* b = BlockEntry(fb, i);
    doc->blocks.push_back({b->fileOffset, b->byteCount, b->firstLine, b->lineCount,
                           b->longestLength, FileLinesBefore(fb, i),
                           i > 0 && BlockEntry(fb, i - 1)->endsInLine});
  }
  const SearchBlock& last = doc->blocks.back();
  doc->lines = (last.firstLine + LineCount(last.lineCount)) - Line{0};
  doc->endOffset = last.fileOffset + last.byteCount;
  doc->fileSize = fb.fileSize.load();
  doc->expectedEnd = std::max(fb.fileSize.load(), doc->endOffset);
  return true;
}

SearchFound RunSearch(HFILE file, const SearchDocument& doc, const SearchQuery& query,
                      const SearchRange& range, SearchControl* control, const SearchFeed* feed) {
  Engine engine(file, doc, query, control, feed);
  Hit hit = engine.Run(
      {range.line.value(), range.startKind, range.column, range.forward, range.lineLimit.value()});
  if (control) control->walkSteps = engine.Steps();
  return {hit.found, ViewRow{hit.startLine}, ViewRow{hit.endLine}, hit.startColumn,
          hit.lastLineCount};
}

bool MatchTextAt(HFILE file, const SearchDocument& doc, const SearchQuery& query, ViewRow line,
                 int column, ViewRow* endLine, int* lastLineCount) {
  Engine engine(file, doc, query, nullptr, nullptr);
  Row end = 0;
  bool match = engine.MatchAt(line.value(), column, &end, lastLineCount);
  *endLine = ViewRow{end};
  return match;
}

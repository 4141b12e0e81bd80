// The search for regular expressions and byte runs. Both work on byte offsets:
// the view's start is turned into the first (or, backward, the last) offset a
// match may start at, the file is read in large stretches of whole lines, and
// the hit is turned back into the view's rows and columns.
#include "document/pattern_search.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string_view>

#include "document/formatting.h"
#include "document/hex_pattern.h"
#include "document/line_split.h"
#include "platform/threads.h"
#include "resources/ids.h"

namespace {

using Byte = std::uint64_t;
using Row = std::int64_t;

constexpr Byte NO_BYTE = ~Byte{0};
constexpr std::size_t CHUNK = 256 * 1024;  // read and scanned while it sits in the cache
// A line longer than this is matched in pieces of this size: a file that is one
// line of many GiB is not read into memory whole.
constexpr std::size_t LINE_CAP = 64 * 1024 * 1024;
// A long search is shared out in segments of about this size among the search's
// thread and up to MAX_HELPERS more.
constexpr std::size_t SEGMENT = 16 * 1024 * 1024;
constexpr ULONG MAX_HELPERS = 3;

// The view's rows over the published blocks: a row's first byte and the row of
// a byte, the blocks' line starts read again from the file as they are needed.
class RowMap {
 public:
  RowMap(HFILE file, const SearchDocument& doc, const SearchQuery& query)
      : file(file), doc(doc), hex(query.hex), lineNumbers(query.lineNumbers) {
    end = doc.endOffset.value();
  }

  Byte FileEnd() const { return end; }

  Byte RowStart(Row row) {
    if (row <= 0) return 0;
    if (hex) return static_cast<Byte>(row) >= (end + 15) / 16 ? end : static_cast<Byte>(row) * 16;
    if (row >= doc.lines.value()) return end;
    auto it = std::upper_bound(doc.blocks.begin(), doc.blocks.end(), row,
                               [](Row n, const SearchBlock& b) { return n < b.firstLine.value(); });
    std::size_t index = static_cast<std::size_t>(it - doc.blocks.begin()) - 1;
    const Starts* starts = Load(index);
    const SearchBlock& b = doc.blocks[index];
    if (!starts) return b.fileOffset.value();
    return b.fileOffset.value() + starts->at(static_cast<std::size_t>(row - b.firstLine.value()));
  }

  // The row that holds offset, and that row's first byte.
  Row RowOf(Byte offset, Byte* rowStart) {
    if (hex) {
      *rowStart = offset / 16 * 16;
      return static_cast<Row>(offset / 16);
    }
    auto it =
        std::upper_bound(doc.blocks.begin(), doc.blocks.end(), offset,
                         [](Byte o, const SearchBlock& b) { return o < b.fileOffset.value(); });
    std::size_t index = static_cast<std::size_t>(it - doc.blocks.begin()) - 1;
    const SearchBlock& b = doc.blocks[index];
    const Starts* starts = Load(index);
    *rowStart = b.fileOffset.value();
    if (!starts) return b.firstLine.value();
    auto relative = static_cast<USHORT>(offset - b.fileOffset.value());
    auto after = std::upper_bound(starts->begin(), starts->end(), relative);
    auto k = static_cast<std::size_t>(after - starts->begin()) - 1;
    *rowStart += (*starts)[k];
    return b.firstLine.value() + static_cast<Row>(k);
  }

  // Where the bytes of a row begin in its text: after the line-number field, or
  // at the dump row's character column.
  int TextBase(Row row, Byte rowStart) const {
    if (hex) return HexCharColumn(doc.fileSize);
    if (!lineNumbers) return 0;
    char field[LINE_NUMBER_BUFFER_SIZE];
    return FormatLineNumber(row + 1, field);
  }

 private:
  using Starts = std::vector<USHORT>;

  const Starts* Load(std::size_t index) {
    for (Slot& slot : slots)
      if (slot.index == index) return slot.ok ? &slot.starts : nullptr;
    Slot& slot = slots[next];
    next ^= 1;
    const SearchBlock& b = doc.blocks[index];
    slot.index = index;
    slot.ok = false;
    std::vector<BYTE> bytes(b.byteCount);
    slot.starts.assign(std::max<ULONG>(b.lineCount, 1), 0);
    ULONG got = 0;
    if (!DosReadAt(file, b.fileOffset, bytes.data(), b.byteCount, &got) || got != b.byteCount)
      return nullptr;
    SplitResult split = SplitBytes(bytes.data(), b.byteCount, slot.starts.data(), b.lineCount);
    if (split.lineCount != b.lineCount) return nullptr;
    slot.starts.resize(b.lineCount);
    slot.ok = true;
    return &slot.starts;
  }

  struct Slot {
    std::size_t index = static_cast<std::size_t>(-1);
    bool ok = false;
    Starts starts;
  };

  HFILE file;
  const SearchDocument& doc;
  bool hex;
  bool lineNumbers;
  Byte end = 0;
  Slot slots[2];
  int next = 0;
};

// A byte of the line that a match ending at end may lie in: the last byte of
// the match, or for an empty match at a line's start that line's first (a
// match within a line never takes its LF). size when there is no such line.
std::size_t CandidateByte(const char* text, std::size_t size, std::size_t end) {
  if (end == 0 || text[end - 1] == '\n') return end;
  return end - 1;
}

// A stretch of the file in memory: text[i] is the byte at base + i.
struct Stretch {
  Byte base = 0;
  std::vector<char> text;
  std::size_t Size() const { return text.size(); }
};

struct Segments;

class Finder {
 public:
  Finder(HFILE file, Byte end, const Pattern& pattern, SearchControl* control,
         PatternSearchStats* stats)
      : file(file), end(end), pattern(pattern), control(control), stats(stats) {
    if (pattern.kind == PatternKind::REGEX) matcher = std::make_unique<RegexMatcher>(pattern.regex);
  }

  // The first match that starts in [low, high), or the last one backward: its
  // bytes [*start, *stop).
  bool Find(bool forward, Byte low, Byte high, Byte* start, Byte* stop);

  // While more of the file is to come, its last line may be unfinished: a
  // regular expression then stops before it.
  void LeaveUnfinishedLine(Byte expectedEnd) {
    if (pattern.kind == PatternKind::REGEX && end < expectedEnd) end = LineStartBefore(end);
  }
  Byte End() const { return end; }

 private:
  friend struct Segments;
  bool Cancelled() const { return control && control->cancel.load(std::memory_order_relaxed); }
  void Progress(Byte done, Byte total) {
    if (control && total && reportsProgress)
      control->permille.store(static_cast<int>(std::min<Byte>(done, total) * 1000 / total),
                              std::memory_order_relaxed);
  }
  bool Read(Byte from, Byte to, Stretch* stretch);
  Byte LineStartBefore(Byte offset);
  Byte LineEndAfter(Byte offset);
  // The lines in [bottom, top), both line starts (or the file's end).
  bool RegexForward(Byte bottom, Byte top, Byte low, Byte high, Byte* start, Byte* stop);
  bool RegexBackward(Byte bottom, Byte top, Byte low, Byte high, Byte* start, Byte* stop);
  bool RegexParallel(bool forward, Byte bottom, Byte top, Byte low, Byte high, Byte* start,
                     Byte* stop);
  static void HelperThread(void* argument);
  bool LineForward(const Stretch& s, std::size_t from, std::size_t to, Byte low, Byte high,
                   Byte* start, Byte* stop, bool* past);
  bool LineBackward(const Stretch& s, std::size_t from, std::size_t to, Byte low, Byte high,
                    Byte* start, Byte* stop);
  bool BytesForward(Byte low, Byte high, Byte* start, Byte* stop);
  bool BytesBackward(Byte low, Byte high, Byte* start, Byte* stop);
  RegexResult MatchLine(const char* line, std::size_t length, std::size_t from, std::size_t* s,
                        std::size_t* e) {
    RegexResult result = matcher->Match(line, length, from, s, e);
    if (result == RegexResult::TOO_COMPLEX && stats) ++stats->tooComplexLines;
    return result;
  }

  HFILE file;
  Byte end;
  const Pattern& pattern;
  SearchControl* control;
  PatternSearchStats* stats;
  std::unique_ptr<RegexMatcher> matcher;
  bool reportsProgress = true;  // a helper's share leaves it to the whole search
};

bool Finder::Read(Byte from, Byte to, Stretch* stretch) {
  stretch->base = from;
  stretch->text.resize(static_cast<std::size_t>(to - from));
  ULONG got = 0;
  return to == from || (DosReadAt(file, FileOffset{from}, stretch->text.data(),
                                  static_cast<ULONG>(to - from), &got) &&
                        got == to - from);
}

// The start of the line that holds offset: just after the LF before it.
Byte Finder::LineStartBefore(Byte offset) {
  constexpr std::size_t STEP = 4096;
  Stretch s;
  Byte at = offset;
  while (at > 0 && offset - at < LINE_CAP) {
    Byte from = at - std::min<Byte>(at, STEP);
    if (!Read(from, at, &s)) return at;
    if (const void* lf = memrchr(s.text.data(), '\n', s.Size()))
      return from + static_cast<Byte>(static_cast<const char*>(lf) - s.text.data()) + 1;
    at = from;
  }
  return at;
}

// Just past the LF that ends the line holding offset (the end of the file when
// none does).
Byte Finder::LineEndAfter(Byte offset) {
  constexpr std::size_t STEP = 4096;
  Stretch s;
  Byte at = offset;
  while (at < end && at - offset < LINE_CAP) {
    Byte to = std::min<Byte>(end, at + STEP);
    if (!Read(at, to, &s)) return at;
    if (const void* lf = std::memchr(s.text.data(), '\n', s.Size()))
      return at + static_cast<Byte>(static_cast<const char*>(lf) - s.text.data()) + 1;
    at = to;
  }
  return at;
}

// Settles the line s.text[from, to) (no LF): the leftmost match in it that
// starts at low or later and before high. *past when the line's first match at
// or after low starts at high or later, so that no later line can hold the hit.
bool Finder::LineForward(const Stretch& s, std::size_t from, std::size_t to, Byte low, Byte high,
                         Byte* start, Byte* stop, bool* past) {
  Byte lineStart = s.base + from;
  std::size_t first = low > lineStart ? static_cast<std::size_t>(low - lineStart) : 0;
  std::size_t a = 0, b = 0;
  if (MatchLine(s.text.data() + from, to - from, first, &a, &b) != RegexResult::MATCH) return false;
  if (lineStart + a >= high) {
    *past = true;
    return false;
  }
  *start = lineStart + a;
  *stop = lineStart + b;
  return true;
}

// The last place in the line where a match starts, at low or later and before
// high: each match found is tried again one byte further on.
bool Finder::LineBackward(const Stretch& s, std::size_t from, std::size_t to, Byte low, Byte high,
                          Byte* start, Byte* stop) {
  Byte lineStart = s.base + from;
  std::size_t next = low > lineStart ? static_cast<std::size_t>(low - lineStart) : 0;
  bool any = false;
  std::size_t a = 0, b = 0;
  while (next <= to - from &&
         MatchLine(s.text.data() + from, to - from, next, &a, &b) == RegexResult::MATCH) {
    if (lineStart + a >= high) break;
    *start = lineStart + a;
    *stop = lineStart + b;
    any = true;
    next = a + 1;
    if (Cancelled()) return false;
  }
  return any;
}

bool Finder::RegexForward(Byte bottom, Byte top, Byte low, Byte high, Byte* start, Byte* stop) {
  Byte pos = bottom;
  Byte first = pos;
  Stretch s;
  while (pos < top) {
    if (Cancelled()) return false;
    Byte to = std::min<Byte>(top, pos + CHUNK);
    if (!Read(pos, to, &s)) return false;
    // Whole lines only: cut back to the last LF, or read on to the end of a
    // line longer than the stretch.
    if (to < top) {
      std::size_t keep = s.Size();
      while (keep > 0 && s.text[keep - 1] != '\n') --keep;
      if (keep == 0) {
        to = std::min(LineEndAfter(to), pos + LINE_CAP);
        if (!Read(pos, to, &s)) return false;
      } else {
        s.text.resize(keep);
        to = pos + keep;
      }
    }
    const char* text = s.text.data();
    std::size_t size = s.Size();
    auto lineEnd = [&](std::size_t i) {
      const void* lf = std::memchr(text + i, '\n', size - i);
      return lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - text) : size;
    };
    bool found = false, past = false;
    if (matcher->Scans()) {
      std::size_t settled = 0;  // lines before it have been settled
      ScanRegex(*matcher, text, size, [&](std::size_t e) {
        std::size_t at = CandidateByte(text, size, e);
        if (at < settled || at >= size) return false;
        std::size_t from = at;
        while (from > settled && text[from - 1] != '\n') --from;
        std::size_t lineStop = lineEnd(at);
        settled = lineStop + 1;
        found = LineForward(s, from, lineStop, low, high, start, stop, &past);
        return found || past || Cancelled();
      });
    } else {
      for (std::size_t i = 0; i < size && !found && !past;) {
        std::size_t lineStop = lineEnd(i);
        found = LineForward(s, i, lineStop, low, high, start, stop, &past);
        i = lineStop + 1;
        // Each line may take the matcher's whole work limit.
        if (Cancelled()) return false;
        Progress(pos + i - first, top - first);
      }
    }
    if (found) return true;
    if (past) return false;
    pos = to;
    Progress(pos - first, top - first);
  }
  return false;
}

bool Finder::RegexBackward(Byte bottom, Byte top, Byte low, Byte high, Byte* start, Byte* stop) {
  Byte total = top - bottom;
  Stretch s;
  std::vector<std::size_t> lines;  // the candidate lines' first bytes in the stretch
  while (top > bottom) {
    if (Cancelled()) return false;
    Byte from = std::max<Byte>(bottom, top - std::min<Byte>(top, CHUNK));
    if (!Read(from, top, &s)) return false;
    if (from > bottom) {
      // Whole lines only: start after the first LF, or further back for a line
      // longer than the stretch.
      const void* lf = std::memchr(s.text.data(), '\n', s.Size());
      std::size_t at =
          lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - s.text.data()) : s.Size();
      if (at + 1 < s.Size()) {
        s.text.erase(s.text.begin(), s.text.begin() + static_cast<std::ptrdiff_t>(at + 1));
        from += at + 1;
      } else {
        from = std::max({bottom, LineStartBefore(from), top - std::min<Byte>(top, LINE_CAP)});
        if (!Read(from, top, &s)) return false;
      }
      s.base = from;
    }
    const char* text = s.text.data();
    std::size_t size = s.Size();
    auto lineEnd = [&](std::size_t i) {
      const void* lf = std::memchr(text + i, '\n', size - i);
      return lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - text) : size;
    };
    lines.clear();
    if (matcher->Scans()) {
      std::size_t settled = 0;
      ScanRegex(*matcher, text, size, [&](std::size_t e) {
        std::size_t at = CandidateByte(text, size, e);
        if (at < settled || at >= size) return false;
        std::size_t lineFrom = at;
        while (lineFrom > settled && text[lineFrom - 1] != '\n') --lineFrom;
        lines.push_back(lineFrom);
        settled = lineEnd(at) + 1;
        return Cancelled();
      });
    } else {
      for (std::size_t i = 0; i < size; i = lineEnd(i) + 1) lines.push_back(i);
    }
    for (std::size_t k = lines.size(); k-- > 0;) {
      if (Cancelled()) return false;
      if (LineBackward(s, lines[k], lineEnd(lines[k]), low, high, start, stop)) return true;
    }
    top = from;
    Progress(total - (top - bottom), total);
  }
  return false;
}

bool Finder::BytesForward(Byte low, Byte high, Byte* start, Byte* stop) {
  const std::vector<BYTE>& want = pattern.bytes;
  Stretch s;
  for (Byte pos = low; pos < high && pos + want.size() <= end;) {
    if (Cancelled()) return false;
    Byte to = std::min<Byte>(end, std::min<Byte>(pos + CHUNK, high) + want.size() - 1);
    if (!Read(pos, to, &s)) return false;
    if (const void* at = memmem(s.text.data(), s.Size(), want.data(), want.size())) {
      Byte found = pos + static_cast<Byte>(static_cast<const char*>(at) - s.text.data());
      if (found >= high) return false;
      *start = found;
      *stop = found + want.size();
      return true;
    }
    pos = to - (want.size() - 1);
    Progress(pos - low, high - low);
  }
  return false;
}

bool Finder::BytesBackward(Byte low, Byte high, Byte* start, Byte* stop) {
  const std::vector<BYTE>& want = pattern.bytes;
  Stretch s;
  for (Byte top = high; top > low;) {
    if (Cancelled()) return false;
    Byte from = std::max<Byte>(low, top - std::min<Byte>(top, CHUNK));
    Byte to = std::min<Byte>(end, top + want.size() - 1);
    if (!Read(from, to, &s)) return false;
    // The last of the stretch's matches that starts before top.
    Byte last = NO_BYTE;
    const char* text = s.text.data();
    for (std::size_t i = 0; i + want.size() <= s.Size();) {
      const void* at = memmem(text + i, s.Size() - i, want.data(), want.size());
      if (!at) break;
      std::size_t k = static_cast<std::size_t>(static_cast<const char*>(at) - text);
      if (from + k >= top) break;
      last = from + k;
      i = k + 1;
    }
    if (last != NO_BYTE) {
      *start = last;
      *stop = last + want.size();
      return true;
    }
    top = from;
    Progress(high - top, high - low);
  }
  return false;
}

bool Finder::Find(bool forward, Byte low, Byte high, Byte* start, Byte* stop) {
  Byte wanted = high;
  high = std::min(high, end);
  if (pattern.kind == PatternKind::HEX_BYTES) {
    if (low >= high || pattern.bytes.empty()) return false;
    return forward ? BytesForward(low, high, start, stop) : BytesBackward(low, high, start, stop);
  }
  // A last line without an LF ends at the end of the file, and an empty match
  // ($, say) may start there: a bound beyond the end takes it in.
  if (high == end && wanted > end) {
    Stretch last;
    if (end > 0 && Read(end - 1, end, &last) && last.text[0] != '\n') ++high;
  }
  if (low >= high) return false;
  Byte bottom = LineStartBefore(low);
  Byte top = LineEndAfter(high - 1);
  if (top - bottom >= 2 * SEGMENT && DosQueryProcessorCount() > 1)
    return RegexParallel(forward, bottom, top, low, high, start, stop);
  return forward ? RegexForward(bottom, top, low, high, start, stop)
                 : RegexBackward(bottom, top, low, high, start, stop);
}

// The lines cut into segments of whole lines, taken in the direction of the
// search by the caller and its helpers, each with a matcher of its own. A
// segment beyond one that holds a hit is not begun; one before it always ends,
// so the hit of the first segment (the last, backward) that holds one is the
// search's.
struct Segments {
  HFILE file = 0;
  Byte end = 0;
  const Pattern* pattern = nullptr;
  SearchControl* control = nullptr;
  bool forward = true;
  Byte low = 0, high = 0;
  std::vector<Byte> bounds;  // segment i is [bounds[i], bounds[i + 1])
  std::vector<Byte> hitStart, hitStop;
  std::atomic<std::size_t> next{0};
  std::atomic<std::size_t> best;  // the hit's segment in taking order; count: none yet
  std::atomic<std::size_t> finished{0};
  std::atomic<std::int64_t> tooComplex{0};

  std::size_t Count() const { return bounds.size() - 1; }

  void Work() {
    PatternSearchStats stats;
    Finder finder(file, end, *pattern, control, &stats);
    finder.reportsProgress = false;
    for (;;) {
      std::size_t k = next.fetch_add(1);
      if (k >= Count() || k > best.load() || finder.Cancelled()) break;
      std::size_t i = forward ? k : Count() - 1 - k;
      Byte a = 0, b = 0;
      bool hit = forward ? finder.RegexForward(bounds[i], bounds[i + 1], low, high, &a, &b)
                         : finder.RegexBackward(bounds[i], bounds[i + 1], low, high, &a, &b);
      if (hit) {
        hitStart[i] = a;
        hitStop[i] = b;
        std::size_t seen = best.load();
        while (k < seen && !best.compare_exchange_weak(seen, k)) {
        }
      }
      std::size_t done = finished.fetch_add(1) + 1;
      if (control)
        control->permille.store(static_cast<int>(done * 1000 / Count()), std::memory_order_relaxed);
    }
    tooComplex += stats.tooComplexLines;
  }
};

void Finder::HelperThread(void* argument) {
  static_cast<Segments*>(argument)->Work();
  DosExit(EXIT_THREAD, 0);
}

bool Finder::RegexParallel(bool forward, Byte bottom, Byte top, Byte low, Byte high, Byte* start,
                           Byte* stop) {
  Segments segments;
  segments.file = file;
  segments.end = end;
  segments.pattern = &pattern;
  segments.control = control;
  segments.forward = forward;
  segments.low = low;
  segments.high = high;
  segments.bounds.push_back(bottom);
  for (Byte at = bottom + SEGMENT; at < top; at += SEGMENT)
    segments.bounds.push_back(std::max(segments.bounds.back(), LineEndAfter(at - 1)));
  segments.bounds.push_back(top);
  segments.hitStart.assign(segments.Count(), 0);
  segments.hitStop.assign(segments.Count(), 0);
  segments.best = segments.Count();
  TID helpers[MAX_HELPERS] = {};
  int count = static_cast<int>(std::min<ULONG>(DosQueryProcessorCount() - 1, MAX_HELPERS));
  for (int k = 0; k < count; ++k) helpers[k] = DosCreateThread(HelperThread, &segments);
  segments.Work();
  for (TID helper : helpers)
    if (helper) DosWaitThread(helper, nullptr);
  if (stats) stats->tooComplexLines += segments.tooComplex.load();
  std::size_t k = segments.best.load();
  if (k >= segments.Count() || Cancelled()) return false;
  std::size_t i = forward ? k : segments.Count() - 1 - k;
  *start = segments.hitStart[i];
  *stop = segments.hitStop[i];
  return true;
}

}  // namespace

bool MakePattern(PatternKind kind, const char* text, bool matchCase, bool utf8, Pattern* pattern,
                 PatternError* error) {
  *pattern = Pattern{};
  pattern->kind = kind;
  if (kind == PatternKind::REGEX) {
    pattern->text = text;
    pattern->matchCase = matchCase;
    pattern->utf8 = utf8;
    RegexCompileResult compiled = CompileRegex(text, matchCase, utf8);
    if (!compiled.program) {
      error->stringId = IDS_REGEXERROR;
      error->argument = std::to_string(compiled.errorOffset + 1) + ": " + compiled.error;
      return false;
    }
    pattern->regex = std::move(compiled.program);
  } else if (kind == PatternKind::HEX_BYTES) {
    int at = 0;
    if (!ParseHexBytes(text, &pattern->bytes, &at)) {
      error->stringId = at ? IDS_HEXBYTESERROR : IDS_HEXBYTESEMPTY;
      error->argument = at ? std::to_string(at) : std::string();
      return false;
    }
  }
  return true;
}

namespace {

// Where the rows before row end: beyond the file when they are all its rows.
Byte RowsEnd(RowMap& rows, Row row) {
  Byte at = rows.RowStart(row);
  return at >= rows.FileEnd() ? NO_BYTE : at;
}

}  // namespace

SearchFound RunPatternSearch(HFILE file, const SearchDocument& doc, const Pattern& pattern,
                             const SearchQuery& query, const SearchRange& range,
                             SearchControl* control, PatternSearchStats* stats,
                             const SearchFeed* feed) {
  SearchFound found{};
  Row line = range.line.value();
  Row limit = range.lineLimit.value();
  if (line < 0 || limit <= 0 || doc.blocks.empty()) return found;
  // What the feed brings is added to a copy of its own.
  SearchDocument grown;
  const SearchDocument* current = &doc;
  Byte low = 0, high = 0;
  {
    RowMap rows(file, doc, query);
    line = std::min(line, limit);
    // The first byte of the start row's text at column, or of the next row.
    auto columnByte = [&](int column) {
      Byte rowStart = rows.RowStart(line);
      int base = rows.TextBase(line, rowStart);
      return std::min(rowStart + static_cast<Byte>(std::max(0, column - base)),
                      rows.RowStart(line + 1));
    };
    high = RowsEnd(rows, limit);
    if (range.forward) {
      if (line >= limit) return found;
      low =
          range.startKind == StartKind::AFTER ? columnByte(range.column) + 1 : rows.RowStart(line);
    } else {
      high = std::min(high, range.startKind == StartKind::BEFORE ? columnByte(range.column)
                                                                 : RowsEnd(rows, line + 1));
    }
  }
  for (;;) {
    RowMap rows(file, *current, query);
    Finder finder(file, rows.FileEnd(), pattern, control, stats);
    finder.LeaveUnfinishedLine(current->expectedEnd.value());
    Byte start = 0, stop = 0;
    if (finder.Find(range.forward, low, high, &start, &stop)) {
      if (control && control->cancel.load()) return found;
      Byte startRowByte = 0, endRowByte = 0;
      Row startRow = rows.RowOf(start, &startRowByte);
      Row endRow = stop > start ? rows.RowOf(stop - 1, &endRowByte) : startRow;
      if (stop <= start) endRowByte = startRowByte;
      found.found = true;
      found.startLine = ViewRow{startRow};
      found.endLine = ViewRow{endRow};
      found.startColumn =
          rows.TextBase(startRow, startRowByte) + static_cast<int>(start - startRowByte);
      // Counted as the hit record counts: on a later row, from the start of its
      // text (the dump row's character column).
      found.lastLineCount = endRow == startRow
                                ? static_cast<int>(stop - start)
                                : (query.hex ? 0 : rows.TextBase(endRow, endRowByte)) +
                                      static_cast<int>(stop - endRowByte);
      return found;
    }
    // Forward to the end of what is read: on with what the reader reads next.
    Byte scanned = finder.End();
    if (!feed || !range.forward || high < rows.FileEnd() || (control && control->cancel.load()))
      return found;
    if (current == &doc) {
      grown = doc;
      current = &grown;
    }
    if (!(*feed)(grown)) return found;
    // Bytes may run on over the end of what was read.
    Byte overlap = pattern.kind == PatternKind::HEX_BYTES ? pattern.bytes.size() - 1 : 0;
    low = std::max(low, scanned - std::min(scanned, overlap));
    RowMap more(file, grown, query);
    high = RowsEnd(more, limit);
  }
}

SearchFound RunAnySearch(HFILE file, const SearchDocument& doc, const Pattern& pattern,
                         const SearchQuery& query, const SearchRange& range, SearchControl* control,
                         PatternSearchStats* stats, const SearchFeed* feed) {
  if (pattern.kind == PatternKind::TEXT) return RunSearch(file, doc, query, range, control, feed);
  return RunPatternSearch(file, doc, pattern, query, range, control, stats, feed);
}

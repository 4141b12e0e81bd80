// The search through the file's bytes. Three roads, all giving what the
// line-by-line rules give:
// - the dump rows: every character of the character column is one byte and the
//   rows follow each other, so the match is walked on the bytes themselves;
// - the line texts when no line is long enough to be cut (so that every line
//   ends at its CR or LF): candidates are walked on the bytes, and only a walk
//   that matches (or that crosses into a line-number field) is settled on the
//   line texts;
// - otherwise, line by line over the texts, each block read once.
#include "document/search_scan.h"

#include <algorithm>
#include <cstring>

#include "document/file_buffer.h"
#include "document/formatting.h"
#include "document/line_split.h"
#include "platform/byte_vectors.h"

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
};

struct PlainDocument {
  std::vector<PlainBlock> blocks;
  Byte endOffset = 0;
  int charColumn = HEX_ROW_CHAR_COLUMN;  // of every dump row
  Rows lines = 0;
  std::size_t longestLine = 0;
};

PlainDocument Plain(const SearchDocument& doc) {
  PlainDocument plain;
  plain.blocks.reserve(doc.blocks.size());
  for (const SearchBlock& b : doc.blocks)
    plain.blocks.push_back({b.fileOffset.value(), b.byteCount, b.firstLine.value(), b.lineCount});
  plain.endOffset = doc.endOffset.value();
  plain.charColumn = HexCharColumn(doc.fileSize);
  plain.lines = doc.lines.value();
  plain.longestLine = doc.longestLine;
  return plain;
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
constexpr std::size_t NONE = static_cast<std::size_t>(-1);
constexpr std::size_t SCAN_CHUNK = 256 * 1024;  // read and scanned while it sits in the cache
constexpr std::size_t LOOKAHEAD = 256;  // read past a chunk, so that walks rarely leave it
constexpr std::size_t SLACK = 128;      // the vector loads read a window beyond the last byte
constexpr int PROGRESS_LINES = 4096;


inline char Fold(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

inline bool Blank(char c) {
  return c == ' ' || c == '\t';
}

int FieldLength(Row line) {
  char field[LINE_NUMBER_BUFFER_SIZE];
  return FormatLineNumber(line + 1, field);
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

// Which bytes may start a match: those of the pattern's first characters up to
// its first space (at most 3), each the byte after the one before unless a line
// ends between.
constexpr int FILTER_DEPTH = 3;
struct Filter {
  int depth;                      // characters checked, at least 1
  bool shows[FILTER_DEPTH][256];  // the bytes that show as each character
  BYTE bytes[FILTER_DEPTH][4];    // the same as lists, repeated up to width
  int width;                      // 1, 2 or 4; 0: the first has too many for a list
  bool lineEnds;                  // text lines: a line end may come between
  bool fields;                    // and the next line begins with its number field

  bool Pass(const BYTE* p) const {
    if (!shows[0][p[0]]) return false;
    if (depth < 2) return true;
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

class Engine {
 public:
  Engine(HFILE file, const PlainDocument& doc, const SearchQuery& query, SearchControl* control)
      : file(file),
        doc(doc),
        query(query),
        control(control),
        blocks(file, doc),
        bytes(file, doc.endOffset),
        fileEnd(doc.endOffset) {
    textMap = LineTextChars(query.sevenBit);
    rowMap = ::RowChars(query.sevenBit);
    BuildFilter();
  }

  Hit Run(const Span& range);
  bool Match(Row line, int column, Row* endLine, int* count);
  bool MatchIn(Row line, int column, const char* text, int length, int base, Row* endLine,
               int* count);

 private:
  static Byte RoundUp(Byte offset) { return (offset + 15) / 16 * 16; }

  bool Cancelled() const { return control && control->cancel.load(std::memory_order_relaxed); }
  void Progress(double done) {
    if (control) control->permille.store(static_cast<int>(std::clamp(done, 0.0, 1.0) * 1000));
  }

  // ---- Texts, as the view shows them ----
  // Lines are mostly asked for in order: the block of the last one first.
  std::size_t BlockOfLine(Row line) {
    if (lastBlock < doc.blocks.size()) {
      const PlainBlock& b = doc.blocks[lastBlock];
      if (line >= b.firstLine && line < b.firstLine + static_cast<Row>(b.lineCount)) return lastBlock;
    }
    auto it = std::upper_bound(doc.blocks.begin(), doc.blocks.end(), line,
                               [](Row n, const PlainBlock& b) { return n < b.firstLine; });
    return lastBlock = static_cast<std::size_t>(it - doc.blocks.begin()) - 1;
  }
  std::size_t BlockOfOffset(Byte offset) const {
    auto it = std::upper_bound(doc.blocks.begin(), doc.blocks.end(), offset,
                               [](Byte o, const PlainBlock& b) { return o < b.fileOffset; });
    return static_cast<std::size_t>(it - doc.blocks.begin()) - 1;
  }
  Byte LineStart(Row line);
  int LineText(Row line, char* text);
  int RowColumn(Row row, char* text, int* base);
  int Text(Row line, char* text, int* base) {
    *base = 0;
    return query.hex ? RowColumn(line, text, base) : LineText(line, text);
  }

  bool SearchLine(Row line, StartKind kind, int column, bool forward, Hit* found);
  bool SearchLines(Row from, Row to, bool forward, Hit* found);
  bool ScanBytes(Byte low, Byte high, bool forward, Hit* found);
  bool ReadChunk(Byte low, Byte high);
  bool Candidate(Byte offset, Hit* found);
  int WalkText(Byte offset);
  bool WalkRow(Byte offset, Hit* found);
  BYTE ByteAt(Byte offset) {
    Byte i = offset - chunk.base;
    return offset >= chunk.base && i < chunk.length ? chunk.buffer[i] : bytes.At(offset);
  }
  void BuildFilter();
  void ChooseDepth(std::size_t size);
  bool FastText() const;

  HFILE file;
  const PlainDocument& doc;
  const SearchQuery& query;
  SearchControl* control;
  BlockCache blocks;
  ByteReader bytes;
  Byte fileEnd;
  const char* textMap;
  const char* rowMap;
  Filter filter{};
  std::size_t lastBlock = NONE;
  Chunk chunk;
};

Byte Engine::LineStart(Row line) {
  if (line >= doc.lines) return doc.endOffset;
  std::size_t index = BlockOfLine(line);
  const PlainBlock& b = doc.blocks[index];
  const BlockCache::Loaded* loaded = blocks.Get(index);
  if (!loaded) return b.fileOffset;
  return b.fileOffset + loaded->starts[static_cast<std::size_t>(line - b.firstLine)];
}

int Engine::LineText(Row line, char* text) {
  text[0] = '\0';
  if (line < 0 || line >= doc.lines) return 0;
  std::size_t index = BlockOfLine(line);
  const PlainBlock& b = doc.blocks[index];
  const BlockCache::Loaded* loaded = blocks.Get(index);
  if (!loaded) return 0;
  auto k = static_cast<std::size_t>(line - b.firstLine);
  ULONG start = loaded->starts[k];
  ULONG end = k + 1 < b.lineCount ? loaded->starts[k + 1] : b.byteCount;
  return FormatLineText(loaded->bytes.data() + start, end - start,
                        query.lineNumbers ? line + 1 : 0, query.sevenBit, text);
}

// The character column of a row, which starts at *base in the row's text.
int Engine::RowColumn(Row row, char* text, int* base) {
  text[0] = '\0';
  if (row < 0) return 0;
  Byte offset = static_cast<Byte>(row) * 16;
  if (offset >= fileEnd) return 0;
  for (int i = 0; i < 16; ++i) text[i] = offset + i < fileEnd ? rowMap[bytes.At(offset + i)] : ' ';
  text[16] = '\0';
  *base = doc.charColumn;
  return 16;
}

// MatchAt: the pattern against the text from column on, running on into the
// following lines; a pattern space after the last character of a line is
// matched by the line end, and blanks after a matched space are skipped.
bool Engine::Match(Row line, int column, Row* endLine, int* count) {
  char text[LINE_TEXT_BUFFER_SIZE + 1];
  int base = 0;
  int length = Text(line, text, &base);
  return MatchIn(line, column, text, length, base, endLine, count);
}

// Match on the line's text already fetched (text, length, base as Text gives them).
bool Engine::MatchIn(Row line, int column, const char* lineText, int length, int base,
                     Row* endLine, int* count) {
  char next[LINE_TEXT_BUFFER_SIZE + 1];
  const char* text = lineText;
  int pos = column - base;
  if (pos < 0 || pos >= length) return false;
  int startPos = pos;
  Row current = line;
  bool afterSpace = false;
  for (int k = 0; k < query.length;) {
    if (pos >= length) {
      length = Text(++current, next, &base);
      if (length == 0) return false;  // no more lines, or an empty one: the match ends
      text = next;
      pos = 0;
      if (query.pattern[k] == ' ') {
        ++k;
        afterSpace = true;
      }
      continue;
    }
    char c = query.matchCase ? text[pos] : Fold(text[pos]);
    if (afterSpace && Blank(c)) {
      ++pos;
      continue;
    }
    if (c != query.pattern[k]) return false;
    afterSpace = query.pattern[k] == ' ';
    ++k;
    ++pos;
  }
  *endLine = current;
  *count = current == line ? pos - startPos : pos;
  return true;
}

// The candidates of one line (those the start rule allows) in the direction of
// the search; true on a hit.
bool Engine::SearchLine(Row line, StartKind kind, int column, bool forward, Hit* found) {
  char text[LINE_TEXT_BUFFER_SIZE + 1];
  int base = 0;
  int length = Text(line, text, &base);
  char first = query.pattern[0];
  // Most lines hold no first character at all.
  if (!std::memchr(text, first, static_cast<std::size_t>(length)) &&
      (query.matchCase || first < 'A' || first > 'Z' ||
       !std::memchr(text, first + 32, static_cast<std::size_t>(length))))
    return false;
  for (int i = 0; i < length; ++i) {
    int p = forward ? i : length - 1 - i;
    int at = p + base;
    if ((kind == StartKind::AFTER && at <= column) || (kind == StartKind::BEFORE && at >= column))
      continue;
    char c = query.matchCase ? text[p] : Fold(text[p]);
    if (c != first) continue;
    Row endLine;
    int count;
    if (MatchIn(line, at, text, length, base, &endLine, &count)) {
      *found = {true, line, endLine, at, count};
      return true;
    }
  }
  return false;
}

// Every line from `from` to `to` (both included) in the direction of the search.
bool Engine::SearchLines(Row from, Row to, bool forward, Hit* found) {
  Rows total = (forward ? to - from : from - to) + 1;
  Rows done = 0;
  for (Row line = from; forward ? line <= to : line >= to; line += forward ? 1 : -1) {
    if (SearchLine(line, StartKind::ALL, 0, forward, found)) return true;
    if (++done % PROGRESS_LINES == 0) {
      if (Cancelled()) return false;
      Progress(static_cast<double>(done) / static_cast<double>(total));
    }
  }
  return false;
}

bool Engine::FastText() const {
  char first = query.pattern[0];
  std::size_t field = query.lineNumbers ? static_cast<std::size_t>(FieldLength(doc.lines)) : 0;
  // A line of MAX_LINE_LENGTH bytes may have been cut there, and a field shortens
  // what is shown of a line: then a line text need not end at the line's CR or LF.
  if (doc.longestLine + field >= static_cast<std::size_t>(MAX_LINE_LENGTH)) return false;
  // The line-number field holds digits and spaces that no byte stands for.
  if (query.lineNumbers && (first == ' ' || (first >= '0' && first <= '9'))) return false;
  return true;
}

void Engine::BuildFilter() {
  auto shows = [&](int b, char want) {
    if (!query.hex && (b == LF || b == CR)) return false;  // they end lines, never show
    char c = query.hex ? rowMap[b] : textMap[b];
    return (query.matchCase ? c : Fold(c)) == want;
  };
  filter.lineEnds = !query.hex;
  filter.fields = query.lineNumbers;
  filter.depth = 0;
  filter.width = 0;
  int counts[FILTER_DEPTH] = {};
  for (int k = 0; k < FILTER_DEPTH && k < query.length; ++k) {
    // A line or row end may stand for a space, and after a space the next
    // character may stand beyond further blanks.
    if (k > 0 && (query.pattern[k] == ' ' || query.pattern[k - 1] == ' ')) break;
    for (int b = 0; b < 256; ++b) {
      filter.shows[k][b] = shows(b, query.pattern[k]);
      if (filter.shows[k][b] && counts[k]++ < 4) filter.bytes[k][counts[k] - 1] = static_cast<BYTE>(b);
    }
    ++filter.depth;
  }
  if (filter.depth == 0) {
    filter.depth = 1;
    std::fill(std::begin(filter.shows[0]), std::end(filter.shows[0]), false);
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

// Each further character in the filter costs the whole scan more work; it pays
// only where the shallower filter lets many places through. The first chunk
// tells: the least depth that lets through few of its bytes is kept.
void Engine::ChooseDepth(std::size_t size) {
  constexpr std::size_t SAMPLE = 64 * 1024;
  constexpr std::size_t FEW = SAMPLE / 2048;  // a walk at those costs less than the compares
  if (filter.width == 0) return;
  std::size_t n = std::min(size, SAMPLE);
  int deepest = filter.depth;
  for (int depth = 1; depth < deepest; ++depth) {
    filter.depth = depth;
    std::size_t passed = 0;
    for (std::size_t i = 0; i < n && passed <= FEW; ++i) passed += filter.Pass(chunk.buffer.data() + i);
    if (passed <= FEW) return;
  }
  filter.depth = deepest;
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

// The walk of MatchAt on the bytes of line texts, from the candidate at offset:
// 0 no match, 1 a match, 2 undecided (a line-number field lies in its way).
int Engine::WalkText(Byte offset) {
  const char* p = query.pattern;
  bool afterSpace = p[0] == ' ';
  Byte pos = offset + 1;
  for (int k = 1; k < query.length;) {
    if (pos >= fileEnd) return 0;
    BYTE b = ByteAt(pos);
    if (b == LF || b == CR) {
      if (query.lineNumbers) return 2;
      Byte next = pos + 1;
      if (b == CR && next < fileEnd && ByteAt(next) == LF) ++next;
      if (next >= fileEnd) return 0;
      BYTE nb = ByteAt(next);
      if (nb == LF || nb == CR) return 0;
      pos = next;
      if (p[k] == ' ') {
        ++k;
        afterSpace = true;
      }
      continue;
    }
    char c = query.matchCase ? textMap[b] : Fold(textMap[b]);
    if (afterSpace && Blank(c)) {
      ++pos;
      continue;
    }
    if (c != p[k]) return 0;
    afterSpace = p[k] == ' ';
    ++k;
    ++pos;
  }
  return 1;
}

// The walk of MatchAt on the bytes of the dump rows, which need no line texts.
bool Engine::WalkRow(Byte offset, Hit* found) {
  const char* p = query.pattern;
  bool afterSpace = p[0] == ' ';
  Byte rowStart = offset & ~Byte{15};
  Byte rowEnd = rowStart + 16;
  Byte pos = offset + 1;
  for (int k = 1; k < query.length;) {
    if (pos >= rowEnd) {
      rowStart = rowEnd;
      if (rowStart >= fileEnd) return false;
      rowEnd += 16;
      if (p[k] == ' ') {
        ++k;
        afterSpace = true;
      }
      continue;
    }
    char c = pos < fileEnd ? rowMap[ByteAt(pos)] : ' ';  // the last row's blanks
    if (!query.matchCase) c = Fold(c);
    if (afterSpace && Blank(c)) {
      ++pos;
      continue;
    }
    if (c != p[k]) return false;
    afterSpace = p[k] == ' ';
    ++k;
    ++pos;
  }
  auto row = static_cast<Row>(offset / 16);
  auto endRow = static_cast<Row>(rowStart / 16);
  int column = doc.charColumn + static_cast<int>(offset % 16);
  int count = endRow == row ? static_cast<int>(pos - offset) : static_cast<int>(pos - rowStart);
  *found = {true, row, endRow, column, count};
  return true;
}

// A place where the filter let the first characters through.
bool Engine::Candidate(Byte offset, Hit* found) {
  if (query.hex) return WalkRow(offset, found);
  if (WalkText(offset) == 0) return false;
  std::size_t index = BlockOfOffset(offset);
  const PlainBlock& b = doc.blocks[index];
  const BlockCache::Loaded* loaded = blocks.Get(index);
  if (!loaded) return false;
  auto relative = static_cast<USHORT>(offset - b.fileOffset);
  auto after = std::upper_bound(loaded->starts.begin(), loaded->starts.begin() + b.lineCount, relative);
  auto k = static_cast<std::size_t>(after - loaded->starts.begin()) - 1;
  Row line = b.firstLine + static_cast<Row>(k);
  int column = static_cast<int>(relative - loaded->starts[k]) + (query.lineNumbers ? FieldLength(line) : 0);
  Row endLine;
  int count;
  if (!Match(line, column, &endLine, &count)) return false;
  *found = {true, line, endLine, column, count};
  return true;
}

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
// with number fields.
inline constexpr int ENDS_NONE = 0;
inline constexpr int ENDS_TEXT = 1;
inline constexpr int ENDS_FIELDS = 2;

// The candidate marks of 32 bytes from p: bit i when Filter::Pass(p + i).
template <int WIDTH, int DEPTH, int ENDS>
BYTES32_OP std::uint32_t Marks(const BYTE* p, const WideChar* c, Bytes32 lf, Bytes32 cr) {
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
// bytes beyond end.
template <int WIDTH, int DEPTH, int ENDS, typename Visit>
WIDE_VECTOR_CODE bool ScanWide(const BYTE* data, std::size_t begin, std::size_t end,
                               const Filter& filter, bool forward, Visit&& visit) {
  WideChar c[FILTER_DEPTH];
  for (int k = 0; k < DEPTH; ++k) {
    const BYTE* b = filter.bytes[k];
    c[k] = {Splat32(b[0]), Splat32(b[1]), Splat32(b[2]), Splat32(b[3])};
  }
  Bytes32 lf = Splat32(LF);
  Bytes32 cr = Splat32(CR);
  std::size_t steps = (end - begin + 63) / 64;
  for (std::size_t n = 0; n < steps; ++n) {
    std::size_t w = begin + 64 * (forward ? n : steps - 1 - n);
    std::uint64_t marks = Marks<WIDTH, DEPTH, ENDS>(data + w, c, lf, cr) |
                          std::uint64_t{Marks<WIDTH, DEPTH, ENDS>(data + w + 32, c, lf, cr)} << 32;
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
bool ScanTable(const BYTE* data, std::size_t begin, std::size_t end, const Filter& f, bool forward,
               Visit&& visit) {
  for (std::size_t n = 0; n < end - begin; ++n) {
    std::size_t i = forward ? begin + n : end - 1 - n;
    if (f.Pass(data + i) && visit(i)) return true;
  }
  return false;
}

template <int WIDTH, int DEPTH, typename Visit>
bool ScanDepth(const BYTE* data, std::size_t begin, std::size_t end, const Filter& f, bool forward,
               Visit&& visit) {
  if (!f.lineEnds) return ScanWide<WIDTH, DEPTH, ENDS_NONE>(data, begin, end, f, forward, visit);
  if (!f.fields) return ScanWide<WIDTH, DEPTH, ENDS_TEXT>(data, begin, end, f, forward, visit);
  return ScanWide<WIDTH, DEPTH, ENDS_FIELDS>(data, begin, end, f, forward, visit);
}

template <int WIDTH, typename Visit>
bool ScanWidth(const BYTE* data, std::size_t begin, std::size_t end, const Filter& f, bool forward,
               Visit&& visit) {
  switch (f.depth) {
    case 1:
      return ScanWide<WIDTH, 1, ENDS_NONE>(data, begin, end, f, forward, visit);
    case 2:
      return ScanDepth<WIDTH, 2>(data, begin, end, f, forward, visit);
    default:
      return ScanDepth<WIDTH, 3>(data, begin, end, f, forward, visit);
  }
}

template <typename Visit>
bool Scan(const BYTE* data, std::size_t begin, std::size_t end, const Filter& f, bool forward,
          Visit&& visit) {
  if (begin >= end) return false;
  if (!WideVectors() || f.width == 0) return ScanTable(data, begin, end, f, forward, visit);
  switch (f.width) {
    case 1:
      return ScanWidth<1>(data, begin, end, f, forward, visit);
    case 2:
      return ScanWidth<2>(data, begin, end, f, forward, visit);
    default:
      return ScanWidth<4>(data, begin, end, f, forward, visit);
  }
}

// The candidates in the bytes [low, high) in the direction of the search.
bool Engine::ScanBytes(Byte low, Byte high, bool forward, Hit* found) {
  if (low >= high) return false;
  Byte total = high - low;
  for (Byte done = 0; done < total;) {
    if (Cancelled()) return false;
    Byte size = std::min<Byte>(SCAN_CHUNK, total - done);
    Byte from = forward ? low + done : high - done - size;
    if (!ReadChunk(from, from + size)) return false;
    if (done == 0) ChooseDepth(static_cast<std::size_t>(size));
    bool hit = Scan(chunk.buffer.data(), 0, static_cast<std::size_t>(size), filter, forward,
                    [&](std::size_t i) { return Candidate(from + i, found); });
    if (hit) return true;
    done += size;
    Progress(static_cast<double>(done) / static_cast<double>(total));
  }
  return false;
}

Hit Engine::Run(const Span& range) {
  Hit found{};
  if (query.length <= 0 || range.line < 0 || range.line >= range.lineLimit) return found;
  // Lines at or beyond `top` have no text, or are not visited.
  Rows have = query.hex ? static_cast<Rows>(RoundUp(fileEnd) / 16) : doc.lines;
  Row top = std::min<Rows>(range.lineLimit, have);
  Row line = range.line;
  bool fast = query.hex || FastText();
  auto startOf = [&](Row n) {
    return query.hex ? std::min<Byte>(static_cast<Byte>(n) * 16, RoundUp(fileEnd))
                     : LineStart(n);
  };
  if (range.forward) {
    if (line < top && SearchLine(line, range.startKind, range.column, true, &found)) return found;
    if (line + 1 >= top) return found;
    if (fast)
      ScanBytes(startOf(line + 1), startOf(top), true, &found);
    else
      SearchLines(line + 1, top - 1, true, &found);
  } else {
    if (line >= top) {
      line = top;  // the lines between hold no text
    } else if (SearchLine(line, range.startKind, range.column, false, &found)) {
      return found;
    }
    if (line - 1 < 0) return found;
    if (fast)
      ScanBytes(0, startOf(line), false, &found);
    else
      SearchLines(line - 1, 0, false, &found);
  }
  if (Cancelled()) found = {};
  return found;
}

}  // namespace

SearchDocument SnapshotDocument(const FileBuffer& fb) {
  SearchDocument doc;
  std::size_t available = fb.availableBlocks.load(std::memory_order_acquire);
  if (!fb.blockTable) return doc;
  doc.blocks.reserve(available);
  for (std::size_t i = 0; i < available; ++i) {
    const BlockDescriptor* b = BlockEntry(fb, i);
    doc.blocks.push_back({b->fileOffset, b->byteCount, b->firstLine, b->lineCount});
  }
  if (available) {
    const SearchBlock& last = doc.blocks.back();
    doc.lines = (last.firstLine + LineCount(last.lineCount)) - Line{0};
    doc.endOffset = std::min(fb.fileSize.load(), last.fileOffset + last.byteCount);
    doc.fileSize = fb.fileSize.load();
  }
  char longest[LINE_TEXT_BUFFER_SIZE];
  doc.longestLine = static_cast<std::size_t>(QueryLongestLine(fb, longest));
  return doc;
}

SearchFound RunSearch(HFILE file, const SearchDocument& doc, const SearchQuery& query,
                      const SearchRange& range, SearchControl* control) {
  PlainDocument plain = Plain(doc);
  Engine engine(file, plain, query, control);
  Hit hit = engine.Run({range.line.value(), range.startKind, range.column, range.forward,
                        range.lineLimit.value()});
  return {hit.found, ViewRow{hit.startLine}, ViewRow{hit.endLine}, hit.startColumn,
          hit.lastLineCount};
}

bool MatchTextAt(HFILE file, const SearchDocument& doc, const SearchQuery& query, ViewRow line,
                 int column, ViewRow* endLine, int* lastLineCount) {
  PlainDocument plain = Plain(doc);
  Engine engine(file, plain, query, nullptr);
  Row end = 0;
  bool match = engine.Match(line.value(), column, &end, lastLineCount);
  *endLine = ViewRow{end};
  return match;
}

// Regular expressions and hex bytes against plain statements of what they find:
// every file line matched by PCRE2 alone, every place the bytes occur, mapped to
// the view's rows through the file buffer's own line table. A table of cases,
// then random files and patterns followed from hit to hit both ways, then the
// shapes that stress the stretch reading and the pathological patterns.
#include <gtest/gtest.h>

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <atomic>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "document/formatting.h"
#include "document/hex_pattern.h"
#include "document/pattern_search.h"
#include "platform/utf8.h"
#include "resources/ids.h"
#include "tests/document/search_fixture.h"

namespace {

struct Span {
  std::uint64_t start, stop;
};

// Where the next match may start in line[0, length) after one at at: the next
// byte, or in UTF-8 the next place that is no byte inside a character.
std::size_t NextStart(const std::string& line, std::size_t at, bool utf8) {
  for (std::size_t next = at + 1;; ++next) {
    bool inside = false;
    for (std::size_t lead = next >= 3 ? next - 3 : 0; utf8 && lead < next && next < line.size();
         ++lead) {
      int length = Utf8SequenceLength(reinterpret_cast<const BYTE*>(line.data()) + lead,
                                      static_cast<ULONG>(line.size() - lead));
      inside = inside || (length > 0 && lead + static_cast<std::size_t>(length) > next);
    }
    if (!inside) return next;
  }
}

// Every place where a match starts, line by line (the bytes between LFs); in
// UTF-8, as characters.
std::vector<Span> ReferenceRegex(const std::string& bytes, const std::string& pattern,
                                 bool matchCase, bool utf8 = false) {
  int error = 0;
  PCRE2_SIZE offset = 0;
  std::uint32_t options = (matchCase ? 0 : PCRE2_CASELESS) |
                          (utf8 ? PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | PCRE2_UCP : 0);
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                   options, &error, &offset, nullptr);
  EXPECT_TRUE(code) << pattern;
  // Compiled as the search compiles it: the library's interpreter and its JIT
  // differ next to bytes that begin no character (the interpreter finds no `$`
  // after a line's last invalid byte), and the search runs the JIT.
  if (code) pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
  std::vector<Span> spans;
  if (!code) return spans;
  pcre2_match_data* data = pcre2_match_data_create_from_pattern(code, nullptr);
  for (std::size_t lineStart = 0; lineStart <= bytes.size();) {
    std::size_t lf = bytes.find('\n', lineStart);
    std::size_t lineEnd = lf == std::string::npos ? bytes.size() : lf;
    if (lineStart == bytes.size() && lf == std::string::npos) break;  // no line after the last LF
    auto line = reinterpret_cast<PCRE2_SPTR>(bytes.data() + lineStart);
    std::size_t length = lineEnd - lineStart;
    const std::string text = bytes.substr(lineStart, length);
    for (std::size_t from = 0; from <= length;) {
      if (pcre2_match(code, line, length, from, 0, data, nullptr) < 0) break;
      PCRE2_SIZE* v = pcre2_get_ovector_pointer(data);
      spans.push_back({lineStart + v[0], lineStart + v[1]});
      from = NextStart(text, v[0], utf8);
    }
    if (lf == std::string::npos) break;
    lineStart = lf + 1;
  }
  pcre2_match_data_free(data);
  pcre2_code_free(code);
  return spans;
}

std::vector<Span> ReferenceBytes(const std::string& bytes, const std::string& want) {
  std::vector<Span> spans;
  for (std::size_t at = bytes.find(want); at != std::string::npos; at = bytes.find(want, at + 1))
    spans.push_back({at, at + want.size()});
  return spans;
}

SearchQuery ViewQuery(bool hex, bool lineNumbers = false) {
  SearchQuery q{};
  q.hex = hex;
  q.lineNumbers = lineNumbers;
  q.matchCase = true;
  return q;
}

class PatternSearchTest : public SearchFixture {
 protected:
  SearchFound Run(const Pattern& pattern, const SearchQuery& q, SearchRange range,
                  SearchControl* control = nullptr, PatternSearchStats* stats = nullptr) {
    if (range.lineLimit == ViewRowCount{0}) range.lineLimit = Limit(q);
    HFILE file = OpenForSearch(fileBuffer);
    SearchFound found =
        RunPatternSearch(file, SnapshotDocument(fileBuffer), pattern, q, range, control, stats);
    DosClose(file);
    return found;
  }

  // A span of the file as the hit record shows it, through the buffer's lines.
  std::string Expected(const Span& span, const SearchQuery& q) {
    auto place = [&](std::uint64_t offset, std::int64_t* row, std::uint64_t* rowStart) {
      if (q.hex) {
        *row = static_cast<std::int64_t>(offset / 16);
        *rowStart = offset / 16 * 16;
      } else {
        Line line = LineAtOffset(fileBuffer, FileOffset{offset});
        *row = line.value();
        *rowStart = LineOffset(fileBuffer, line).value();
      }
    };
    auto base = [&](std::int64_t row) {
      if (q.hex) return HEX_ROW_CHAR_COLUMN;
      char field[LINE_NUMBER_BUFFER_SIZE];
      return q.lineNumbers ? FormatLineNumber(row + 1, field) : 0;
    };
    std::int64_t row = 0, endRow = 0;
    std::uint64_t rowStart = 0, endStart = 0;
    place(span.start, &row, &rowStart);
    if (span.stop > span.start)
      place(span.stop - 1, &endRow, &endStart);
    else
      endRow = row, endStart = rowStart;
    SearchFound f{
        true, ViewRow{row}, ViewRow{endRow}, base(row) + static_cast<int>(span.start - rowStart),
        endRow == row ? static_cast<int>(span.stop - span.start)
                      : (q.hex ? 0 : base(endRow)) + static_cast<int>(span.stop - endStart)};
    return Describe(f);
  }

  // Find from the top, then Next to the end; and from the bottom backward, then
  // Next backward to the top, as the search driver starts them: every match of
  // the plain statement, in order, and nothing else.
  void FollowBothWays(const Pattern& pattern, const SearchQuery& q, const std::vector<Span>& spans,
                      const std::string& what) {
    std::vector<std::string> expected;
    for (const Span& s : spans) expected.push_back(Expected(s, q));
    std::int64_t rows = Limit(q).value();
    std::vector<std::string> forward;
    SearchRange range{ViewRow{0}, StartKind::ALL, 0, true, ViewRowCount{0}};
    for (SearchFound f = Run(pattern, q, range); f.found && forward.size() <= expected.size();
         f = Run(pattern, q, range)) {
      forward.push_back(Describe(f));
      range = {f.startLine, StartKind::AFTER, f.startColumn, true, ViewRowCount{0}};
    }
    EXPECT_EQ(forward, expected) << what << " forward";

    std::vector<std::string> backward;
    range = {ViewRow{rows - 1}, StartKind::ALL, 0, false, ViewRowCount{0}};
    for (SearchFound f = Run(pattern, q, range); f.found && backward.size() <= expected.size();
         f = Run(pattern, q, range)) {
      backward.push_back(Describe(f));
      int base = q.hex ? HEX_ROW_CHAR_COLUMN : 0;
      if (f.startColumn > base)
        range = {f.startLine, StartKind::BEFORE, f.startColumn, false, ViewRowCount{0}};
      else
        range = {f.startLine - ViewRowCount{1}, StartKind::ALL, 0, false, ViewRowCount{0}};
      if (range.line < ViewRow{0}) break;
    }
    std::reverse(backward.begin(), backward.end());
    EXPECT_EQ(backward, expected) << what << " backward";
  }

  Pattern Regex(const std::string& text, bool matchCase = true, bool utf8 = false) {
    Pattern pattern;
    PatternError error;
    EXPECT_TRUE(MakePattern(PatternKind::REGEX, text.c_str(), matchCase, utf8, &pattern, &error))
        << text << ": " << error.argument;
    return pattern;
  }
};

struct RegexCase {
  const char* name;
  std::string bytes;
  std::string pattern;
  bool matchCase;
  std::string firstHit;  // from the top, in the text view
  bool utf8 = false;     // as the UTF-8 display searches: characters, not bytes
};

TEST_F(PatternSearchTest, RegexCasesAgreeWithPerLineMatching) {
  const std::string longLine = std::string(300, 'x') + "needle\n";
  const RegexCase cases[] = {
      {"caret anchors each line", "xab\nab\n", "^ab", true, "line 1 column 0 to line 1 count 2"},
      {"dollar anchors each line", "abx\nab\n", "ab$", true, "line 1 column 0 to line 1 count 2"},
      {"a CR stays in the line, as grep has it", "ab\r\nab\n", "ab$", true,
       "line 1 column 0 to line 1 count 2"},
      {"classes", "a1\nb22\n", "[a-z]\\d{2}", true, "line 1 column 0 to line 1 count 3"},
      {"alternation", "none\nthe cat\n", "dog|cat", true, "line 1 column 4 to line 1 count 3"},
      {"back-reference", "ab ab\nab abab\n", "(ab)\\1", true, "line 1 column 3 to line 1 count 4"},
      {"back-reference of words", "one two\nsay say\n", "\\b(\\w+) \\1\\b", true,
       "line 1 column 0 to line 1 count 7"},
      {"look-ahead", "foobaz\nfoobar\n", "foo(?=bar)", true, "line 1 column 0 to line 1 count 3"},
      {"look-behind", "xy\nzy\n", "(?<=z)y", true, "line 1 column 1 to line 1 count 1"},
      {"negative look-behind", "xy\nzy\n", "(?<!x)y", true, "line 1 column 1 to line 1 count 1"},
      {"ignore case", "nothing\nERROR here\n", "error", false, "line 1 column 0 to line 1 count 5"},
      {"match case", "ERROR\nerror\n", "error", true, "line 1 column 0 to line 1 count 5"},
      {"inline case option", "ERROR\n", "(?i)error", true, "line 0 column 0 to line 0 count 5"},
      {"never across a line end", "a\nb\na b\n", "a\\s+b", true,
       "line 2 column 0 to line 2 count 3"},
      {"a class never takes the LF", "a\nb\naxb\n", "a[^y]b", true,
       "line 2 column 0 to line 2 count 3"},
      {"subject start is the line's", "xfoo\nfoo\n", "\\Afoo", true,
       "line 1 column 0 to line 1 count 3"},
      {"subject end is the line's", "foox\nfoo\n", "foo\\z", true,
       "line 1 column 0 to line 1 count 3"},
      {"a lone CR shows as a line end", "ab\rcd\n", "b\\rc", true,
       "line 0 column 1 to line 1 count 1"},
      {"the hit on a continuation piece", longLine, "needle", true,
       "line 1 column 45 to line 1 count 6"},
      {"a hit over the cut", std::string(250, 'x') + "abcdefghij\n", "abcdefghij", true,
       "line 0 column 250 to line 1 count 5"},
      {"an empty match", "xyz\n", "q*", true, "line 0 column 0 to line 0 count 0"},
      {"no match", "abc\n", "abd", true, "none"},
      {"the end of a last line without LF", "ab\ncd", "d$|(?<=d)$", true,
       "line 1 column 1 to line 1 count 1"},
      {"an empty match there", "ab\ncd", "(?<=d)$", true, "line 1 column 2 to line 1 count 0"},
      // In UTF-8 a character is matched whole, case and classes know its
      // script, and a byte that begins no character matches nothing.
      {"a dot takes a Cyrillic letter", "x\n\xD0\xB6!\n", "^.!$", true,
       "line 1 column 0 to line 1 count 3", true},
      {"without UTF-8 a dot takes a byte", "x\n\xD0\xB6!\n", "^.!$", true, "none"},
      {"ignore case across scripts", "x \xC3\xA9t\xC3\xA9\n", "(?i)\xC3\x89T\xC3\x89", true,
       "line 0 column 2 to line 0 count 5", true},
      {"the dialog's ignore case", "\xD0\x9C\xD0\x98\xD0\xA0\n", "\xD0\xBC\xD0\xB8\xD1\x80", false,
       "line 0 column 0 to line 0 count 6", true},
      {"words of any script", "--\xD0\xB6\xD0\xB8\xD0\xB7\xD0\xBD\xD1\x8C--\n", "\\w+", true,
       "line 0 column 2 to line 0 count 10", true},
      {"digits of any script", "x\xD9\xA3\n", "\\d", true, "line 0 column 1 to line 0 count 2",
       true},
      {"an invalid byte is no character",
       "a\xFF"
       "b a\xC3"
       "b a\xC3\xA9"
       "b\n",
       "a.b", true, "line 0 column 8 to line 0 count 4", true},
      {"empty matches between characters only", "\xFF\xC3\xA9\xFF\n", "x*", true,
       "line 0 column 0 to line 0 count 0", true},
      {"a line's end after a byte that begins no character", "\xE2\xE2\n", "$", true,
       "line 0 column 2 to line 0 count 0", true},
  };
  for (const RegexCase& c : cases) {
    SCOPED_TRACE(c.name);
    LoadBytes(c.bytes);
    Pattern pattern = Regex(c.pattern, c.matchCase, c.utf8);
    SearchQuery q = ViewQuery(false);
    EXPECT_EQ(Describe(Run(pattern, q, {ViewRow{0}, StartKind::ALL, 0, true, ViewRowCount{0}})),
              c.firstHit);
    FollowBothWays(pattern, q, ReferenceRegex(c.bytes, c.pattern, c.matchCase, c.utf8), c.name);
  }
}

TEST_F(PatternSearchTest, RegexHitsInLineNumbersAndTheHexDump) {
  const std::string bytes = "first line\nsecond needle line\n";
  LoadBytes(bytes);
  Pattern pattern = Regex("ne+dle");
  EXPECT_EQ(Describe(Run(pattern, ViewQuery(false, true),
                         {ViewRow{0}, StartKind::ALL, 0, true, ViewRowCount{0}})),
            "line 1 column 17 to line 1 count 6");
  // Offset 18 is row 1's third byte.
  EXPECT_EQ(Describe(Run(pattern, ViewQuery(true),
                         {ViewRow{0}, StartKind::ALL, 0, true, ViewRowCount{0}})),
            "line 1 column 46 to line 1 count 6");
  FollowBothWays(pattern, ViewQuery(true), ReferenceRegex(bytes, "ne+dle", true), "hex");
  FollowBothWays(pattern, ViewQuery(false, true), ReferenceRegex(bytes, "ne+dle", true), "numbers");
}

TEST_F(PatternSearchTest, RandomFilesAgreeWithPerLineMatching) {
  const char* patterns[] = {"a",      "ab",        "a b",     "^a",       "b$",
                            "a+b",    "(a|b)a",    "[ab]{3}", "\\bab\\b", "(a)\\1",
                            "a(?=b)", "(?<=b)a",   "^$",      "a\\s+b",   "[^a]b",
                            "\\Ab",   "b\\z",      ".b.",     "a.*b",     "(?<!a)b\\b",
                            "ba?B",   "(ab|ba)+$", "\\t",     "a{2,}",    "[[:upper:]]b"};
  std::mt19937 random(29);
  for (int round = 0; round < 16; ++round) {
    std::string bytes;
    int lines = 1 + static_cast<int>(random() % 30);
    for (int n = 0; n < lines; ++n) {
      int length = random() % 8 == 0 ? 200 + static_cast<int>(random() % 400)
                                     : static_cast<int>(random() % 12);
      for (int i = 0; i < length; ++i) bytes += random() % 50 == 0 ? '\r' : "ab \tAB"[random() % 6];
      bytes += random() % 10 == 0 ? "\r\n" : "\n";
    }
    if (random() % 3 == 0) bytes.pop_back();  // no LF after the last line
    LoadBytes(bytes);
    for (const char* text : patterns) {
      bool matchCase = random() % 2 == 0;
      Pattern pattern = Regex(text, matchCase);
      FollowBothWays(pattern, ViewQuery(false), ReferenceRegex(bytes, text, matchCase),
                     "round " + std::to_string(round) + " pattern " + text +
                         (matchCase ? " match" : " ignore"));
    }
  }
}

// UTF-8 text of several scripts with case pairs, the two small sigmas, a wide
// character, bytes that begin no character and a lead cut short, followed from
// hit to hit both ways; a hit never starts inside a character.
TEST_F(PatternSearchTest, RandomUtf8FilesAgreeWithPerLineMatching) {
  const char* pieces[] = {
      "a",        "A",        " ",        "\t",       "\r",       "\xC3\xA9",     "\xC3\x89",
      "\xD0\xB6", "\xD0\x96", "\xCF\x83", "\xCF\x82", "\xCE\xA3", "\xE4\xB8\xAD", "\xFF",
      "\xC3"};
  const char* patterns[] = {".",
                            "^.$",
                            "\\w+",
                            "\\W",
                            "(?i)\xC3\xA9",
                            "\xD0\xB6|a",
                            ".\xD0\xB6",
                            "\\b\xD0\x96",
                            "a.a",
                            "x*",
                            "[^a]",
                            "\xCF\x83+",
                            "(?i)\xCE\xA3",
                            "(.)\\1",
                            "\\p{Greek}+",
                            "[\xC3\xA9\xD0\xB6]{2}"};
  std::mt19937 random(31);
  for (int round = 0; round < 12; ++round) {
    std::string bytes;
    int lines = 1 + static_cast<int>(random() % 20);
    for (int n = 0; n < lines; ++n) {
      int length = random() % 8 == 0 ? 100 + static_cast<int>(random() % 200)
                                     : static_cast<int>(random() % 10);
      for (int i = 0; i < length; ++i) bytes += pieces[random() % std::size(pieces)];
      bytes += "\n";
    }
    LoadBytes(bytes);
    for (const char* text : patterns) {
      bool matchCase = random() % 2 == 0;
      FollowBothWays(Regex(text, matchCase, true), ViewQuery(false),
                     ReferenceRegex(bytes, text, matchCase, true),
                     "round " + std::to_string(round) + " pattern " + text +
                         (matchCase ? " match" : " ignore"));
    }
  }
}

TEST_F(PatternSearchTest, StretchesOfManyLinesAndLinesLongerThanAStretch) {
  // Lines across the edges of the stretches read at once, and one line longer
  // than a stretch whose match lies at its end.
  std::string bytes;
  std::mt19937 random(7);
  while (bytes.size() < 3 * 1024 * 1024) {
    bytes += std::string(random() % 90, 'w');
    bytes += random() % 2000 == 0 ? " key=17 " : " ";
    bytes += "\n";
  }
  bytes += std::string(2 * 1024 * 1024 + 5, 'z') + "key=42\nkey=9 tail";
  LoadBytes(bytes);
  const std::vector<Span> spans = ReferenceRegex(bytes, "key=\\d+", true);
  ASSERT_GT(spans.size(), 3u);
  FollowBothWays(Regex("key=\\d+"), ViewQuery(false), spans, "stretches");
  FollowBothWays(Regex("(?<=z)key=\\d+"), ViewQuery(false),
                 ReferenceRegex(bytes, "(?<=z)key=\\d+", true), "long line");
}

// A large file is shared out among threads in segments of whole lines: hits
// just before and after the segments' edges, in lines that cross them, and
// several in one segment, found in order both ways.
TEST_F(PatternSearchTest, ALargeFileSearchedOnSeveralThreadsFindsTheSameHits) {
  constexpr std::size_t MiB = 1024 * 1024;
  std::string bytes;
  bytes.reserve(50 * MiB);
  std::mt19937 random(16);
  const std::size_t places[] = {3 * MiB,      16 * MiB - 40, 16 * MiB - 3, 16 * MiB + 2,
                                32 * MiB - 1, 32 * MiB + 70, 47 * MiB};
  std::size_t next = 0;
  while (bytes.size() < 48 * MiB) {
    if (next < std::size(places) && bytes.size() + 120 >= places[next]) {
      bytes += std::string(places[next] - std::min(places[next], bytes.size()), 'v');
      bytes += "id=" + std::to_string(next) + " ";
      ++next;
    }
    bytes += std::string(random() % 100, 'w') + "\n";
  }
  LoadBytes(bytes);
  const std::vector<Span> spans = ReferenceRegex(bytes, "id=\\d+", true);
  ASSERT_EQ(spans.size(), std::size(places));
  FollowBothWays(Regex("id=\\d+"), ViewQuery(false), spans, "segments");
  FollowBothWays(Regex("(?<=v)id=\\d"), ViewQuery(true),
                 ReferenceRegex(bytes, "(?<=v)id=\\d", true), "segments in the dump");
}

// A search started while the file is read goes on with each block the reader
// publishes: the same hit as over the whole file, also for bytes that run over
// the end of a block.
TEST_F(PatternSearchTest, WithAFeedASearchGoesOnAsTheReaderReads) {
  std::string bytes = std::string(60000, 'x') + "\nearly 1\n" + std::string(65000, 'y') +
                      "\nlate 22\n" + std::string(70000, 'z') + "\nlast 333\n";
  std::string path = WriteFile(bytes);
  // The first block ends inside the long run of y (cut at a piece of a line):
  // its last byte and the second block's first.
  Load(path);
  std::size_t firstEnd = fileBuffer.blockTable ? BlockEntry(fileBuffer, 0)->byteCount : 0;
  ASSERT_GT(firstEnd, bytes.find("early"));
  std::string across;
  for (std::size_t at : {firstEnd - 2, firstEnd - 1, firstEnd})
    across += std::string(1, HexDigit(static_cast<BYTE>(bytes[at]) >> 4)) +
              HexDigit(static_cast<BYTE>(bytes[at]) & 15);
  // As many y as the first block holds: no line until the run of y ends.
  const std::string cut = "^y{" + std::to_string(firstEnd - bytes.find("yy")) + "}$";
  struct {
    PatternKind kind;
    const char* text;
  } patterns[] = {{PatternKind::REGEX, "[a-z]+ \\d{2,}"},
                  {PatternKind::REGEX, "absent"},
                  {PatternKind::REGEX, "early"},
                  {PatternKind::REGEX, cut.c_str()},
                  {PatternKind::HEX_BYTES, across.c_str()},
                  {PatternKind::HEX_BYTES, "7a0a6c61"}};
  for (bool hex : {false, true}) {
    for (const auto& p : patterns) {
      SCOPED_TRACE(p.text);
      Pattern pattern;
      PatternError error;
      ASSERT_TRUE(MakePattern(p.kind, p.text, true, false, &pattern, &error));
      BlockByBlock reading(fileBuffer, path, bytes.size());
      ASSERT_TRUE(reading.ReadBlock());
      ASSERT_EQ(SnapshotDocument(fileBuffer).endOffset, FileOffset{firstEnd});
      ASSERT_EQ(SnapshotDocument(fileBuffer).expectedEnd, FileOffset{bytes.size()});
      int asked = 0;
      SearchFeed feed = reading.Feed(&asked);
      HFILE file = OpenForSearch(fileBuffer);
      SearchFound fed = RunPatternSearch(
          file, SnapshotDocument(fileBuffer), pattern, ViewQuery(hex),
          {ViewRow{0}, StartKind::ALL, 0, true, ViewRowCount{INT64_MAX}}, nullptr, nullptr, &feed);
      DosClose(file);
      reading.ReadRest();
      SearchFound whole =
          Run(pattern, ViewQuery(hex), {ViewRow{0}, StartKind::ALL, 0, true, ViewRowCount{0}});
      EXPECT_EQ(Describe(fed), Describe(whole));
      EXPECT_EQ(whole.found, std::string(p.text) != "absent" && p.text != cut);
      if (std::string(p.text) == "early") {
        EXPECT_EQ(asked, 0);  // what is read holds it
      }
      if (std::string(p.text) == "absent") {
        EXPECT_GE(asked, 3);
      }
    }
  }
}

TEST_F(PatternSearchTest, APathologicalPatternEndsAndCanBeCancelled) {
  std::string bytes;
  for (int n = 0; n < 40; ++n) bytes += std::string(5000, 'a') + "!\n";
  bytes += std::string(5000, 'a') + "\n";
  LoadBytes(bytes);
  // Over the stretch and on each line the work is bounded; the one line that
  // matches is found.
  EXPECT_EQ(Describe(Run(Regex("(a+)+$"), ViewQuery(false),
                         {ViewRow{0}, StartKind::ALL, 0, true, ViewRowCount{0}})),
            Expected({40 * 5002, 40 * 5002 + 5000}, ViewQuery(false)));

  // Left to the matcher alone (\A keeps the scanner out), every line but the
  // last runs into the work limit: passed over, counted, and the search goes on.
  PatternSearchStats stats;
  SearchFound found = Run(Regex("\\A(a+)+$"), ViewQuery(false),
                          {ViewRow{0}, StartKind::ALL, 0, true, ViewRowCount{0}}, nullptr, &stats);
  EXPECT_EQ(Describe(found), Expected({40 * 5002, 40 * 5002 + 5000}, ViewQuery(false)));
  EXPECT_EQ(stats.tooComplexLines, 40);

  // A cancel request ends it however long each line takes: the search is
  // stopped once it has shown progress, well before the lines are done.
  std::string many;
  for (int n = 0; n < 4000; ++n) many += std::string(5000, 'a') + "!\n";
  LoadBytes(many);
  SearchControl control;
  SearchFound cancelled{true, ViewRow{0}, ViewRow{0}, 0, 0};
  std::atomic<bool> ended{false};
  std::thread search([&] {
    cancelled = Run(Regex("\\A(a+)+$"), ViewQuery(false),
                    {ViewRow{0}, StartKind::ALL, 0, true, ViewRowCount{0}}, &control);
    ended = true;
  });
  while (control.permille.load() == 0 && !ended.load()) std::this_thread::yield();
  control.cancel = true;
  search.join();
  EXPECT_FALSE(cancelled.found);
  EXPECT_LT(control.permille.load(), 1000);
}

TEST_F(PatternSearchTest, HexBytesAcrossRowsAndLineEnds) {
  std::string bytes(64, '.');
  bytes[14] = '\xDE', bytes[15] = '\xAD', bytes[16] = '\xBE', bytes[17] = '\xEF';
  bytes[40] = '\xDE', bytes[41] = '\xAD', bytes[42] = '\xBE', bytes[43] = '\xEF';
  bytes[20] = '\n';
  LoadBytes(bytes);
  Pattern pattern;
  PatternError error;
  ASSERT_TRUE(MakePattern(PatternKind::HEX_BYTES, "DE AD be ef", true, false, &pattern, &error));
  EXPECT_EQ(Describe(Run(pattern, ViewQuery(true),
                         {ViewRow{0}, StartKind::ALL, 0, true, ViewRowCount{0}})),
            "line 0 column 58 to line 1 count 2");
  const std::vector<Span> spans = ReferenceBytes(bytes, "\xDE\xAD\xBE\xEF");
  FollowBothWays(pattern, ViewQuery(true), spans, "hex view");
  FollowBothWays(pattern, ViewQuery(false), spans, "text view");

  // Across a line end in the text view: the LF is among the bytes.
  LoadBytes("ab\ncd\n");
  ASSERT_TRUE(MakePattern(PatternKind::HEX_BYTES, "620a63", true, false, &pattern, &error));
  EXPECT_EQ(Describe(Run(pattern, ViewQuery(false),
                         {ViewRow{0}, StartKind::ALL, 0, true, ViewRowCount{0}})),
            "line 0 column 1 to line 1 count 1");
}

TEST_F(PatternSearchTest, RandomBytesAgreeWithEveryOccurrence) {
  std::mt19937 random(4);
  for (int round = 0; round < 20; ++round) {
    std::string bytes;
    int size = static_cast<int>(random() % 3000);
    for (int i = 0; i < size; ++i) bytes += "\x00\x01\n\r"[random() % 4];
    LoadBytes(bytes);
    std::string want;
    for (int i = 1 + static_cast<int>(random() % 3); i > 0; --i)
      want += "\x00\x01\n\r"[random() % 4];
    std::string text;
    for (unsigned char c : want) text += std::string(1, HexDigit(c >> 4)) + HexDigit(c & 15) + " ";
    Pattern pattern;
    PatternError error;
    ASSERT_TRUE(MakePattern(PatternKind::HEX_BYTES, text.c_str(), true, false, &pattern, &error));
    FollowBothWays(pattern, ViewQuery(round % 2 == 0), ReferenceBytes(bytes, want),
                   "round " + std::to_string(round) + " bytes " + text);
  }
}

TEST(HexPattern, PairsOfDigitsWithOptionalSpaces) {
  struct {
    const char* text;
    std::vector<BYTE> bytes;
    int errorAt;  // 0 with bytes: fine
  } cases[] = {
      {"DE AD be ef", {0xDE, 0xAD, 0xBE, 0xEF}, 0},
      {"deadBEEF", {0xDE, 0xAD, 0xBE, 0xEF}, 0},
      {"  00 ff  ", {0x00, 0xFF}, 0},
      {"0a0D", {0x0A, 0x0D}, 0},
      {"DE AG", {}, 5},
      {"D EAD", {}, 1},
      {"DEA", {}, 3},
      {"0x41", {}, 2},
      {"", {}, 0},
      {"   ", {}, 0},
  };
  for (const auto& c : cases) {
    std::vector<BYTE> bytes;
    int at = -1;
    bool ok = ParseHexBytes(c.text, &bytes, &at);
    EXPECT_EQ(ok, !c.bytes.empty()) << c.text;
    if (ok) {
      EXPECT_EQ(bytes, c.bytes) << c.text;
    }
    EXPECT_EQ(at, c.errorAt) << c.text;
  }
}

TEST(MakePattern, SaysWhatIsWrongAndWhere) {
  Pattern pattern;
  PatternError error;
  EXPECT_FALSE(MakePattern(PatternKind::REGEX, "ab(cd", true, false, &pattern, &error));
  EXPECT_EQ(error.stringId, IDS_REGEXERROR);
  EXPECT_EQ(error.argument.rfind("6: ", 0), 0u) << error.argument;
  EXPECT_NE(error.argument.find("parenthesis"), std::string::npos) << error.argument;
  // In UTF-8 the place is counted in characters, and bytes that are no UTF-8 say so.
  EXPECT_FALSE(MakePattern(PatternKind::REGEX, "\xC3\xA9t\xC3\xA9(", true, true, &pattern, &error));
  EXPECT_EQ(error.argument.rfind("5: ", 0), 0u) << error.argument;
  EXPECT_FALSE(MakePattern(PatternKind::REGEX, "ab\xC3", true, true, &pattern, &error));
  EXPECT_EQ(error.stringId, IDS_REGEXERROR);
  EXPECT_EQ(error.argument, "3: this is not UTF-8");
  EXPECT_TRUE(MakePattern(PatternKind::REGEX, "ab\xC3", true, false, &pattern, &error));
  EXPECT_FALSE(MakePattern(PatternKind::HEX_BYTES, "DE AG", true, false, &pattern, &error));
  EXPECT_EQ(error.stringId, IDS_HEXBYTESERROR);
  EXPECT_EQ(error.argument, "5");
  EXPECT_FALSE(MakePattern(PatternKind::HEX_BYTES, " ", true, false, &pattern, &error));
  EXPECT_EQ(error.stringId, IDS_HEXBYTESEMPTY);
}

}  // namespace

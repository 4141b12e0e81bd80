// The search through the bytes against the line-by-line statement of the rules:
// a table of the cases that matter, then random files and patterns in every
// display mode, both cases and both directions.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "document/file_buffer.h"
#include "document/search_scan.h"
#include "document/utf8_case.h"
#include "tests/document/search_fixture.h"
#include "tests/document/search_reference.h"

namespace {

enum Mode { TEXT, NUMBERS, SEVEN, HEX, HEX_SEVEN, UTF8, UTF8_NUMBERS };

SearchQuery Query(const std::string& pattern, bool matchCase, Mode mode) {
  SearchQuery q{};
  pattern.copy(q.pattern, SEARCH_PATTERN_MAX);
  q.length = static_cast<int>(std::min<std::size_t>(pattern.size(), SEARCH_PATTERN_MAX));
  q.matchCase = matchCase;
  if (!matchCase)
    for (int i = 0; i < q.length; ++i)
      if (q.pattern[i] >= 'a' && q.pattern[i] <= 'z') q.pattern[i] -= 32;
  q.hex = mode == HEX || mode == HEX_SEVEN;
  q.sevenBit = mode == SEVEN || mode == HEX_SEVEN;
  q.utf8 = mode == UTF8 || mode == UTF8_NUMBERS;
  q.lineNumbers = mode == NUMBERS || mode == UTF8_NUMBERS;
  if (q.utf8 && !matchCase) {
    char folded[SEARCH_PATTERN_MAX + 1] = {};
    q.length = FoldUtf8Text(q.pattern, q.length, folded, SEARCH_PATTERN_MAX);
    std::memcpy(q.pattern, folded, sizeof folded);
  }
  return q;
}

class SearchTest : public SearchFixture {
 protected:
  // Both searches; they must agree. Returns the fast one's hit.
  SearchFound Both(const SearchQuery& q, SearchRange range) {
    if (range.lineLimit == ViewRowCount{0}) range.lineLimit = Limit(q);
    displayOptions.displayMode =
        static_cast<USHORT>((q.hex ? DISPLAY_HEX : DISPLAY_TEXT) | (q.sevenBit ? DISPLAY_7BIT : 0) |
                            (q.utf8 ? DISPLAY_UTF8 : 0));
    displayOptions.lineNumbers = q.lineNumbers ? 1 : 0;
    SearchFound reference = ReferenceSearch(fileBuffer, q, range);
    HFILE file = OpenForSearch(fileBuffer);
    SearchFound fast = RunSearch(file, SnapshotDocument(fileBuffer), q, range, nullptr);
    DosClose(file);
    EXPECT_EQ(Describe(fast), Describe(reference))
        << "pattern \"" << std::string(q.pattern, static_cast<std::size_t>(q.length))
        << "\" from line " << range.line.value() << " kind " << static_cast<int>(range.startKind)
        << " column " << range.column << (range.forward ? " forward" : " backward");
    return fast;
  }
};

struct Case {
  const char* name;
  std::string bytes;
  std::string pattern;
  bool matchCase;
  Mode mode;
  SearchRange range;  // lineLimit 0: the whole view
  std::string expected;
};

SearchRange From(std::int64_t line, bool forward = true, StartKind kind = StartKind::ALL,
                 int column = 0) {
  return {ViewRow{line}, kind, column, forward, ViewRowCount{0}};
}

TEST_F(SearchTest, CasesAgreeWithTheLineByLineRules) {
  const std::string longLine = std::string(254, 'x') + "ab\n";
  const std::string twelveLines = "x\nx\nx\nx\nx\nx\nx\nx\nx\nx\nx\nx\n";
  const Case cases[] = {
      {"ignore finds ABC", "xABC\nabc\naBc\n", "abc", false, TEXT, From(0),
       "line 0 column 1 to line 0 count 3"},
      {"ignore finds abc next", "xABC\nabc\naBc\n", "abc", false, TEXT,
       From(0, true, StartKind::AFTER, 1), "line 1 column 0 to line 1 count 3"},
      {"ignore finds aBc", "xABC\nabc\naBc\n", "abc", false, TEXT,
       From(1, true, StartKind::AFTER, 0), "line 2 column 0 to line 2 count 3"},
      {"match finds only abc", "xABC\naBc\nabc\n", "abc", true, TEXT, From(0),
       "line 2 column 0 to line 2 count 3"},
      {"space folds spaces and tabs", "xa  \t b\n", "a b", true, TEXT, From(0),
       "line 0 column 1 to line 0 count 6"},
      {"a tab alone is no space", "a\tb\n", "a b", true, TEXT, From(0), "none"},
      {"space across a line end", "a\nb\n", "a b", true, TEXT, From(0),
       "line 0 column 0 to line 1 count 1"},
      {"blanks around a line end", "a  \n \tb\n", "a b", true, TEXT, From(0),
       "line 0 column 0 to line 1 count 3"},
      {"no space across a line end", "xa\nbc\n", "abc", true, TEXT, From(0),
       "line 0 column 1 to line 1 count 2"},
      {"an empty line ends a match", "a\n\nb\n", "a b", true, TEXT, From(0), "none"},
      {"a lone CR ends a line", "a\rb\n", "ab", true, TEXT, From(0),
       "line 0 column 0 to line 1 count 1"},
      {"CR LF ends a line", "a\r\nb", "ab", true, TEXT, From(0),
       "line 0 column 0 to line 1 count 1"},
      {"leading space is found", "a \t b\n", " b", true, TEXT, From(0),
       "line 0 column 1 to line 0 count 4"},
      {"line number and spaces", twelveLines, "12 x", true, NUMBERS, From(0),
       "line 11 column 0 to line 11 count 11"},
      {"a match runs into the next field", "ab\ncd\n", "b2", true, NUMBERS, From(0),
       "line 0 column 11 to line 1 count 1"},
      {"a line cut at 255 bytes runs on", longLine, "xab", true, TEXT, From(0),
       "line 0 column 253 to line 1 count 1"},
      {"a cut stands for the space after a first character", std::string(254, 'x') + "eX\n", "e X",
       true, TEXT, From(0), "line 0 column 254 to line 1 count 1"},
      {"after a first character a tab is no space", "e\tX e \tX\n", "e X", true, TEXT, From(0),
       "line 0 column 4 to line 0 count 4"},
      {"after a first character a C1 byte shows as a space", "e\x85X\n", "e X", true, SEVEN,
       From(0), "line 0 column 0 to line 0 count 3"},
      {"a cut goes before a UTF-8 character",
       std::string(253, 'x') + "\xE2\x82\xAC"
                               "ab\n",
       "ab", true, TEXT, From(0), "line 1 column 3 to line 1 count 2"},
      {"what the field pushes out is not shown", std::string(240, 'x') + "abcdefgh\n", "fgh", true,
       NUMBERS, From(0), "none"},
      {"7 bit shows C1 as A",
       "\xC1"
       "BC\n",
       "abc", false, SEVEN, From(0), "line 0 column 0 to line 0 count 3"},
      {"8 bit shows C1 as a space",
       "\xC1"
       "BC\n",
       "abc", false, TEXT, From(0), "none"},
      {"hex never matches the digits", "XYXYXYXYXYXYXYXYXY", "5859", true, HEX, From(0), "none"},
      {"hex never matches the address", "XYXYXYXYXYXYXYXYXY", "0000", true, HEX, From(0), "none"},
      {"hex runs on into the next row", "...............ABC", "abc", false, HEX, From(0),
       "line 0 column 59 to line 1 count 2"},
      {"hex row end stands for a space", "...............AB", "a b", false, HEX, From(0),
       "line 0 column 59 to line 1 count 1"},
      // The last row shows no byte past the file's end, so nothing is found there.
      {"no bytes past the end", "0123456789abcdefZ", "Z..", true, HEX, From(0), "none"},
      {"past the end is blank", "0123456789abcdefZ", "Z ", true, HEX, From(0),
       "line 1 column 44 to line 1 count 2"},
      {"hex 7 bit",
       "\xC1"
       "BC",
       "ABC", true, HEX_SEVEN, From(0), "line 0 column 44 to line 0 count 3"},
      {"backward before the column", "abc abc abc\n", "abc", true, TEXT,
       From(0, false, StartKind::BEFORE, 8), "line 0 column 4 to line 0 count 3"},
      {"backward from the line below", "abc\nxx\nabc\n", "abc", true, TEXT, From(1, false),
       "line 0 column 0 to line 0 count 3"},
      {"backward from beyond the lines",
       "abc\nxx\nabc\n",
       "abc",
       true,
       TEXT,
       {ViewRow{5}, StartKind::ALL, 0, false, ViewRowCount{9}},
       "line 2 column 0 to line 2 count 3"},
      {"nothing before line 0", "abc\n", "abc", true, TEXT, From(-1, false), "none"},
      // The UTF-8 display: characters of every script fold whole; a cut that moved
      // back before a character moves the next line's columns.
      {"ignore finds \xC3\xA9t\xC3\xA9 for \xC3\x89T\xC3\x89", "x \xC3\xA9t\xC3\xA9\n",
       "\xC3\x89T\xC3\x89", false, UTF8, From(0), "line 0 column 2 to line 0 count 5"},
      {"match does not", "x \xC3\xA9t\xC3\xA9\n", "\xC3\x89T\xC3\x89", true, UTF8, From(0), "none"},
      {"Greek sigmas meet", "\xCF\x83\xCE\xB1\xCF\x82\n", "\xCE\xA3\xCE\x91\xCE\xA3", false, UTF8,
       From(0), "line 0 column 0 to line 0 count 6"},
      {"Cyrillic backward", "\xD0\xBC\xD0\xB8\xD1\x80 \xD0\x9C\xD0\x98\xD0\xA0\n",
       "\xD0\x9C\xD0\xB8\xD1\x80", false, UTF8, From(0, false, StartKind::BEFORE, 99),
       "line 0 column 7 to line 0 count 6"},
      {"ASCII blanks a character", "caf\xC3\xA9\n", "caf\xC3\xA9", true, TEXT, From(0), "none"},
      {"a line cut before a character runs on", std::string(254, 'x') + "\xC3\xA9yz\n",
       "x\xC3\xA9y", true, UTF8, From(0), "line 0 column 253 to line 1 count 3"},
      {"the cut moves the next line's columns", std::string(254, 'x') + "\xC3\xA9yz\n", "yz", true,
       TEXT, From(0), "line 1 column 2 to line 1 count 2"},
      {"the field leaves off a whole character", std::string(244, 'x') + "\xC3\xA9\n", "x\xC3\xA9",
       true, UTF8_NUMBERS, From(0), "none"},
      // Where the pattern's rarest character is looked for in place of its first
      // (beyond the start line, whose places are tried one by one): the walk back
      // from it over spaces, line ends, cuts and row ends.
      {"the rarest last, over blanks and a line end", "x\neee e e e  \n \tXe\n", "e X", true, TEXT,
       From(0), "line 1 column 8 to line 2 count 3"},
      {"the rarest in the middle, over a line end", "x\neee\nee e\r\nXee e\n", "eXe", true, TEXT,
       From(0), "line 2 column 3 to line 3 count 2"},
      {"a tab before the rarest is no space", "x\neeee e\tX e  X\n", "e X", true, SEVEN, From(0),
       "line 1 column 9 to line 1 count 4"},
      {"the rarest a digit", "x\neeeeeeee e7e e9\n", "e9", false, TEXT, From(0),
       "line 1 column 13 to line 1 count 2"},
      {"the rarest a tab", "x\neeeeeeee e\teee\n", "e\te", true, TEXT, From(0),
       "line 1 column 9 to line 1 count 3"},
      {"the rarest beyond a cut that takes the space",
       [] {
         std::string s = "x\n";
         while (s.size() < 2 + 252) s += "e  ";  // near misses all along
         return s + "eeeX\n";
       }(),
       "e X", true, TEXT, From(0), "line 1 column 254 to line 2 count 1"},
      {"the rarest beyond a row end that takes the space",
       std::string(16, '.') + std::string(16, 'e') + "Xeee", "e X", false, HEX, From(0),
       "line 1 column 59 to line 2 count 1"},
      {"the rarest beyond the last line visited",
       "eee\neee e\nXee\n",
       "e X",
       true,
       TEXT,
       {ViewRow{0}, StartKind::ALL, 0, true, ViewRowCount{2}},
       "line 1 column 4 to line 2 count 1"},
      {"backward, the rarest in the start line", "eee e\nXee\neee\n", "e X", true, TEXT,
       From(1, false), "line 0 column 4 to line 1 count 1"},
      {"a leading space, the blanks before the rarest cut by an empty line",
       "x\nee e e e e  \n\n \t X\n", " X", true, TEXT, From(0),
       "line 3 column 0 to line 3 count 4"},
      {"backward, the space nearest the rarest", "x\nee e e e e  \n  \t X\neee\n", " X", true, TEXT,
       From(3, false), "line 2 column 3 to line 2 count 2"},
      {"the rarest and the character after it, a line end between",
       [] {
         std::string s = "x\n";
         for (int i = 0; i < 100; ++i) s += "abcd e\n";
         for (int i = 0; i < 40; ++i) s += "Xq\n";  // the rarest, but often
         return s + "abcX\ne\n";
       }(),
       "abcXe", true, TEXT, From(0), "line 141 column 0 to line 142 count 1"},
      {"with numbers, a space the field's limit takes before the rarest",
       [] {
         std::string s = "x\n";
         for (int i = 0; i < 20; ++i) s += "e  e  e  e\n";  // near misses
         return s + std::string(255, 'e') + "X\n";
       }(),
       "e X", true, NUMBERS, From(0), "line 21 column 254 to line 22 count 11"},
      {"the rarest with numbers, no space before it", "x\neeee\neeXee\n", "eXe", true, NUMBERS,
       From(0), "line 2 column 11 to line 2 count 3"},
      {"not beyond the view's lines",
       "xx\nxx\nabc\n",
       "abc",
       true,
       TEXT,
       {ViewRow{0}, StartKind::ALL, 0, true, ViewRowCount{2}},
       "none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoadBytes(c.bytes);
    EXPECT_EQ(Describe(Both(Query(c.pattern, c.matchCase, c.mode), c.range)), c.expected);
  }
}

TEST_F(SearchTest, APatternOfTheLongestLengthRunsOverLines) {
  // Longer than any line text: it runs on over the 255-byte cut into the next line.
  std::string pattern(SEARCH_PATTERN_MAX, 'q');
  LoadBytes("x" + pattern + "\n");
  EXPECT_EQ(Describe(Both(Query(pattern, true, TEXT), From(0))),
            "line 0 column 1 to line 1 count 1");
}

// A start anywhere in the view's rows or just before them, of any kind, in
// either direction.
SearchRange RandomRange(std::mt19937& random, ViewRowCount limit) {
  SearchRange range{};
  range.line =
      ViewRow{static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(limit.value() + 1))} -
      ViewRowCount{1};
  range.startKind = static_cast<StartKind>(random() % 3);
  range.column = static_cast<int>(random() % 70);
  range.forward = random() % 2 == 0;
  range.lineLimit = limit;
  return range;
}

// Bytes that matter to the rules: letters of both cases, blanks, line ends,
// digits of the line-number field, bytes that show otherwise in 7 bits or as
// dots, and now and then a line too long to keep.
std::string RandomBytes(std::mt19937& random, std::size_t size, bool longLines) {
  static const char alphabet[] = "aAbB  \t\n\n\r1.\xC1\xE1\x01";
  std::string bytes;
  while (bytes.size() < size) {
    if (longLines && random() % 200 == 0) bytes += std::string(240 + random() % 40, 'b');
    bytes += alphabet[random() % (sizeof alphabet - 1)];
  }
  return bytes;
}

std::string RandomPattern(std::mt19937& random, const std::string& bytes) {
  std::string pattern;
  if (random() % 3 == 0) {
    static const char letters[] = "aAbB .1";
    for (std::size_t n = 1 + random() % 4; n > 0; --n) pattern += letters[random() % 7];
  } else {
    // A piece of the file, so that there are hits, with its line ends as spaces.
    std::size_t at = random() % bytes.size();
    pattern = bytes.substr(at, 1 + random() % 5);
    for (char& c : pattern)
      if (c == '\n' || c == '\r' || c == '\t') c = ' ';
  }
  return pattern;
}

TEST_F(SearchTest, RandomFilesAgreeWithTheLineByLineRules) {
  std::mt19937 random(14);
  for (int file = 0; file < 60; ++file) {
    bool large = file % 10 == 9;  // several blocks
    std::size_t size = large ? 150000 + random() % 50000 : 1 + random() % 3000;
    std::string bytes = RandomBytes(random, size, file % 3 == 0);
    LoadBytes(bytes);
    for (int trial = 0; trial < (large ? 6 : 25); ++trial) {
      auto mode = static_cast<Mode>(random() % 5);
      SearchQuery q = Query(RandomPattern(random, bytes), random() % 2 == 0, mode);
      Both(q, RandomRange(random, Limit(q)));
      if (HasFailure()) return;
    }
  }
}

// UTF-8 text of several scripts, with case pairs, the two small sigmas, a wide
// character, a byte that begins none, and long lines cut before characters.
const char* const UTF8_PIECES[] = {"a",        "A",        "b",        " ",
                                   "\t",       "\n",       "\r\n",     "1",
                                   "\xC3\xA9", "\xC3\x89", "\xCF\x83", "\xCF\x82",
                                   "\xCE\xA3", "\xD0\xB6", "\xD0\x96", "\xE4\xB8\xAD",
                                   "\xFF"};

std::string RandomUtf8Bytes(std::mt19937& random, std::size_t size) {
  std::string bytes;
  while (bytes.size() < size) {
    if (random() % 150 == 0)
      for (std::size_t n = 120 + random() % 40; n > 0; --n) bytes += UTF8_PIECES[8 + random() % 9];
    bytes += UTF8_PIECES[random() % std::size(UTF8_PIECES)];
  }
  return bytes;
}

std::string RandomUtf8Pattern(std::mt19937& random, const std::string& bytes) {
  std::string pattern;
  if (random() % 2 == 0) {
    for (std::size_t n = 1 + random() % 3; n > 0; --n) pattern += UTF8_PIECES[random() % 17];
  } else {
    std::size_t at = random() % bytes.size();
    pattern = bytes.substr(at, 1 + random() % 6);
  }
  for (char& c : pattern)
    if (c == '\n' || c == '\r' || c == '\t') c = ' ';
  return pattern;
}

TEST_F(SearchTest, RandomUtf8FilesAgreeWithTheLineByLineRules) {
  std::mt19937 random(25);
  for (int file = 0; file < 30; ++file) {
    bool large = file % 10 == 9;
    std::size_t size = large ? 150000 + random() % 50000 : 1 + random() % 4000;
    std::string bytes = RandomUtf8Bytes(random, size);
    LoadBytes(bytes);
    for (int trial = 0; trial < (large ? 6 : 25); ++trial) {
      Mode mode = random() % 4 == 0 ? UTF8_NUMBERS : UTF8;
      SearchQuery q = Query(RandomUtf8Pattern(random, bytes), random() % 2 == 0, mode);
      Both(q, RandomRange(random, Limit(q)));
      if (HasFailure()) return;
    }
  }
}

// Text thick with near misses of a few words, so that the first characters let
// through too many places and the search filters on bytes further on: the
// words in both cases, with letters whose case forms differ in length
// (\xE1\xB2\x80 and \xE1\xB2\x82 fold as Cyrillic ve and o), broken by line
// ends, cuts and blanks; the patterns are the words, their near misses and
// pieces of the file.
const char* const NEAR_WORDS[] = {
    "USER_none",
    "user_nonx",
    "uSeR_NoNe",
    "user_",
    "\xD0\xB7\xD0\xB0\xD0\xB2\xD0\xB5\xD1\x80\xD1\x88\xD0\xB5\xD0\xBD\xD0\xBE",
    "\xD0\xB7\xD0\xB0\xD0\xB2\xD0\xB5\xD1\x80\xD1\x88\xD0\xB5\xD0\xBD\xD0\xB0",
    "\xD0\x97\xD0\x90\xD0\x92\xD0\x95\xD0\xA0\xD0\xA8\xD0\x95\xD0\x9D\xD0\x9E",
    "\xD0\xB7\xD0\xB0\xE1\xB2\x80\xD0\xB5\xD1\x80\xD1\x88\xD0\xB5\xD0\xBD\xE1\xB2\x82",
    "\xD0\xB7\xD0\xB0\xD0\xB4\xD0\xB0\xD1\x87\xD0\xB0",
    "\xC3\x89T\xC3\x89_none",
    "\xC3\xA9t\xC3\xA9_non",
    "\xC3\xA9t\xC3\xA9",
};

std::string NearMissBytes(std::mt19937& random, std::size_t size) {
  static const char* const between[] = {" ", " ", "\n", "\r\n", "\t", "x", "", "\n\n"};
  std::string bytes;
  while (bytes.size() < size) {
    std::string word = NEAR_WORDS[random() % std::size(NEAR_WORDS)];
    // Now and then a line end or a blank inside the word, or a line long
    // enough to be cut just before it.
    if (random() % 40 == 0) word.insert(random() % (word.size() + 1), random() % 2 ? "\n" : " ");
    if (random() % 60 == 0) bytes += std::string(200 + random() % 60, 'w');
    bytes += word;
    bytes += between[random() % std::size(between)];
  }
  return bytes;
}

TEST_F(SearchTest, NearMissesOfLongerPatternsAgreeWithTheLineByLineRules) {
  std::mt19937 random(33);
  const Mode modes[] = {TEXT, NUMBERS, UTF8, UTF8_NUMBERS, HEX, SEVEN};
  int found = 0;
  for (int file = 0; file < 16; ++file) {
    std::string bytes = NearMissBytes(random, 70000 + random() % 30000);
    LoadBytes(bytes);
    for (int trial = 0; trial < 16; ++trial) {
      std::string pattern;
      if (random() % 3 == 0) {
        std::size_t at = random() % bytes.size();
        pattern = bytes.substr(at, 6 + random() % 14);
        for (char& c : pattern)
          if (c == '\n' || c == '\r' || c == '\t') c = ' ';
      } else {
        pattern = NEAR_WORDS[random() % std::size(NEAR_WORDS)];
      }
      SearchQuery q = Query(pattern, random() % 2 == 0, modes[random() % std::size(modes)]);
      found += Both(q, RandomRange(random, Limit(q))).found;
      if (HasFailure()) return;
    }
  }
  EXPECT_GT(found, 60);
}

// Where near misses fill the text, every match is still found, in order both
// ways: in another case, with case forms of other lengths, over a line end and
// over a cut (neither of which is a match where a number field comes between,
// nor in the dump, which shows the line end).
TEST_F(SearchTest, EveryMatchAmongNearMissesIsFoundBothWays) {
  struct Family {
    std::string miss, pattern;
    std::vector<std::string> matches;
    std::vector<std::pair<Mode, std::size_t>> modes;  // and the matches in that mode
  };
  const std::string cut = std::string(250, 'w');
  const Family families[] = {
      {"user_nonx USER_nonx\n",
       "USER_none",
       {"user_none", "USER_\nnone", cut + "USER_none", "xUsEr_NoNe"},
       {{TEXT, 4}, {NUMBERS, 2}, {HEX, 3}, {UTF8, 4}}},
      {"\xD0\xB7\xD0\xB0\xD0\xB2\xD0\xB5\xD1\x80\xD1\x88\xD0\xB5\xD0\xBD\xD0\xB0 "
       "\xD0\xB7\xD0\xB0\xD0\xB4\xD0\xB0\xD1\x87\xD0\xB0\n",
       "\xD0\x97\xD0\x90\xD0\x92\xD0\x95\xD0\xA0\xD0\xA8\xD0\x95\xD0\x9D\xD0\x9E",
       {"\xD0\xB7\xD0\xB0\xE1\xB2\x80\xD0\xB5\xD1\x80\xD1\x88\xD0\xB5\xD0\xBD\xE1\xB2\x82",
        "\xD0\xB7\xD0\xB0\xD0\xB2\xD0\xB5\xD1\x80\n\xD1\x88\xD0\xB5\xD0\xBD\xD0\xBE",
        cut + "\xD0\x97\xD0\x90\xD0\x92\xD0\x95\xD0\xA0\xD0\xA8\xD0\x95\xD0\x9D\xD0\x9E",
        "\xD0\xB7\xD0\xB0\xD0\xB2\xD0\xB5\xD1\x80\xD1\x88\xD0\xB5\xD0\xBD\xD0\xBE"},
       {{UTF8, 4}, {UTF8_NUMBERS, 2}}},
  };
  for (const Family& family : families) {
    std::string filler;
    while (filler.size() < 70000) filler += family.miss;
    std::string bytes = filler;
    for (const std::string& match : family.matches) bytes += match + "\n" + filler;
    LoadBytes(bytes);
    for (auto [mode, expected] : family.modes) {
      SCOPED_TRACE(family.pattern + " in mode " + std::to_string(mode));
      SearchQuery q = Query(family.pattern, false, mode);
      std::size_t hits = 0;
      SearchFound f = Both(q, From(0));
      for (; f.found && hits <= family.matches.size(); ++hits)
        f = Both(q, From(f.startLine.value(), true, StartKind::AFTER, f.startColumn));
      std::size_t back = 0;
      ViewRow last = ViewRow{0} + Limit(q) - ViewRowCount{1};
      f = Both(q, From(last.value(), false));
      for (; f.found && back <= family.matches.size(); ++back)
        f = Both(q, From(f.startLine.value(), false, StartKind::BEFORE, f.startColumn));
      EXPECT_EQ(hits, expected);
      EXPECT_EQ(back, expected);
    }
  }
}

// Files of long lines, cut every 255 bytes (sooner before a UTF-8 character the
// cut would split) and shortened by the number field, with runs of blanks and
// NUL bytes, and patterns that begin with a digit or a blank, as the number
// field shows them.
std::string LongLineBytes(std::mt19937& random, std::size_t size) {
  static const char alphabet[] = "aAbB \t\n\r1 2.\0\xC1";
  std::string bytes;
  while (bytes.size() < size) {
    switch (random() % 8) {
      case 0:
        bytes += std::string(200 + random() % 400, " \t\0b"[random() % 4]);
        break;
      case 1:
        bytes += random() % 2 ? "\r\n" : "\n";
        break;
      case 2:
        for (std::size_t n = 1 + random() % 200; n > 0; --n)
          bytes += (const char* const[]){"\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80",
                                         "a"}[random() % 4];
        break;
      default:
        for (std::size_t n = 1 + random() % 60; n > 0; --n)
          bytes += alphabet[random() % (sizeof alphabet - 1)];
    }
  }
  return bytes;
}

std::string FieldPattern(std::mt19937& random, const std::string& bytes) {
  static const char* const starts[] = {" ", "  ", "1", "12", "2 ", "0", " a", "\t "};
  std::string pattern = starts[random() % 8];
  if (random() % 2) pattern += RandomPattern(random, bytes);
  return pattern;
}

TEST_F(SearchTest, LongLinesBlankRunsAndNumberFieldsAgreeWithTheLineByLineRules) {
  std::mt19937 random(29);
  int tried = 0, found = 0, across = 0;
  for (int file = 0; file < 40; ++file) {
    bool large = file % 8 == 7;
    std::string bytes = LongLineBytes(random, large ? 140000 : 1 + random() % 4000);
    LoadBytes(bytes);
    for (int trial = 0; trial < (large ? 6 : 20); ++trial) {
      auto mode = static_cast<Mode>(random() % 5);
      std::string pattern =
          random() % 2 ? FieldPattern(random, bytes) : RandomPattern(random, bytes);
      SearchQuery q = Query(pattern, random() % 2 == 0, mode);
      ViewRowCount limit = Limit(q);
      SearchRange range{};
      range.line = ViewRow{static_cast<std::int64_t>(
                       random() % static_cast<std::uint64_t>(limit.value() + 1))} -
                   ViewRowCount{1};
      range.startKind = static_cast<StartKind>(random() % 3);
      range.column = static_cast<int>(random() % 260);
      range.forward = random() % 2 == 0;
      range.lineLimit = limit;
      SearchFound fast = Both(q, range);
      ++tried;
      if (fast.found) ++found;
      if (fast.found && fast.endLine != fast.startLine) ++across;
      if (HasFailure()) return;
    }
  }
  // The table of chances is worth little unless it finds things, some of them
  // running over lines.
  EXPECT_GT(found * 3, tried);
  EXPECT_GT(across * 20, tried);
}

TEST_F(SearchTest, OneLineOfSeveralMebibytesAgreesWithTheLineByLineRules) {
  std::mt19937 random(3);
  std::string bytes;
  while (bytes.size() < 3 * 1024 * 1024)
    bytes += "the quick brown fox  \t jumps over"[random() % 34];
  bytes.replace(bytes.size() - 300, 6, "needle");
  LoadBytes(bytes);
  for (Mode mode : {TEXT, NUMBERS, HEX})
    for (const char* pattern : {"needle", "fox j", "q", "zz", " n", "1"}) {
      SearchQuery q = Query(pattern, true, mode);
      Both(q, From(0));
      Both(q, {ViewRow{0} + Limit(q) - ViewRowCount{1}, StartKind::ALL, 0, false, Limit(q)});
    }
}

// Files full of near misses: the pattern's first character everywhere, its
// rarest seldom, with blanks, line ends, long lines and CR LF between, so that
// the search looks for the rarest and walks back from it; the view's line count
// sometimes cuts the file short, so that walks run on beyond the last line
// visited.
TEST_F(SearchTest, NearMissesAgreeWithTheLineByLineRules) {
  std::mt19937 random(41);
  static const char* const pieces[] = {"e",    "e",   "e",    "ee", " ", "  ", "\t",  "\n",
                                       "\r\n", "e e", "\n\n", "x",  "X", "7",  "\xC5"};
  static const char* const patterns[] = {"e X", "eX",   "e x",  "ee X",  "e7",  "e e7",
                                         "eXe", "e\tX", "e  X", "e X e", "ex7", "e \xC5",
                                         " X",  " eX",  " e X", "\t X",  " Xe", " \tX"};
  for (int file = 0; file < 40; ++file) {
    std::string bytes;
    std::size_t size = file % 8 == 7 ? 150000 : 1 + random() % 3000;
    while (bytes.size() < size) {
      if (random() % 100 == 0) bytes += std::string(200 + random() % 400, 'e');
      std::size_t pick = random() % std::size(pieces);
      // The rare ones seldom.
      if (pick >= 11 && random() % 8 != 0) pick = 0;
      bytes += pieces[pick];
    }
    LoadBytes(bytes);
    for (int trial = 0; trial < 12; ++trial) {
      auto mode = static_cast<Mode>(random() % 5);
      SearchQuery q = Query(patterns[random() % std::size(patterns)], random() % 2 == 0, mode);
      SearchRange range = RandomRange(random, Limit(q));
      if (random() % 3 == 0)
        range.lineLimit =
            ViewRowCount{1 + static_cast<std::int64_t>(
                                 random() % static_cast<std::uint64_t>(range.lineLimit.value()))};
      if (range.line >= ViewRow{0} + range.lineLimit)
        range.line = ViewRow{0} + range.lineLimit - ViewRowCount{1};
      Both(q, range);
      if (HasFailure()) return;
    }
  }
}

// With line numbers on, a pattern that begins with a digit or a space may start
// in any line's field: only lines whose number and first text character allow
// it are tried, found from the line starts' count. Tens of thousands of lines
// of short texts (empty ones, blanks, CR LF among them), so that numbers of
// every length come up, in several blocks.
TEST_F(SearchTest, FieldPatternsOverManyLinesAgreeWithTheLineByLineRules) {
  std::mt19937 random(52);
  static const char* const texts[] = {"x", "", " x", "12", "\tx", "x 1", "  ", "ab"};
  std::string bytes;
  for (int line = 0; line < 30000; ++line)
    bytes += std::string(texts[random() % std::size(texts)]) + (random() % 9 ? "\n" : "\r\n");
  LoadBytes(bytes);
  static const char* const patterns[] = {"1999", "29999", "0",    "05",    "10000", "123 x",
                                         "7 ",   "7  x",  "1 ab", " x",    "  x",   " ab",
                                         " 1",   " 12",   "9 1",  "30000", "2 \tx", "99 2"};
  for (const char* pattern : patterns) {
    SCOPED_TRACE(pattern);
    for (bool matchCase : {true, false}) {
      SearchQuery q = Query(pattern, matchCase, NUMBERS);
      ViewRowCount limit = Limit(q);
      Both(q, From(0));
      Both(q, From(static_cast<std::int64_t>(random() % 30000)));
      Both(q, {ViewRow{0} + limit - ViewRowCount{1}, StartKind::ALL, 0, false, limit});
      Both(q, From(static_cast<std::int64_t>(random() % 30000), false));
    }
  }
}

// The work of a search that finds nothing, counted in the characters its walks
// looked at, so that the machine's speed does not enter.
std::uint64_t WalkSteps(FileBuffer& fileBuffer, const SearchQuery& q, ViewRowCount limit,
                        bool forward) {
  HFILE file = OpenForSearch(fileBuffer);
  SearchControl control;
  ViewRow from = forward ? ViewRow{0} : ViewRow{0} + limit - ViewRowCount{1};
  EXPECT_FALSE(RunSearch(file, SnapshotDocument(fileBuffer), q,
                         {from, StartKind::ALL, 0, forward, limit}, &control)
                   .found);
  DosClose(file);
  return control.walkSteps;
}

TEST_F(SearchTest, ABlankRunCostsNoMoreThanText) {
  constexpr std::size_t SIZE = 1024 * 1024;
  struct Run {
    const char* name;
    std::string bytes;
    const char* pattern;
    Mode mode;
  };
  const Run runs[] = {
      {"spaces", std::string(SIZE, ' '), " error", TEXT},
      {"NUL bytes", std::string(SIZE, '\0'), " error", TEXT},
      {"lines of blanks",
       [] {
         std::string s;
         while (s.size() < SIZE) s += "    \n";
         return s;
       }(),
       " error", TEXT},
      {"tabs and spaces",
       [] {
         std::string s;
         while (s.size() < SIZE) s += "\t ";
         return s;
       }(),
       "\t x", TEXT},
      {"spaces, numbered", std::string(SIZE, ' '), " error", NUMBERS},
      {"spaces in rows", std::string(SIZE, ' '), " error", HEX},
  };
  for (const Run& run : runs) {
    SCOPED_TRACE(run.name);
    LoadBytes(run.bytes);
    SearchQuery q = Query(run.pattern, true, run.mode);
    for (bool forward : {true, false}) {
      std::uint64_t steps = WalkSteps(fileBuffer, q, Limit(q), forward);
      // Each byte looked at a few times at most, however long the run.
      EXPECT_LT(steps, 8 * SIZE) << (forward ? "forward" : "backward");
    }
  }
}

TEST_F(SearchTest, WhileTheFileIsReadOnlyThePublishedLinesHoldHits) {
  std::string block(60000, 'x');
  block += "\nearly\n";
  std::string bytes = block + std::string(70000, 'y') + "\nlate early\n";
  std::string path = WriteFile(bytes);
  // The first block only, as the reader publishes it.
  BlockByBlock reading(fileBuffer, path, bytes.size());
  ASSERT_TRUE(reading.ReadBlock());
  for (Mode mode : {TEXT, HEX}) {
    SearchQuery q = Query("early", true, mode);
    ViewRowCount beyond{1000000};  // the estimate may run past the lines read
    EXPECT_TRUE(Both(q, {ViewRow{0}, StartKind::ALL, 0, true, beyond}).found);
    EXPECT_TRUE(
        Both(q, {ViewRow{0} + beyond - ViewRowCount{1}, StartKind::ALL, 0, false, beyond}).found);
    EXPECT_FALSE(
        Both(Query("late", true, mode), {ViewRow{0}, StartKind::ALL, 0, true, beyond}).found);
  }
  EXPECT_EQ(Both(Query("early", true, TEXT), From(0)).startLine, ViewRow{236});
}

TEST_F(SearchTest, WithAFeedASearchGoesOnAsTheReaderReads) {
  // The first block ends with "early" (line 236); "split" runs over the line end
  // at the end of the second block; "late" is in the last block.
  std::string bytes = std::string(60000, 'x') + "\nearly\n" + std::string(65000, 'y') +
                      "\nmatch split\nacross\n" + std::string(70000, 'z') + "\nlate\n";
  std::string path = WriteFile(bytes);
  for (Mode mode : {TEXT, NUMBERS, HEX}) {
    for (const char* pattern : {"late", "split across", "absent", "early"}) {
      SCOPED_TRACE(pattern);
      // One block now, and one more each time the search asks.
      BlockByBlock reading(fileBuffer, path, bytes.size());
      ASSERT_TRUE(reading.ReadBlock());
      int asked = 0;
      SearchFeed feed = reading.Feed(&asked);
      SearchQuery q = Query(pattern, true, mode);
      HFILE file = OpenForSearch(fileBuffer);
      SearchFound fed =
          RunSearch(file, SnapshotDocument(fileBuffer), q,
                    {ViewRow{0}, StartKind::ALL, 0, true, ViewRowCount{INT64_MAX}}, nullptr, &feed);
      DosClose(file);
      reading.ReadRest();
      // The same as the whole file read first.
      SearchFound whole = Both(q, From(0));
      EXPECT_EQ(Describe(fed), Describe(whole));
      std::string name = pattern;
      if (mode == TEXT) {
        EXPECT_EQ(whole.found, name != "absent");
      }
      if (name == "early") {
        EXPECT_EQ(asked, 0);  // what is read holds it
      }
      if (name == "absent") {
        EXPECT_GE(asked, 3);  // every block was asked for
      }
    }
  }
}

TEST_F(SearchTest, ACancelledSearchFindsNothing) {
  LoadBytes(std::string(3000000, 'x') + "needle\n");
  SearchControl control;
  control.cancel = true;
  HFILE file = OpenForSearch(fileBuffer);
  SearchQuery q = Query("needle", true, TEXT);
  SearchFound found = RunSearch(file, SnapshotDocument(fileBuffer), q,
                                {ViewRow{0}, StartKind::ALL, 0, true, Limit(q)}, &control);
  DosClose(file);
  EXPECT_FALSE(found.found);
}

}  // namespace

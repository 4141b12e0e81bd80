// The layer's regular expressions: which patterns the scanner takes (one it
// wrongly took could miss lines; one it silently refused would leave every search
// to the slow road, and the tests of the search would no longer try the scanner
// at all), and the matcher's limit.
#include "platform/regex.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Regex, TheScannerTakesWhatItCanAndLeavesTheSubjectEnds) {
  const struct {
    const char* pattern;
    bool scans;
  } cases[] = {
      {"timeout after \\d+ ms", true},
      {"\\d{4}-\\d\\d-\\d\\dT\\S+Z", true},
      {"(a)\\1", true},
      {"x*", true},       // an empty match names its line too
      {"a(?=b)", false},  // look-around could see the next line
      {"(?<!a)b", false},
      {"\\Afoo", false},  // the line's start, not the stretch's
      {"foo\\z", false},
      {"(?-m)a$", false},  // $ at the stretch's end only
      {"(*CR)a$", false},  // other line ends
  };
  for (const auto& c : cases) {
    RegexCompileResult compiled = CompileRegex(c.pattern, true, false);
    ASSERT_TRUE(compiled.program) << c.pattern;
    EXPECT_EQ(RegexScans(*compiled.program), c.scans) << c.pattern;
    RegexMatcher matcher(compiled.program);
    EXPECT_EQ(matcher.Scans(), c.scans) << c.pattern;
  }
}

TEST(Regex, APathologicalMatchStopsAtTheWorkLimit) {
  RegexCompileResult compiled = CompileRegex("(a+)+$", true, false);
  ASSERT_TRUE(compiled.program);
  RegexMatcher matcher(compiled.program);
  std::string line = std::string(10000, 'a') + "!";
  std::size_t start = 0, end = 0;
  EXPECT_EQ(matcher.Match(line.data(), line.size(), 0, &start, &end), RegexResult::TOO_COMPLEX);
  line.pop_back();
  EXPECT_EQ(matcher.Match(line.data(), line.size(), 0, &start, &end), RegexResult::MATCH);
  EXPECT_EQ(end - start, line.size());
}

}  // namespace

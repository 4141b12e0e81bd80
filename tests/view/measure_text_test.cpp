// Text widths with the tab rule, the hex row width, and the longest line measured
// as the text display shows it.
#include "view/measure_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "document/file_buffer.h"
#include "document/formatting.h"
#include "settings/options.h"

namespace {

// A proportional font: most characters 5 pixels, a few of their own widths.
struct ProportionalWidths {
  LONG table[WIDTH_TABLE_SIZE];
  ProportionalWidths() {
    for (LONG& w : table) w = 5;
    for (auto [c, w] :
         {std::pair<unsigned char, LONG>{' ', 4}, {'a', 6}, {'W', 10}, {'D', 7}, {'A', 9}})
      table[c] = w;
  }
};
const ProportionalWidths widths;

TEST(MeasureText, TabsReachTheNextStopFromTheRunsStart) {
  struct Case {
    std::string text;
    int count;
    int tabInterval;
    LONG total;
    std::vector<LONG> advances;
  } cases[] = {
      {"aW", 2, 8, 16, {6, 10}},
      {"\t", 1, 8, 32, {32}},  // stops every 8 spaces of 4 pixels
      {"a\tW", 3, 8, 42, {6, 26, 10}},
      {"WW\tW", 4, 5, 50, {10, 10, 20, 10}},         // a tab standing on a stop moves a full stop
      {"a\t\t", 3, 0, 6, {6, 0, 0}},                 // interval 0: tabs take no width
      {std::string("aW\0a", 4), 4, 8, 16, {6, 10}},  // a zero byte ends the run
      {"aWa", 2, 8, 16, {6, 10}},
      {std::string(255, 'a'), 255, 8, 1530, std::vector<LONG>(255, 6)},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    std::vector<LONG> advances(256, -1);
    EXPECT_EQ(MeasureText(widths.table, text.data(), c.count, c.tabInterval, advances.data()),
              c.total)
        << c.text;
    advances.resize(c.advances.size() + 1);
    std::vector<LONG> expected = c.advances;
    expected.push_back(-1);  // nothing written beyond the characters read
    EXPECT_EQ(advances, expected) << c.text;
    std::string copy = c.text;
    EXPECT_EQ(MeasureText(widths.table, copy.data(), c.count, c.tabInterval, nullptr), c.total);
  }
}

TEST(MeasureText, TabsBecomeSpacesInTheCallersText) {
  char text[] = "a\tb\t";
  MeasureText(widths.table, text, 4, 8, nullptr);
  EXPECT_STREQ(text, "a b ");
}

// The UTF-8 display's text of a line's bytes and the advance of each byte: one
// for each character, on its first byte, in cells of the width of a digit (5).
TEST(MeasureText, Utf8DisplayTextAndCells) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string text;  // as FormatLineText gives it, "" for the bytes themselves
    std::vector<LONG> advances;
    std::int64_t number = 0;  // the line-number field's, 0 for none
  } cases[] = {
      {"ASCII", "aD", "", {6, 7}},
      {"two bytes", "\xC3\xA9", "", {5, 0}},
      {"three bytes", "\xE2\x82\xAC", "", {5, 0, 0}},
      {"four bytes, wide", "\xF0\x9F\x98\x80", "", {10, 0, 0, 0}},
      {"East Asian wide", "\xE4\xB8\xAD", "", {10, 0, 0}},
      {"invalid byte", "\xFF", "", {5}},
      {"truncated sequence", "\xE2\x82" "a", "", {5, 5, 6}},
      {"overlong form", "\xC0\xAF", "", {5, 5}},
      {"lone continuation byte", "\x80", "", {5}},
      {"byte-order mark", "\xEF\xBB\xBF" "a", "", {0, 0, 0, 6}},
      {"combining mark", "e\xCC\x81", "", {5, 0, 0}},
      {"TAB after a wide character", "\xE4\xB8\xAD\tx", "", {10, 0, 0, 22, 5}},
      {"control characters", "\x01\xC2\x85", " \xC2\x85", {4, 5, 0}},
      {"line end", "\xD0\x96\r\n", "\xD0\x96", {5, 0}},
      // The number field leaves 245 bytes: the character the cut would split goes.
      {"number field at a character", std::string(244, 'a') + "\xE4\xB8\xAD",
       "1         " + std::string(244, 'a'), {}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    char text[LINE_TEXT_BUFFER_SIZE];
    int n = FormatLineText(reinterpret_cast<const BYTE*>(c.bytes.data()),
                           static_cast<ULONG>(c.bytes.size()), c.number, TextForm::UTF8, text);
    EXPECT_EQ(std::string(text, static_cast<std::size_t>(n)), c.text.empty() ? c.bytes : c.text);
    if (c.advances.empty()) continue;
    std::vector<LONG> advances(static_cast<std::size_t>(n));
    LONG total = MeasureUtf8Text(widths.table, text, n, 8, advances.data());
    EXPECT_EQ(advances, c.advances);
    LONG sum = 0;
    for (LONG a : c.advances) sum += a;
    EXPECT_EQ(total, sum);
  }
  // The same bytes in the other forms show as they always have.
  const std::string bytes = "\xD0\x96\xE4\xB8\xAD\x01\tx";
  const struct {
    TextForm form;
    std::string text;
  } forms[] = {{TextForm::ASCII, "      \tx"}, {TextForm::SEVEN_BIT, "P d8- \tx"}};
  for (const auto& f : forms) {
    char text[LINE_TEXT_BUFFER_SIZE];
    int n = FormatLineText(reinterpret_cast<const BYTE*>(bytes.data()),
                           static_cast<ULONG>(bytes.size()), 0, f.form, text);
    EXPECT_EQ(std::string(text, static_cast<std::size_t>(n)), f.text);
  }
}

TEST(HexRowWidth, SixtyColumnsOfDAndMoreForLongAddresses) {
  struct Case {
    std::uint64_t size;
    LONG width;
  } cases[] = {
      {0, 420}, {40, 420}, {0xFFFFFFFFull, 420}, {0x100000000ull, 455}, {0x1000000000ull, 455},
  };
  for (const Case& c : cases)
    EXPECT_EQ(HexRowWidth(widths.table, FileOffset{c.size}), c.width) << c.size;
}

class LongestLineTest : public testing::Test {
 protected:
  void SetUp() override { saved = displayOptions; }
  void TearDown() override {
    displayOptions = saved;
    SetLongestLine(std::string());
  }
  void SetLongestLine(const std::string& bytes) {
    std::memcpy(fileBuffer.longestLine.text, bytes.data(), bytes.size());
    fileBuffer.longestLine.text[bytes.size()] = '\0';
    fileBuffer.longestLine.length = static_cast<USHORT>(bytes.size());
  }
  DisplayOptions saved;
  FileBuffer fileBuffer;
};

TEST_F(LongestLineTest, MeasuredAsDisplayedWithLineNumbersAndWithoutLineEnd) {
  struct Case {
    std::string bytes;
    int lineNumbers;
    USHORT mode;
    std::int64_t lines;
    LONG width;
  } cases[] = {
      {"aW\r\n", 0, DISPLAY_TEXT, 10, 16},
      {"aW\r", 0, DISPLAY_TEXT, 10, 16},
      // "100" and 7 blanks of the number field, then the text.
      {"aW\n", 1, DISPLAY_TEXT, 100, 15 + 28 + 16},
      // The first stop counts from the start of the field: 5 + 9 blanks = 41.
      {"\tx\n", 1, DISPLAY_TEXT, 5, 64 + 5},
      {"\tx\n", 0, DISPLAY_TEXT, 5, 32 + 5},
      // A zero byte in the file is a blank on the screen, not the end of the line.
      {std::string("a\0W", 3), 0, DISPLAY_TEXT, 1, 6 + 4 + 10},
      {"\xC1", 0, DISPLAY_TEXT, 1, 4},
      {"\xC1", 0, DISPLAY_TEXT | DISPLAY_7BIT, 1, 9},
  };
  displayOptions.tabInterval = 8;
  for (const Case& c : cases) {
    SetLongestLine(c.bytes);
    displayOptions.lineNumbers = static_cast<std::uint8_t>(c.lineNumbers);
    displayOptions.displayMode = c.mode;
    EXPECT_EQ(MeasureLongestLine(fileBuffer, widths.table, LineCount{c.lines}), c.width)
        << "line " << c.bytes.size() << " bytes, numbers " << c.lineNumbers;
  }
  EXPECT_EQ(fileBuffer.longestLine.text[0], '\xC1');
  SetLongestLine("\tx\n");
  MeasureLongestLine(fileBuffer, widths.table, LineCount{5});
  EXPECT_EQ(fileBuffer.longestLine.text[0], '\t') << "the stored line keeps its tabs";
}

TEST_F(LongestLineTest, NumberFieldAndTextStayWithinTheDisplayLine) {
  SetLongestLine(std::string(254, 'a') + "\n");
  displayOptions.lineNumbers = 1;
  displayOptions.displayMode = DISPLAY_TEXT;
  // "1" and 9 blanks, then 245 of the 254 characters: 255 in all.
  EXPECT_EQ(MeasureLongestLine(fileBuffer, widths.table, LineCount{1}), 5 + 9 * 4 + 245 * 6);
}

}  // namespace

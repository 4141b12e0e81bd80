// The markup texts split into lines, the widths the help window is sized from,
// and where each kind of help line is drawn.
#include "view/help_markup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs the splitter over a table of capacity entries and copies the first n into strings, so a
// result can be compared whole, empty lines included. Each entry is a start and a length, not a
// terminated string, hence the two-argument construction.
std::vector<std::string> Split(const std::string& text, int capacity = MARKUP_MAX_LINES) {
  std::vector<MarkupLine> table(static_cast<std::size_t>(capacity));
  int n = SplitMarkupLines(text.data(), text.size(), table.data(), capacity);
  std::vector<std::string> lines;
  for (int i = 0; i < n; ++i) lines.emplace_back(table[i].start, table[i].length);
  return lines;
}

TEST(MarkupLines, SplitAtCarriageReturnsAndAfter255Characters) {
  std::string long300(300, 'x');
  // 1 + 254 characters fill a line exactly; the line end after them must not yield an extra empty
  // line.
  std::string exact255 = "L" + std::string(254, 'y');
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {"two lines", "Ta\r\nSb\r\n", {"Ta", "Sb"}},
      {"an empty line between", "La\r\n\r\nLb\r\n", {"La", "", "Lb"}},
      {"no final line end", "La\r\nLb", {"La", "Lb"}},
      {"a lone carriage return at the end", "La\r", {"La"}},
      {"a long line continues on the next", long300, {long300.substr(0, 255), long300.substr(255)}},
      {"exactly 255 then its line end", exact255 + "\r\nLz\r\n", {exact255, "Lz"}},
      {"nothing", "", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Split(c.text), c.lines) << c.name;
  // With room for two entries the third line is dropped, and the count returned stays within the
  // table.
  EXPECT_EQ(Split("La\r\nLb\r\nLc\r\n", 2), (std::vector<std::string>{"La", "Lb"}));
}

// Every character 2 wide, except "W" (5), so that widths tell which text counted.
std::vector<LONG> Widths() {
  std::vector<LONG> w(256, 2);
  w['W'] = 5;
  return w;
}

// The result borrows the string's characters, so the string must outlive it and stay unchanged.
MarkupLine Line(const std::string& s) {
  return MarkupLine{s.data(), static_cast<int>(s.size())};
}

TEST(MarkupLines, TheWidestKeyNameAndTheWidestLine) {
  std::vector<LONG> w = Widths();
  std::vector<std::string> text = {"Ka\tdescription", "KWWW\tx", "Kb\ty", "Lplain", "\tindented"};
  std::vector<MarkupLine> lines;
  // The loop variable has to be a reference: a copy would die each turn and leave its MarkupLine
  // dangling.
  for (const std::string& s : text) lines.push_back(Line(s));
  HelpMeasure m = MeasureHelpLines(lines.data(), static_cast<int>(lines.size()), w.data(), 3);
  EXPECT_EQ(std::string(m.widestKey.start, m.widestKey.length), "KWWW");
  // The code letter counts in the key's width: K is 2 and WWW is 3 x 5, 17 in all.
  EXPECT_EQ(m.widestKeyWidth, 2 + 15);
  // The first K line counts only the key names seen so far: "Ka" (4) + 11 x 2.
  // The indented line: 9 characters of 2 and ten average widths (30) = 48.
  EXPECT_EQ(m.widestLine, 48);
  // Without the indented line the first K line is widest at 26. Were the final key width used for
  // it, the result would be 17 + 22 = 39.
  lines.pop_back();
  m = MeasureHelpLines(lines.data(), static_cast<int>(lines.size()), w.data(), 3);
  EXPECT_EQ(m.widestLine, 4 + 22);

  // Only "Lplain" is measured: no key is found, and its six characters, code included, make 12.
  HelpMeasure none = MeasureHelpLines(lines.data() + 3, 1, w.data(), 3);
  EXPECT_EQ(none.widestKey.length, 0);
  EXPECT_EQ(none.widestLine, 12);
}

TEST(MarkupLines, EachCodeIsPlacedAndColouredAsTheHelpWindowDrawsIt) {
  std::vector<LONG> w = Widths();
  // Expected positions derive from these: the left margin is one average width (3), a tabbed body
  // starts at ten (30), and a key's description at 40 + 3. TITLE, 10 wide, starts 5 left of the
  // middle, 100.
  const LONG average = 3, keyColumn = 40, cxClient = 200;
  struct Run {
    LONG x;
    bool highlight;
    std::string text;
    bool operator==(const Run&) const = default;
  };
  struct Case {
    std::string line;
    std::vector<Run> runs;
  } cases[] = {
      {"TTITLE", {{100 - 5, true, "TITLE"}}},
      {"SSubject", {{3, true, "Subject"}}},
      {"\tbody", {{30, false, "body"}}},
      {"KF1\tHelp", {{3, true, "F1"}, {43, false, "Help"}}},
      {"KNoTab", {{3, true, "NoTab"}}},
      {"Lleft", {{3, false, "left"}}},
      {"Ccentred only in the logo", {{3, false, "centred only in the logo"}}},
      {"Xother", {{3, false, "other"}}},
      {"B", {}},
      {"", {}},
  };
  for (const Case& c : cases) {
    HelpLineLayout layout = LayoutHelpLine(Line(c.line), w.data(), average, keyColumn, cxClient);
    std::vector<Run> runs;
    for (int i = 0; i < layout.runCount; ++i)
      runs.push_back({layout.runs[i].x, layout.runs[i].highlight,
                      std::string(layout.runs[i].text, layout.runs[i].length)});
    EXPECT_EQ(runs, c.runs) << c.line;
  }
}

}  // namespace

// The printed form byte for byte: pages, headers, line numbers, wrapping, tabs,
// form feeds and dump rows.
#include "print/print_layout.h"

#include <gtest/gtest.h>

#include <string>

#include "settings/options.h"

namespace {

std::string Lay(const PrintLayoutSettings& s, const std::string& text,
                const std::string& header = "", std::int64_t firstLine = 0) {
  PrintLayout layout(s, header);
  layout.StartCopy(Line{firstLine});
  layout.PutText(reinterpret_cast<const BYTE*>(text.data()), text.size());
  layout.EndCopy();
  return std::string(layout.output.Text());
}

PrintLayoutSettings Plain() {
  PrintLayoutSettings s;
  s.pageEject = false;
  return s;
}

// A row of a table: the bytes of a range and what the port receives for them.
struct LayoutCase {
  const char* name;
  PrintLayoutSettings settings;
  std::string text;
  std::string printed;
};

TEST(PrintLayoutTest, TextForms) {
  PrintLayoutSettings numbers = Plain();
  numbers.lineNumbers = true;
  PrintLayoutSettings wrap20 = Plain();
  wrap20.wrapLines = true;
  wrap20.charsPerLine = 20;
  PrintLayoutSettings eject = Plain();
  eject.pageEject = true;
  const std::string line45(45, 'x');
  const std::string blanks10(10, ' ');
  const LayoutCase cases[] = {
      {"empty range", Plain(), "", "\r\n"},
      {"empty range with eject", eject, "", "\r\n\f"},
      {"CR LF lines", Plain(), "one\r\ntwo\r\n", "one\r\ntwo\r\n\r\n"},
      {"LF lines", Plain(), "one\ntwo\n", "one\r\ntwo\r\n\r\n"},
      {"LF, CR LF and a lone CR", Plain(), "a\nb\r\nc\rd", "a\r\nb\r\nc\r\nd\r\n"},
      {"LF then CR is two line ends", Plain(), "a\n\rb", "a\r\n\r\nb\r\n"},
      {"numbered LF lines", numbers, "a\n\nc\n",
       "1         a\r\n2         \r\n3         c\r\n\r\n"},
      {"numbers and the lone last one", numbers, "a\r\nb\r\nc\r\n",
       "1         a\r\n2         b\r\n3         c\r\n4         \r\n"},
      {"tab after the number field", numbers, "\tx", "1" + std::string(15, ' ') + "x\r\n"},
      {"tab from column 3", Plain(), "abc\tx", "abc     x\r\n"},
      {"Ctrl-Z prints nothing", Plain(),
       "a\x1a"
       "b",
       "ab\r\n"},
      {"45 characters wrapped at 20", wrap20, line45,
       std::string(20, 'x') + "\r\n" + blanks10 + std::string(20, 'x') + "\r\n" + blanks10 +
           std::string(5, 'x') + "\r\n"},
      {"exactly the width, then a line end", wrap20, std::string(20, 'y') + "\r\nz",
       std::string(20, 'y') + "\r\n" + blanks10 + "\r\nz\r\n"},
      {"exactly the width at the end", wrap20, std::string(20, 'y'), std::string(20, 'y') + "\r\n"},
      {"8-bit bytes unchanged", Plain(), "\xe9\x80", "\xe9\x80\r\n"},
  };
  for (const LayoutCase& c : cases) EXPECT_EQ(Lay(c.settings, c.text), c.printed) << c.name;
}

// In UTF-8 text a column is a cell as the view has it: a wrap never cuts a
// character, a wide one that would reach past the edge begins the next line, a
// combining mark stays with its letter, and a byte that begins no character is
// one cell. The bytes go out unchanged, whether laid out whole or byte by byte.
TEST(PrintLayoutTest, Utf8TextWrapsWholeCharacters) {
  PrintLayoutSettings utf8 = Plain();
  utf8.utf8 = true;
  utf8.wrapLines = true;
  utf8.charsPerLine = 5;
  PrintLayoutSettings ascii = utf8;
  ascii.utf8 = false;
  PrintLayoutSettings narrow = utf8;
  narrow.charsPerLine = 3;
  PrintLayoutSettings unwrapped = Plain();
  unwrapped.utf8 = true;
  const std::string indent(10, ' ');
  const std::string e = "\xc3\xa9";         // é, two bytes
  const std::string wide = "\xe6\x97\xa5";  // 日, three bytes in two cells
  const std::string acute = "\xcc\x81";     // a combining mark, no cell of its own
  const LayoutCase cases[] = {
      {"two-byte characters at the edge", utf8, e + e + e + e + e + e + e,
       e + e + e + e + e + "\r\n" + indent + e + e + "\r\n"},
      {"the same bytes counted as bytes", ascii, e + e + e + e,
       e + e + "\xc3\r\n" + indent + "\xa9" + e + "\r\n"},
      {"a wide character at the edge", utf8, "abcd" + wide + "x",
       "abcd\r\n" + indent + wide + "x\r\n"},
      {"a wide character that just fits", utf8, "abc" + wide + "x",
       "abc" + wide + "\r\n" + indent + "x\r\n"},
      {"a combining mark at the edge", narrow, "abe" + acute + "c",
       "abe" + acute + "\r\n" + indent + "c\r\n"},
      {"invalid bytes, one cell each", narrow,
       "\xff\xfe\xc3"
       "abc",
       "\xff\xfe\xc3\r\n" + indent + "abc\r\n"},
      {"a sequence the range cuts short", narrow, "ab\xe6\x97", "ab\xe6\r\n" + indent + "\x97\r\n"},
      {"a tab after a wide character", unwrapped, wide + "\tx",
       wide + std::string(6, ' ') + "x\r\n"},
      {"a tab after the same bytes counted as bytes", Plain(), wide + "\tx",
       wide + std::string(5, ' ') + "x\r\n"},
  };
  for (const LayoutCase& c : cases) {
    EXPECT_EQ(Lay(c.settings, c.text), c.printed) << c.name;
    PrintLayout bytewise(c.settings, "");
    bytewise.StartCopy(Line{0});
    for (char b : c.text) bytewise.PutText(reinterpret_cast<const BYTE*>(&b), 1);
    bytewise.EndCopy();
    EXPECT_EQ(bytewise.output.Text(), c.printed) << c.name << ", byte by byte";
  }
  // Only the text display reads UTF-8; a dump prints as it always has.
  PrinterOptions o{};
  EXPECT_TRUE(JobLayoutSettings(o, 8, DISPLAY_TEXT | DISPLAY_UTF8).utf8);
  EXPECT_FALSE(JobLayoutSettings(o, 8, DISPLAY_HEX | DISPLAY_UTF8).utf8);
  EXPECT_FALSE(JobLayoutSettings(o, 8, DISPLAY_TEXT).utf8);
}

// A CR LF pair split between two pieces is still one line end.
TEST(PrintLayoutTest, PairAcrossPieces) {
  PrintLayout layout(Plain(), "");
  layout.StartCopy(Line{0});
  layout.PutText(reinterpret_cast<const BYTE*>("a\r"), 2);
  layout.PutText(reinterpret_cast<const BYTE*>("\nb"), 2);
  layout.EndCopy();
  EXPECT_EQ(layout.output.Text(), "a\r\nb\r\n");
}

TEST(PrintLayoutTest, WrappedNumberedLinesNumberOnlyTheirFirstPart) {
  PrintLayoutSettings s = Plain();
  s.lineNumbers = true;
  s.wrapLines = true;
  s.charsPerLine = 14;
  EXPECT_EQ(Lay(s, "abcdefgh\r\nz", "", 41), "42        abcd\r\n          efgh\r\n43        z\r\n");
}

// Numbers counted on from any first line, through every carry into a new digit.
TEST(PrintLayoutTest, NumbersCountOnThroughEveryCarry) {
  PrintLayoutSettings s = Plain();
  s.lineNumbers = true;
  auto field = [](std::int64_t n) {
    std::string text = std::to_string(n);
    return text + std::string(text.size() < 10 ? 10 - text.size() : 0, ' ');
  };
  for (std::int64_t first : {std::int64_t{0}, std::int64_t{8}, std::int64_t{98},
                             std::int64_t{999999998}, std::int64_t{9999999998}}) {
    EXPECT_EQ(Lay(s, "a\nb\nc\n", "", first), field(first + 1) + "a\r\n" + field(first + 2) +
                                                  "b\r\n" + field(first + 3) + "c\r\n\r\n")
        << first;
  }
}

TEST(PrintLayoutTest, TabIntervalZeroPutsNothing) {
  PrintLayoutSettings s = Plain();
  s.tabInterval = 0;
  EXPECT_EQ(Lay(s, "a\tb"), "ab\r\n");
}

// A page: the header line, two empty lines and linesPerPage body lines; form
// feeds from page 2 on.
TEST(PrintLayoutTest, PagesWithHeaders) {
  PrintLayoutSettings s = Plain();
  s.pageHeader = true;
  s.charsPerLine = 20;
  s.linesPerPage = 2;
  std::string header = HeaderTemplate(20, "", "f");
  EXPECT_EQ(header, std::string(10, ' ') + "f" + std::string(9, ' '));
  auto top = [&](int page) {
    std::string line = header;
    std::string text = "Page " + std::to_string(page);
    line.replace(20 - text.size(), text.size(), text);
    return line + "\r\n\r\n\r\n";
  };
  EXPECT_EQ(Lay(s, "1\r\n2\r\n3\r\n", header), top(1) + "1\r\n2\r\n" + "\f" + top(2) + "3\r\n\r\n");
  // A form feed in the file starts a page at once and its lines count afresh.
  EXPECT_EQ(Lay(s, "1\f2\r\n3\r\n4", header),
            top(1) + "1\f" + top(2) + "2\r\n3\r\n\f" + top(3) + "4\r\n");
}

TEST(PrintLayoutTest, FiftySixBodyLinesAPage) {
  PrintLayoutSettings s = Plain();
  s.pageHeader = true;
  std::string text;
  for (int i = 0; i < 57; ++i) text += "L\r\n";
  std::string out = Lay(s, text, HeaderTemplate(80, "", "n"));
  std::size_t feed = out.find('\f');
  ASSERT_NE(feed, std::string::npos);
  std::string first = out.substr(0, feed);
  EXPECT_EQ(first.substr(0, 80).find("Page 1"), 74u);
  EXPECT_EQ(first.substr(80, 6), "\r\n\r\n\r\n");
  std::string body = first.substr(86);
  std::string expected;
  for (int i = 0; i < 56; ++i) expected += "L\r\n";
  EXPECT_EQ(body, expected);
  EXPECT_EQ(out.substr(feed + 1 + 74, 6), "Page 2");
  EXPECT_EQ(out.substr(feed + 1 + 86), "L\r\n\r\n");
}

TEST(PrintLayoutTest, HeaderNeverLeavesTheLine) {
  // Date at the left, the name centred over it, the page text over the name.
  EXPECT_EQ(HeaderTemplate(30, "12/31/99  1:05 pm", "/a/b"),
            "12/31/99  1:0/a/b" + std::string(13, ' '));
  EXPECT_EQ(HeaderTemplate(8, "12/31/99  1:05 pm", "n"), "12/3n/99");
  // A name longer than the line shows its end.
  EXPECT_EQ(HeaderTemplate(6, "", "/home/user/notes"), "/notes");
  EXPECT_EQ(HeaderTemplate(1, "", ""), " ");

  PrintLayoutSettings s = Plain();
  s.pageHeader = true;
  s.charsPerLine = 4;
  s.linesPerPage = 1;
  std::string out = Lay(s, "a\r\n", HeaderTemplate(4, "", "long/name"));
  EXPECT_EQ(out, "ge 1\r\n\r\n\r\na\r\n\fge 2\r\n\r\n\r\n\r\n");
}

TEST(PrintLayoutTest, UnusableWidthsPrintWithTheDefaults) {
  PrinterOptions o{};
  o.charsPerLine = 0;
  o.linesPerPage = -3;
  o.wrapLines = 1;
  PrintLayoutSettings s = JobLayoutSettings(o, 8, DISPLAY_TEXT);
  EXPECT_EQ(s.charsPerLine, 80);
  EXPECT_EQ(s.linesPerPage, 56);
  EXPECT_TRUE(s.wrapLines);
  PrintLayoutSettings hex = JobLayoutSettings(o, 8, DISPLAY_HEX | DISPLAY_7BIT | JOB_LINE_NUMBERS);
  EXPECT_TRUE(hex.hex && hex.sevenBit && hex.lineNumbers);
}

// Later copies start on a sheet of their own, with their own page and line numbers.
TEST(PrintLayoutTest, CopiesStartOnTheirOwnSheet) {
  for (bool eject : {false, true}) {
    PrintLayoutSettings s = Plain();
    s.pageEject = eject;
    s.lineNumbers = true;
    PrintLayout layout(s, "");
    for (int copy = 0; copy < 2; ++copy) {
      layout.StartCopy(Line{0});
      layout.PutText(reinterpret_cast<const BYTE*>("a"), 1);
      layout.EndCopy();
    }
    std::string one = std::string("1         a\r\n") + (eject ? "\f" : "");
    EXPECT_EQ(layout.output.Text(), one + (eject ? "" : "\f") + one) << eject;
  }
}

TEST(PrintLayoutTest, HexRows) {
  PrintLayoutSettings s = Plain();
  s.hex = true;
  s.linesPerPage = 2;
  PrintLayout layout(s, "");
  layout.StartCopy(Line{0});
  std::string bytes = "0123456789abcdef\x81Z";
  layout.PutHexRow(FileOffset{0}, reinterpret_cast<const BYTE*>(bytes.data()), 16);
  layout.PutHexRow(FileOffset{16}, reinterpret_cast<const BYTE*>(bytes.data() + 16), 2);
  layout.PutHexRow(FileOffset{32}, reinterpret_cast<const BYTE*>(bytes.data()), 1);
  layout.EndCopy();
  EXPECT_EQ(layout.output.Text(),
            "0000:0000 3031323334353637 3839616263646566 0123456789abcdef\r\n"
            "0000:0010 815A                              .Z              \r\n"
            "\f"
            "0000:0020 30                                0               \r\n"
            "\r\n");
  PrintLayoutSettings seven = s;
  seven.sevenBit = true;
  PrintLayout masked(seven, "");
  masked.PutHexRow(FileOffset{0}, reinterpret_cast<const BYTE*>("\xc1"), 1);
  EXPECT_EQ(masked.output.Text().substr(44, 1), "A");
  // A file of 4 GiB or more prints every row with the wide address, as the screen shows it.
  PrintLayoutSettings wide = s;
  wide.fileSize = FileOffset{std::uint64_t{1} << 32};
  PrintLayout large(wide, "");
  large.PutHexRow(FileOffset{16}, reinterpret_cast<const BYTE*>(bytes.data()), 16);
  EXPECT_EQ(large.output.Text(),
            "0000:0000:0010 3031323334353637 3839616263646566 0123456789abcdef\r\n");
}

}  // namespace

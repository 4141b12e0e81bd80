// PrintLayout: the text and hexadecimal forms of a print job, byte for byte.
#include "print/print_layout.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

#include "document/formatting.h"
#include "platform/byte_vectors.h"
#include "settings/options.h"

namespace {

constexpr char CR = 13;
constexpr char LF = 10;
constexpr char FF = 12;
constexpr BYTE TAB = 9;
constexpr BYTE CTRL_Z = 26;
constexpr int INDENT = 10;

// Bytes that are not simply copied: everything else goes out unchanged.
constexpr std::array<bool, 256> SPECIAL = [] {
  std::array<bool, 256> table{};
  for (BYTE b : {TAB, BYTE{LF}, BYTE{FF}, BYTE{CR}, CTRL_Z}) table[b] = true;
  return table;
}();

// The number of plain bytes at p, at most room.
std::size_t PlainRunTail(const BYTE* p, std::size_t room) {
  std::size_t i = 0;
  // Only bytes up to Ctrl-Z can be special: sixteen at a time are tested for that.
  const Bytes16 highest = Splat16(CTRL_Z);
  for (; i + 16 <= room; i += 16) {
    for (std::uint32_t low = Mask(AtMost(Load16(p + i), highest)); low; low &= low - 1) {
      std::size_t at = i + static_cast<std::size_t>(__builtin_ctz(low));
      if (SPECIAL[p[at]]) return at;
    }
  }
  while (i < room && !SPECIAL[p[i]]) ++i;
  return i;
}

// The same, 32 bytes at a time: a printed line is mostly one run.
WIDE_VECTOR_CODE std::size_t PlainRunWide(const BYTE* p, std::size_t room) {
  const Bytes32 highest = Splat32(CTRL_Z);
  std::size_t i = 0;
  for (; i + 32 <= room; i += 32) {
    for (std::uint32_t low = Mask(AtMost(Load32(p + i), highest)); low; low &= low - 1) {
      std::size_t at = i + static_cast<std::size_t>(__builtin_ctz(low));
      if (SPECIAL[p[at]]) return at;
    }
  }
  return i + PlainRunTail(p + i, room - i);
}

std::size_t PlainRun(const BYTE* p, std::size_t room) {
  if (WideVectors()) return PlainRunWide(p, room);
  return PlainRunTail(p, room);
}

}  // namespace

PrintLayoutSettings JobLayoutSettings(const PrinterOptions& options, int tabInterval,
                                      USHORT jobMode) {
  PrintLayoutSettings s;
  s.charsPerLine = options.charsPerLine > 0 ? options.charsPerLine : 80;
  s.linesPerPage = options.linesPerPage > 0 ? options.linesPerPage : 56;
  s.tabInterval = tabInterval;
  s.pageHeader = options.pageHeader != 0;
  s.wrapLines = options.wrapLines != 0;
  s.pageEject = options.pageEject != 0;
  s.lineNumbers = (jobMode & JOB_LINE_NUMBERS) != 0;
  s.hex = (jobMode & DISPLAY_HEX) != 0;
  s.sevenBit = (jobMode & DISPLAY_7BIT) != 0;
  return s;
}

std::string HeaderTemplate(std::int64_t charsPerLine, const char* dateText, const char* name) {
  auto width = static_cast<std::size_t>(std::max<std::int64_t>(charsPerLine, 1));
  std::string line(width, ' ');
  std::string date = dateText ? dateText : "";
  line.replace(0, std::min(date.size(), width), date, 0, std::min(date.size(), width));
  std::string text = name ? name : "";
  if (text.size() > width) text.erase(0, text.size() - width);
  // Integer halves, as the line is centred on paper.
  std::size_t at = width / 2 >= text.size() / 2 ? width / 2 - text.size() / 2 : 0;
  at = std::min(at, width - text.size());
  line.replace(at, text.size(), text);
  return line;
}

PrintLayout::PrintLayout(const PrintLayoutSettings& s, std::string header)
    : settings(s), headerTemplate(std::move(header)) {
  headerTemplate.resize(static_cast<std::size_t>(settings.charsPerLine), ' ');
}

void PrintLayout::StartCopy(Line firstLine) {
  bool laterCopy = copies++ > 0;
  column = 0;
  wrapped = false;
  pageLines = 0;
  page = 1;
  FormatLineNumber(firstLine.value() + 1, numberField);
  numberDigits = static_cast<int>(std::strcspn(numberField, " "));
  afterCr = false;
  if (laterCopy && !endedWithEject) output.push_back(FF);
  NewPage();
}

// The field of the next line's number, counted up in place: the lines of a
// job follow each other, and this costs less than formatting each number.
void PrintLayout::NextNumber() {
  int i = numberDigits - 1;
  for (; i >= 0 && numberField[i] == '9'; --i) numberField[i] = '0';
  if (i >= 0) {
    ++numberField[i];
  } else {
    std::memmove(numberField + 1, numberField, static_cast<std::size_t>(numberDigits));
    numberField[0] = '1';
    ++numberDigits;
  }
}

void PrintLayout::NewPage() {
  if (page > 1) output.push_back(FF);
  if (!settings.pageHeader) return;
  // Built afresh for every page from the template, so that a shorter page text
  // (page 1 of the next copy) leaves nothing of a longer one behind.
  pageHeader = headerTemplate;
  char number[32] = "Page ";
  auto end = std::to_chars(number + 5, number + sizeof number, page).ptr;
  std::size_t length = static_cast<std::size_t>(end - number);
  std::size_t width = pageHeader.size();
  std::size_t shown = std::min(length, width);
  pageHeader.replace(width - shown, shown, number + (length - shown), shown);
  output += pageHeader;
  output.append("\r\n\r\n\r\n");
}

void PrintLayout::PageTest() {
  if (pageLines >= settings.linesPerPage) {
    ++page;
    NewPage();
    pageLines = 0;
  }
}

void PrintLayout::EndLine(bool wrapping) {
  output.append("\r\n", 2);
  ++pageLines;
  if (wrapping) output.append(INDENT, ' ');
  column = 0;
  PageTest();
}

void PrintLayout::PutText(const BYTE* bytes, std::size_t count) {
  const BYTE* p = bytes;
  const BYTE* end = bytes + count;
  while (p < end) {
    if (column == 0 && !wrapped && settings.lineNumbers) {
      output.append(numberField, static_cast<std::size_t>(std::max(numberDigits, LINE_NUMBER_WIDTH)));
      NextNumber();
      column = LINE_NUMBER_WIDTH;
    }
    if (settings.wrapLines && column >= settings.charsPerLine) {
      wrapped = true;
      EndLine(true);
      continue;
    }
    wrapped = false;
    BYTE c = *p;
    bool lineFeedEnds = c == LF && !afterCr;
    afterCr = c == CR;
    if (!SPECIAL[c]) {
      // A run of plain bytes goes out in one piece, up to the end of the line
      // when lines wrap.
      std::size_t room = static_cast<std::size_t>(end - p);
      if (settings.wrapLines)
        room = std::min<std::size_t>(room, static_cast<std::size_t>(settings.charsPerLine - column));
      std::size_t run = PlainRun(p, room);
      output.append(reinterpret_cast<const char*>(p), run);
      column += static_cast<std::int64_t>(run);
      p += run;
      continue;
    }
    ++p;
    switch (c) {
      case TAB:
        if (settings.tabInterval > 0) {
          std::int64_t blanks = settings.tabInterval - column % settings.tabInterval;
          output.append(static_cast<std::size_t>(blanks), ' ');
          column += blanks;
        }
        break;
      case FF:
        ++page;
        NewPage();
        pageLines = 0;
        column = 0;
        break;
      case CR:
        EndLine(false);
        break;
      case LF:
        // The LF of a CR LF pair adds nothing; a LF of its own ends the line, as
        // in the files of this desktop.
        if (lineFeedEnds) EndLine(false);
        break;
      default:  // Ctrl-Z
        break;
    }
  }
}

void PrintLayout::PutHexRow(FileOffset offset, const BYTE* bytes, std::size_t count) {
  BYTE row[16];
  count = std::min<std::size_t>(count, 16);
  if (count < 16) {
    std::fill(std::copy_n(bytes, count, row), row + 16, BYTE{0});
    bytes = row;
  }
  // Formatted in place: a row copied from a buffer just written would wait for
  // those writes to land.
  std::size_t at = output.size();
  output.resize(at + HEX_ROW_BUFFER_SIZE + 1);
  char* text = output.data() + at;
  auto length = static_cast<std::size_t>(FormatHexRow(offset, bytes, static_cast<int>(count), settings.fileSize, text,
                                                       settings.sevenBit));
  text[length] = CR;
  text[length + 1] = LF;
  output.resize(at + length + 2);
  ++pageLines;
  PageTest();
}

void PrintLayout::EndCopy() {
  output.append("\r\n");
  if (settings.pageEject) output.push_back(FF);
  endedWithEject = settings.pageEject;
}

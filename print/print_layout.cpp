// PrintLayout: the text and hexadecimal forms of a print job, byte for byte.
#include "print/print_layout.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

#include "document/formatting.h"
#include "document/hex_row.h"
#include "platform/byte_vectors.h"
#include "platform/characters.h"
#include "platform/utf8.h"
#include "settings/options.h"

namespace {

constexpr char CR = 13;
constexpr char LF = 10;
constexpr char FF = 12;
constexpr BYTE TAB = 9;
constexpr BYTE CTRL_Z = 26;
constexpr int INDENT = 10;
// A run longer than this is laid out as several, so that every step fits in
// STEP_ROOM: a run, a tab's blanks, a line end with its indent or a number field.
constexpr std::size_t MAX_RUN = 4096;
constexpr std::size_t STEP_ROOM = MAX_RUN + 512;

// Bytes that end a plain run, by whether the text is UTF-8: the few that are not
// simply copied, and in UTF-8 text every byte of a character beyond ASCII too,
// whose cells are counted one character at a time.
constexpr std::array<std::array<bool, 256>, 2> STOPS = [] {
  std::array<std::array<bool, 256>, 2> table{};
  for (auto& stops : table)
    for (BYTE b : {TAB, BYTE{LF}, BYTE{FF}, BYTE{CR}, CTRL_Z}) stops[b] = true;
  for (int b = 0x80; b < 256; ++b) table[1][b] = true;
  return table;
}();

// The lanes of v that may stop a run: only bytes up to Ctrl-Z can, and in UTF-8
// text those from 0x80 on. Two vector steps, as the loop's one branch is
// whether a line ends here.
template <bool UTF8>
std::uint32_t RunStopCandidates(Bytes16 v) {
  std::uint32_t lanes = Mask(AtMost(v, Splat16(CTRL_Z)));
  if (UTF8) lanes |= Mask(v);
  return lanes;
}

// The first of the candidate lanes of the bytes at p that STOPS a run, or
// beyond when none does: a control byte that does not is rare.
template <bool UTF8>
std::size_t FirstRunStop(const BYTE* p, std::uint32_t candidates, std::size_t beyond) {
  for (; candidates; candidates &= candidates - 1) {
    auto at = static_cast<std::size_t>(__builtin_ctz(candidates));
    if (STOPS[UTF8][p[at]]) [[likely]]
      return at;
  }
  return beyond;
}

// Copies the run of bytes at p that STOPS lets through, at most room, to out;
// returns its length. Copying and looking
// are one pass, 32 bytes a step in vectors every x86-64 has, so that it is
// inlined into the layout's loop: a printed line is mostly one run.
template <bool UTF8>
std::size_t CopyRun(const BYTE* p, std::size_t room, char* out) {
  std::size_t i = 0;
  for (; i + 32 <= room; i += 32) {
    Bytes16 low = Load16(p + i);
    Bytes16 high = Load16(p + i + 16);
    Store16(out + i, low);
    Store16(out + i + 16, high);
    std::uint32_t candidates = RunStopCandidates<UTF8>(low) | RunStopCandidates<UTF8>(high) << 16;
    if (candidates) {
      std::size_t at = FirstRunStop<UTF8>(p + i, candidates, 32);
      if (at < 32) return i + at;
    }
  }
  if (i == room) return room;
  if (room >= 32) {
    // The last 32 bytes, some of them looked at already and free of stops.
    std::size_t from = room - 32;
    Bytes16 low = Load16(p + from);
    Bytes16 high = Load16(p + from + 16);
    Store16(out + from, low);
    Store16(out + from + 16, high);
    std::uint32_t candidates = RunStopCandidates<UTF8>(low) | RunStopCandidates<UTF8>(high) << 16;
    return from + FirstRunStop<UTF8>(p + from, candidates, 32);
  }
  // A short run: the bytes after it may not be readable.
  for (; i < room && !STOPS[UTF8][p[i]]; ++i) out[i] = static_cast<char>(p[i]);
  return i;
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
  s.utf8 = !s.hex && (jobMode & DISPLAY_UTF8) != 0;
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
  // The display's own limit; more would not fit a step.
  settings.tabInterval = std::min(settings.tabInterval, 255);
  shortAddresses = HexAddressLength(settings.fileSize) == 9;
  headerTemplate.resize(static_cast<std::size_t>(settings.charsPerLine), ' ');
}

void PrintLayout::StartCopy(Line firstLine) {
  bool laterCopy = copies++ > 0;
  column = 0;
  wrapped = false;
  pageLines = 0;
  page = 1;
  std::memset(numberField, ' ', sizeof numberField);
  FormatLineNumber(firstLine.value() + 1, numberField);
  numberDigits = static_cast<int>(std::strcspn(numberField, " "));
  afterCr = false;
  pendingCount = 0;
  if (laterCopy && !endedWithEject) output.Append(FF);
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
  if (page > 1) output.Append(FF);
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
  output.Append(pageHeader.data(), pageHeader.size());
  output.Append("\r\n\r\n\r\n", 6);
}

// The steps that begin in [p, stop), reading up to end for the rest of a UTF-8
// character. Returns where it stopped: stop, or short of it where the bytes end
// inside a character and more may come (unless last). The output pointer and
// the line's state are kept in locals, and handed back only around a new page:
// the loop runs once or twice for every line of the file.
template <bool UTF8>
const BYTE* PrintLayout::PutSteps(const BYTE* p, const BYTE* stop, const BYTE* end, bool last) {
  const std::int64_t width = settings.charsPerLine;
  const std::int64_t pageLength = settings.linesPerPage;
  const bool wrapLines = settings.wrapLines;
  const bool numbers = settings.lineNumbers;
  const int tabInterval = settings.tabInterval;
  std::int64_t col = column;
  std::int64_t lines = pageLines;
  bool continued = wrapped;
  bool crBefore = afterCr;
  char* out = output.Room(STEP_ROOM);
  char* limit = out + output.Spare();
  auto newPage = [&] {
    output.SetEnd(out);
    ++page;
    NewPage();
    lines = 0;
    out = output.Room(STEP_ROOM);
    limit = out + output.Spare();
  };
  auto endLine = [&](bool wrapping) __attribute__((always_inline)) {
    out[0] = CR;
    out[1] = LF;
    out += 2;
    if (wrapping) {
      std::memset(out, ' ', INDENT);
      out += INDENT;
    }
    col = 0;
    if (++lines >= pageLength) newPage();
  };
  while (p < stop) {
    if (static_cast<std::size_t>(limit - out) < STEP_ROOM) {
      output.SetEnd(out);
      out = output.Room(STEP_ROOM);
      limit = out + output.Spare();
    }
    if (col == 0 && !continued && numbers) {
      // The field is copied whole and only its length kept: one fixed-size copy.
      std::memcpy(out, numberField, NUMBER_FIELD_ROOM);
      out += std::max(numberDigits, LINE_NUMBER_WIDTH);
      if (numberField[numberDigits - 1] != '9')
        ++numberField[numberDigits - 1];
      else
        NextNumber();
      col = LINE_NUMBER_WIDTH;
    }
    BYTE c = *p;
    int length = 1;
    int cells = 1;
    if (UTF8 && c >= 0x80) {
      length = Utf8SequenceLength(p, static_cast<ULONG>(end - p));
      if (length == UTF8_NEEDS_MORE && !last) break;
      // A byte that begins no character stands alone, in one cell as the screen's mark.
      if (length <= 0)
        length = 1;
      else
        cells = CharacterCells(Utf8CodePoint(p, length));
    }
    // A character that would reach past the line's end begins the next line; one
    // of no width of its own stays with the character it marks.
    if (wrapLines && cells > 0 && (col >= width || (UTF8 && col > 0 && col + cells > width))) {
      continued = true;
      endLine(true);
      continue;
    }
    continued = false;
    if (!STOPS[UTF8][c]) {
      // A run of plain bytes goes out in one piece, up to the end of the line
      // when lines wrap.
      std::size_t room = std::min(static_cast<std::size_t>(stop - p), MAX_RUN);
      if (wrapLines) room = std::min(room, static_cast<std::size_t>(width - col));
      std::size_t run = CopyRun<UTF8>(p, room, out);
      out += run;
      col += static_cast<std::int64_t>(run);
      p += run;
      crBefore = false;
      // What ends the run is nearly always the line's end: it is handled at
      // once, unless the line may wrap before it or it begins a character.
      if (p == stop || wrapLines || (UTF8 && *p >= 0x80)) continue;
      c = *p;
    } else if (UTF8 && c >= 0x80) {
      std::memcpy(out, p, static_cast<std::size_t>(length));
      out += length;
      col += cells;
      p += length;
      crBefore = false;
      continue;
    }
    ++p;
    bool lineFeedEnds = c == LF && !crBefore;
    crBefore = c == CR;
    switch (c) {
      case LF:
        // The LF of a CR LF pair adds nothing; a LF of its own ends the line, as
        // in the files of this desktop.
        if (lineFeedEnds) endLine(false);
        break;
      case CR:
        endLine(false);
        break;
      case TAB:
        if (tabInterval > 0) {
          std::int64_t blanks = tabInterval - col % tabInterval;
          std::memset(out, ' ', static_cast<std::size_t>(blanks));
          out += blanks;
          col += blanks;
        }
        break;
      case FF:
        newPage();
        col = 0;
        break;
      default:  // Ctrl-Z
        break;
    }
  }
  output.SetEnd(out);
  column = col;
  pageLines = lines;
  wrapped = continued;
  afterCr = crBefore;
  return p;
}

// The character the last piece ended inside, completed from bytes (which moves
// past what it took), or kept waiting while bytes ends inside it too.
void PrintLayout::PutPending(const BYTE*& bytes, const BYTE* end, bool last) {
  BYTE joined[8];
  std::size_t held = static_cast<std::size_t>(pendingCount);
  std::size_t taken = std::min<std::size_t>(static_cast<std::size_t>(end - bytes), 4);
  std::memcpy(joined, pending, held);
  std::memcpy(joined + held, bytes, taken);
  const BYTE* done = PutSteps<true>(joined, joined + held, joined + held + taken, last);
  pendingCount = 0;
  if (done < joined + held) {
    // Still inside the character: all that was taken waits with it.
    pendingCount = static_cast<int>(joined + held + taken - done);
    std::memcpy(pending, done, static_cast<std::size_t>(pendingCount));
    bytes += taken;
    return;
  }
  bytes += done - (joined + held);
}

void PrintLayout::PutText(const BYTE* bytes, std::size_t count) {
  if (count == 0) return;
  const BYTE* end = bytes + count;
  if (!settings.utf8) {
    PutSteps<false>(bytes, end, end, true);
    return;
  }
  if (pendingCount > 0) {
    PutPending(bytes, end, false);
    if (pendingCount > 0) return;
  }
  const BYTE* done = PutSteps<true>(bytes, end, end, false);
  pendingCount = static_cast<int>(end - done);
  std::memcpy(pending, done, static_cast<std::size_t>(pendingCount));
}

void PrintLayout::PutHexRow(FileOffset offset, const BYTE* bytes, std::size_t count) {
  char* text = output.Room(HEX_ROW_BUFFER_SIZE + 1);
  std::size_t length;
  if (count >= 16 && shortAddresses) {
    // The row of nearly every job, formatted here without a call.
    WriteShortHexAddress(static_cast<std::uint32_t>(offset.value()), text);
    text[9] = ' ';
    WriteHexRowBody(bytes, settings.sevenBit, text + 10);
    length = HEX_ROW_LENGTH;
  } else {
    BYTE row[16];
    count = std::min<std::size_t>(count, 16);
    if (count < 16) {
      std::fill(std::copy_n(bytes, count, row), row + 16, BYTE{0});
      bytes = row;
    }
    length = static_cast<std::size_t>(FormatHexRow(offset, bytes, static_cast<int>(count),
                                                   settings.fileSize, text, settings.sevenBit));
  }
  text[length] = CR;
  text[length + 1] = LF;
  output.Commit(length + 2);
  if (++pageLines >= settings.linesPerPage) {
    ++page;
    NewPage();
    pageLines = 0;
  }
}

void PrintLayout::EndCopy() {
  // A character the range ends inside: its bytes stand alone.
  if (pendingCount > 0) {
    const BYTE* none = pending + pendingCount;
    PutPending(none, none, true);
  }
  output.Append("\r\n", 2);
  if (settings.pageEject) output.Append(FF);
  endedWithEject = settings.pageEject;
}

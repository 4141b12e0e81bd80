// The fast search against the line-by-line statement of its rules, on files and
// patterns the input makes: its first bytes choose the display (text, line
// numbers, 7 bits, dump rows), the case, the direction and where the search
// starts; then the pattern, and the file's bytes, which runs of blanks, of NUL
// bytes and of one byte (long lines) lengthen. Both must give the same hit.
#include <cstdint>
#include <fstream>
#include <string>

#include "document/search_scan.h"
#include "settings/options.h"
#include "tests/document/search_reference.h"
#include "tests/fuzz/fuzz_file.h"

namespace {

// The document each input is read into.
FileBuffer fileBuffer;
const std::string filePath = FuzzFilePath("search");

// The file from the rest of the input: a byte 0xF0 to 0xF3 followed by a count
// and a byte stands for a run of that byte (spaces, NUL bytes, TABs, or the
// byte itself), so that short inputs make long lines and long blank runs.
std::string FileBytes(const std::uint8_t* input, std::size_t size) {
  std::string file;
  for (std::size_t i = 0; i < size; ++i) {
    std::uint8_t b = input[i];
    if (b >= 0xF0 && b <= 0xF3 && i + 2 < size) {
      std::size_t count = (input[i + 1] + 1) * 4;
      const char fill[] = {' ', '\0', '\t', static_cast<char>(input[i + 2])};
      file.append(count, fill[b - 0xF0]);
      i += 2;
      continue;
    }
    file += static_cast<char>(b);
  }
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t size) {
  if (size < 6) return 0;
  const int mode = input[0] % 5;  // text, numbers, 7 bits, dump rows, dump rows in 7 bits
  const bool matchCase = input[0] & 0x10;
  const bool forward = input[0] & 0x20;
  const auto kind = static_cast<StartKind>(input[1] % 3);
  const int column = input[2] % 80;
  const std::size_t patternSize = 1 + input[3] % 12;
  const std::uint8_t startPick = input[4];
  if (size < 5 + patternSize) return 0;
  std::string pattern(reinterpret_cast<const char*>(input + 5), patternSize);
  // Line ends never show: the pattern holds only what a text can.
  for (char& c : pattern)
    if (c == '\n' || c == '\r' || c == '\0') c = ' ';
  std::string file = FileBytes(input + 5 + patternSize, size - 5 - patternSize);
  if (file.empty()) return 0;
  std::ofstream(filePath, std::ios::binary | std::ios::trunc) << file;

  SearchQuery q{};
  pattern.copy(q.pattern, SEARCH_PATTERN_MAX);
  q.length = static_cast<int>(pattern.size());
  q.matchCase = matchCase;
  if (!matchCase)
    for (int i = 0; i < q.length; ++i)
      if (q.pattern[i] >= 'a' && q.pattern[i] <= 'z') q.pattern[i] -= 32;
  q.hex = mode >= 3;
  q.sevenBit = mode == 2 || mode == 4;
  q.lineNumbers = mode == 1;
  displayOptions = DisplayOptions{};
  displayOptions.displayMode =
      static_cast<USHORT>((q.hex ? DISPLAY_HEX : DISPLAY_TEXT) | (q.sevenBit ? DISPLAY_7BIT : 0));
  displayOptions.lineNumbers = q.lineNumbers ? 1 : 0;

  LoadFuzzFile(fileBuffer, filePath, file.size());

  ViewRowCount limit = q.hex ? ViewRowsOf(RowsBefore(fileBuffer.fileSize.load()) + HexRowCount{1})
                             : ViewRowsOf(fileBuffer.linesAvailable.load());
  SearchRange range{};
  range.line = ViewRow{static_cast<std::int64_t>(startPick % (limit.value() + 1))} -
               ViewRowCount{forward ? 0 : 1};
  range.startKind = kind;
  range.column = column;
  range.forward = forward;
  range.lineLimit = limit;

  SearchFound reference = ReferenceSearch(fileBuffer, q, range);
  HFILE own = OpenFuzzFile(filePath);
  SearchFound fast = RunSearch(own, SnapshotDocument(fileBuffer), q, range, nullptr);
  DosClose(own);
  Check(fast.found == reference.found);
  if (fast.found)
    Check(fast.startLine == reference.startLine && fast.endLine == reference.endLine &&
          fast.startColumn == reference.startColumn &&
          fast.lastLineCount == reference.lastLineCount);
  FreeFileBuffer(fileBuffer);
  return 0;
}

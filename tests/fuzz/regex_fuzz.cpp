// The regular-expression search against a plain per-line PCRE2 match, on
// patterns and files the input makes: its first byte chooses the case, the
// view (text or dump rows) and, for text, UTF-8 characters or bytes, the next
// the pattern's length; then the pattern and the file's bytes. Any pattern PCRE2 takes must give
// the first hit that matching every line alone gives, never crash and never hang: a line that needs
// more work than the limit is passed over by both.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "document/formatting.h"
#include "document/pattern_search.h"
#include "settings/options.h"
#include "tests/fuzz/fuzz_file.h"

namespace {

FileBuffer fileBuffer;
const std::string filePath = FuzzFilePath("regex");

// The first match from the top, line by line; false when there is none, and
// *unknown when a line ran into the work limit before it.
bool FirstMatch(const std::string& file, const std::string& pattern, bool matchCase, bool utf8,
                std::uint64_t* start, std::uint64_t* stop, bool* unknown) {
  *unknown = false;
  int error = 0;
  PCRE2_SIZE offset = 0;
  std::uint32_t options = (matchCase ? 0 : PCRE2_CASELESS) |
                          (utf8 ? PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | PCRE2_UCP : 0);
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                   options, &error, &offset, nullptr);
  Check(code != nullptr);
  // Compiled as the search compiles it: the library's interpreter and its JIT
  // differ next to bytes that begin no character (the interpreter finds no `$`
  // after a line's last invalid byte), and the search runs the JIT.
  if (code) pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
  pcre2_match_data* data = pcre2_match_data_create_from_pattern(code, nullptr);
  pcre2_match_context* context = pcre2_match_context_create(nullptr);
  pcre2_set_match_limit(context, 100000);
  bool found = false;
  for (std::size_t lineStart = 0; lineStart < file.size() && !found && !*unknown;) {
    std::size_t lf = file.find('\n', lineStart);
    std::size_t lineEnd = lf == std::string::npos ? file.size() : lf;
    int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(file.data() + lineStart),
                         lineEnd - lineStart, 0, 0, data, context);
    if (rc >= 0) {
      PCRE2_SIZE* v = pcre2_get_ovector_pointer(data);
      *start = lineStart + v[0];
      *stop = lineStart + std::max(v[0], v[1]);
      found = true;
    } else if (rc != PCRE2_ERROR_NOMATCH) {
      *unknown = true;
    }
    lineStart = lineEnd + 1;
  }
  pcre2_match_context_free(context);
  pcre2_match_data_free(data);
  pcre2_code_free(code);
  return found;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t size) {
  if (size < 3) return 0;
  const bool matchCase = input[0] & 1;
  const bool hex = input[0] & 2;
  const bool utf8 = !hex && (input[0] & 4);
  const std::size_t patternSize = 1 + input[1] % 24;
  if (size < 2 + patternSize) return 0;
  std::string pattern(reinterpret_cast<const char*>(input + 2), patternSize);
  std::string file(reinterpret_cast<const char*>(input + 2 + patternSize), size - 2 - patternSize);
  if (file.empty() || pattern.find('\0') != std::string::npos) return 0;

  Pattern compiled;
  PatternError error;
  if (!MakePattern(PatternKind::REGEX, pattern.c_str(), matchCase, utf8, &compiled, &error))
    return 0;
  std::uint64_t start = 0, stop = 0;
  bool unknown = false;
  bool expected = FirstMatch(file, pattern, matchCase, utf8, &start, &stop, &unknown);
  if (unknown) return 0;

  std::ofstream(filePath, std::ios::binary | std::ios::trunc) << file;
  displayOptions = DisplayOptions{};
  displayOptions.displayMode = hex ? DISPLAY_HEX : DISPLAY_TEXT | (utf8 ? DISPLAY_UTF8 : 0);
  LoadFuzzFile(fileBuffer, filePath, file.size());

  SearchQuery q{};
  q.hex = hex;
  q.utf8 = utf8;
  ViewRowCount limit = hex ? ViewRowsOf(RowsBefore(fileBuffer.fileSize.load()) + HexRowCount{1})
                           : ViewRowsOf(fileBuffer.linesAvailable.load());
  HFILE own = OpenFuzzFile(filePath);
  PatternSearchStats stats;
  SearchFound found =
      RunPatternSearch(own, SnapshotDocument(fileBuffer), compiled, q,
                       {ViewRow{0}, StartKind::ALL, 0, true, limit}, nullptr, &stats);
  DosClose(own);
  if (stats.tooComplexLines == 0) {
    Check(found.found == expected);
    if (expected) {
      std::int64_t row = hex ? static_cast<std::int64_t>(start / 16)
                             : LineAtOffset(fileBuffer, FileOffset{start}).value();
      std::uint64_t rowStart = hex ? start / 16 * 16 : LineOffset(fileBuffer, Line{row}).value();
      int base = hex ? HexCharColumn(FileOffset{file.size()}) : 0;
      Check(found.startLine == ViewRow{row});
      Check(found.startColumn == base + static_cast<int>(start - rowStart));
    }
  }
  FreeFileBuffer(fileBuffer);
  return 0;
}

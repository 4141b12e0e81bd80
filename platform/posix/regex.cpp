// Regular expressions on PCRE2, with its JIT where the machine has it. The
// scanner is a second form of the pattern that runs over many lines at once,
// its ^ and $ at every line end; vectorscan (the portable Hyperscan) was tried
// there and dropped: the one Debian ships missed matches depending on where in
// memory the text started.
#include "platform/regex.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cstring>

#include "platform/utf8.h"

namespace {

// Enough for any pattern a person types on an ordinary line, small enough that
// one line's match ends in well under a second on a pathological pattern.
constexpr std::uint32_t MATCH_LIMIT = 5'000'000;
constexpr std::size_t JIT_STACK_START = 32 * 1024;
constexpr std::size_t JIT_STACK_MAX = 1024 * 1024;

// A match within one line is a match in the stretch of lines too, and one the
// stretch finds first names the line to settle, unless the pattern looks past
// its match (look-around could see the neighbouring lines), names the ends of
// the subject (\A, \z, \Z, \G: the line's to the matcher), or changes the
// options or line ends the scan relies on ((?-m), (*CR) and the like). Such a
// pattern is left to the matcher, line by line; what this takes for them in
// classes or quotes only costs speed.
bool ScansAsWritten(std::string_view pattern) {
  for (std::string_view form : {"(?=", "(?!", "(?<", "(?-", "(?^", "(*"})
    if (pattern.find(form) != std::string_view::npos) return false;
  for (std::size_t i = 0; i + 1 < pattern.size(); ++i) {
    if (pattern[i] != '\\') continue;
    char c = pattern[++i];
    if (c == 'A' || c == 'z' || c == 'Z' || c == 'G') return false;
  }
  return true;
}

pcre2_code* Compile(std::string_view pattern, uint32_t options, int* error, PCRE2_SIZE* offset) {
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                   options, error, offset, nullptr);
  // Without the JIT the interpreter matches the same, more slowly.
  if (code) pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
  return code;
}

}  // namespace

struct RegexProgram {
  pcre2_code* code = nullptr;
  pcre2_code* scanner = nullptr;  // null when the pattern is matched line by line only
  bool utf8 = false;

  ~RegexProgram() {
    pcre2_code_free(code);
    pcre2_code_free(scanner);
  }
};

struct RegexMatcher::Work {
  pcre2_match_data* data = nullptr;
  pcre2_match_data* scanData = nullptr;
  pcre2_match_context* context = nullptr;
  pcre2_jit_stack* stack = nullptr;

  ~Work() {
    pcre2_match_data_free(data);
    pcre2_match_data_free(scanData);
    pcre2_match_context_free(context);
    pcre2_jit_stack_free(stack);
  }
};

RegexCompileResult CompileRegex(std::string_view pattern, bool matchCase, bool utf8) {
  RegexCompileResult result;
  auto program = std::make_shared<RegexProgram>();
  int error = 0;
  PCRE2_SIZE offset = 0;
  uint32_t options = matchCase ? 0 : PCRE2_CASELESS;
  if (utf8) options |= PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | PCRE2_UCP;
  program->utf8 = utf8;
  program->code = Compile(pattern, options, &error, &offset);
  if (!program->code) {
    PCRE2_UCHAR message[256];
    pcre2_get_error_message(error, message, sizeof message);
    result.error = reinterpret_cast<const char*>(message);
    result.errorOffset = offset;
    if (utf8) {
      // The library says where in bytes and how the bytes fail; the user typed characters.
      if (error <= PCRE2_ERROR_UTF8_ERR1 && error >= PCRE2_ERROR_UTF8_ERR21)
        result.error = "this is not UTF-8";
      result.errorOffset = 0;
      for (std::size_t i = 0; i < offset && i < pattern.size(); ++i)
        result.errorOffset += !IsUtf8Continuation(static_cast<BYTE>(pattern[i]));
    }
    return result;
  }
  if (ScansAsWritten(pattern))
    program->scanner = Compile(pattern, options | PCRE2_MULTILINE, &error, &offset);
  result.program = std::move(program);
  return result;
}

bool RegexScans(const RegexProgram& program) {
  return program.scanner != nullptr;
}

RegexMatcher::RegexMatcher(std::shared_ptr<const RegexProgram> program)
    : program(std::move(program)), work(std::make_unique<Work>()) {
  work->data = pcre2_match_data_create_from_pattern(this->program->code, nullptr);
  if (this->program->scanner)
    work->scanData = pcre2_match_data_create_from_pattern(this->program->scanner, nullptr);
  work->context = pcre2_match_context_create(nullptr);
  pcre2_set_match_limit(work->context, MATCH_LIMIT);
  work->stack = pcre2_jit_stack_create(JIT_STACK_START, JIT_STACK_MAX, nullptr);
  if (work->stack) pcre2_jit_stack_assign(work->context, nullptr, work->stack);
}

RegexMatcher::~RegexMatcher() = default;

bool RegexMatcher::Scans() const {
  return work->scanData != nullptr;
}

bool RegexMatcher::Scan(const char* text, std::size_t length, Candidate candidate, void* context) {
  auto subject = reinterpret_cast<PCRE2_SPTR>(text);
  for (std::size_t from = 0; from <= length;) {
    int rc = pcre2_match(program->scanner, subject, length, from, 0, work->scanData, work->context);
    if (rc == PCRE2_ERROR_NOMATCH) return false;
    std::size_t end;
    if (rc < 0) {
      // Too much work over the stretch: every line from here on is a candidate.
      end = from < length && text[from] != '\n' ? from + 1 : from;
    } else {
      // Named by where it starts: a place inside the line that holds that
      // byte, or for an empty match before an LF the line that LF ends.
      std::size_t start = pcre2_get_ovector_pointer(work->scanData)[0];
      end = start < length && text[start] != '\n' ? start + 1 : start;
    }
    if (candidate(context, end)) return true;
    // On from the next line: the caller settles the whole line.
    std::size_t at = end == 0 || text[end - 1] == '\n' ? end : end - 1;
    const void* lf = at < length ? std::memchr(text + at, '\n', length - at) : nullptr;
    if (!lf) return false;
    from = static_cast<std::size_t>(static_cast<const char*>(lf) - text) + 1;
  }
  return false;
}

RegexResult RegexMatcher::Match(const char* line, std::size_t length, std::size_t from,
                                std::size_t* start, std::size_t* end) {
  if (from > length) return RegexResult::NO_MATCH;
  // Inside a character nothing starts, not even an empty match.
  if (program->utf8 && from < length) {
    const auto* bytes = reinterpret_cast<const BYTE*>(line);
    bool unsure = false;
    auto at = static_cast<ULONG>(from);
    ULONG lead = Utf8CutPoint(bytes, static_cast<ULONG>(length), at, &unsure);
    if (lead < at)
      from = lead + static_cast<ULONG>(
                        Utf8SequenceLength(bytes + lead, static_cast<ULONG>(length - lead)));
  }
  int rc = pcre2_match(program->code, reinterpret_cast<PCRE2_SPTR>(line), length, from, 0,
                       work->data, work->context);
  if (rc >= 0) {
    PCRE2_SIZE* vector = pcre2_get_ovector_pointer(work->data);
    *start = vector[0];
    *end = vector[1];
    // \K may set the start after the end; the match is then where it ended.
    if (*start > *end) *start = *end;
    return RegexResult::MATCH;
  }
  if (rc == PCRE2_ERROR_NOMATCH) return RegexResult::NO_MATCH;
  return RegexResult::TOO_COMPLEX;
}

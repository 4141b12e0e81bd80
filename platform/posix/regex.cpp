// Regular expressions on PCRE2 (with its JIT where the machine has it) and on
// vectorscan, which scans for what it can compile.
#include "platform/regex.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <hs.h>
#include <pcre2.h>

#include <cstring>

namespace {

// Enough for any pattern a person types on an ordinary line, small enough that
// one line's match ends in well under a second on a pathological pattern.
constexpr std::uint32_t MATCH_LIMIT = 5'000'000;
constexpr std::size_t JIT_STACK_START = 32 * 1024;
constexpr std::size_t JIT_STACK_MAX = 1024 * 1024;

// \A, \z, \Z and \G name the ends of the subject: within a line to the matcher,
// of the whole stretch to the scanner, which would then miss lines. A pattern
// that may hold them is left to the matcher (escapes inside classes or quotes
// only cost speed here).
bool NamesSubjectEnds(std::string_view pattern) {
  for (std::size_t i = 0; i + 1 < pattern.size(); ++i) {
    if (pattern[i] != '\\') continue;
    char c = pattern[++i];
    if (c == 'A' || c == 'z' || c == 'Z' || c == 'G') return true;
  }
  return false;
}

}  // namespace

struct RegexProgram {
  pcre2_code* code = nullptr;
  hs_database_t* database = nullptr;  // null when vectorscan took neither form

  ~RegexProgram() {
    pcre2_code_free(code);
    hs_free_database(database);
  }
};

struct RegexMatcher::Work {
  pcre2_match_data* data = nullptr;
  pcre2_match_context* context = nullptr;
  pcre2_jit_stack* stack = nullptr;
  hs_scratch_t* scratch = nullptr;

  ~Work() {
    pcre2_match_data_free(data);
    pcre2_match_context_free(context);
    pcre2_jit_stack_free(stack);
    hs_free_scratch(scratch);
  }
};

RegexCompileResult CompileRegex(std::string_view pattern, bool matchCase) {
  RegexCompileResult result;
  auto program = std::make_shared<RegexProgram>();
  int error = 0;
  PCRE2_SIZE offset = 0;
  program->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                matchCase ? 0 : PCRE2_CASELESS, &error, &offset, nullptr);
  if (!program->code) {
    PCRE2_UCHAR message[256];
    pcre2_get_error_message(error, message, sizeof message);
    result.error = reinterpret_cast<const char*>(message);
    result.errorOffset = offset;
    return result;
  }
  // Without the JIT the interpreter matches the same, more slowly.
  pcre2_jit_compile(program->code, PCRE2_JIT_COMPLETE);

  // The scanner reports every end of a match, also of one that runs over line
  // ends; the matcher then rejects those. What vectorscan cannot compile
  // exactly (back-references, look-around) it may compile as a wider
  // prefilter, which still names every line that matches.
  if (!NamesSubjectEnds(pattern) && pattern.find('\0') == std::string_view::npos) {
    std::string text(pattern);
    unsigned flags = HS_FLAG_MULTILINE | (matchCase ? 0 : HS_FLAG_CASELESS);
    for (unsigned extra : {0u, unsigned{HS_FLAG_PREFILTER}}) {
      hs_compile_error_t* failure = nullptr;
      if (hs_compile(text.c_str(), flags | extra, HS_MODE_BLOCK, nullptr, &program->database,
                     &failure) == HS_SUCCESS)
        break;
      hs_free_compile_error(failure);
      program->database = nullptr;
    }
  }
  result.program = std::move(program);
  return result;
}

bool RegexScans(const RegexProgram& program) {
  return program.database != nullptr;
}

RegexMatcher::RegexMatcher(std::shared_ptr<const RegexProgram> program)
    : program(std::move(program)), work(std::make_unique<Work>()) {
  work->data = pcre2_match_data_create_from_pattern(this->program->code, nullptr);
  work->context = pcre2_match_context_create(nullptr);
  pcre2_set_match_limit(work->context, MATCH_LIMIT);
  work->stack = pcre2_jit_stack_create(JIT_STACK_START, JIT_STACK_MAX, nullptr);
  if (work->stack) pcre2_jit_stack_assign(work->context, nullptr, work->stack);
  if (this->program->database &&
      hs_alloc_scratch(this->program->database, &work->scratch) != HS_SUCCESS)
    work->scratch = nullptr;
}

RegexMatcher::~RegexMatcher() = default;

bool RegexMatcher::Scans() const {
  return work->scratch != nullptr;
}

namespace {

struct ScanContext {
  RegexMatcher::Candidate candidate;
  void* context;
  bool stopped = false;
};

int OnMatch(unsigned int, unsigned long long, unsigned long long to, unsigned int, void* context) {
  auto* scan = static_cast<ScanContext*>(context);
  if (!scan->candidate(scan->context, static_cast<std::size_t>(to))) return 0;
  scan->stopped = true;
  return 1;
}

}  // namespace

bool RegexMatcher::Scan(const char* text, std::size_t length, Candidate candidate, void* context) {
  ScanContext scan{candidate, context};
  hs_scan(program->database, text, static_cast<unsigned>(length), 0, work->scratch, OnMatch, &scan);
  return scan.stopped;
}

RegexResult RegexMatcher::Match(const char* line, std::size_t length, std::size_t from,
                                std::size_t* start, std::size_t* end) {
  if (from > length) return RegexResult::NO_MATCH;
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

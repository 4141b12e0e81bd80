// Regular expressions in the syntax users type (PCRE's), matched within the lines
// of a file as grep matches them: a scanner that runs over many lines at once and
// names the places where a match may end, and the exact matcher that settles one
// line. A program is read-only and may be shared by threads; a RegexMatcher holds
// one thread's working memory.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

struct RegexProgram;

struct RegexCompileResult {
  std::shared_ptr<const RegexProgram> program;  // null when the pattern does not compile
  std::string error;                            // why not, in the library's words
  std::size_t errorOffset = 0;                  // the character where it went wrong
};

// Letters compare ignoring case when matchCase is false. Without utf8 the
// pattern and the lines are bytes (case: A-Z only); with it they are UTF-8: a
// character matches whole, \w, \d and case know every script, and a byte that
// begins no character matches nothing, so that no file's bytes stop a search. A
// pattern that is not UTF-8 then does not compile.
RegexCompileResult CompileRegex(std::string_view pattern, bool matchCase, bool utf8);

// Whether the scanner takes the pattern; when it does not, every line is a
// candidate and only the exact matcher decides.
bool RegexScans(const RegexProgram& program);

enum class RegexResult {
  MATCH,
  NO_MATCH,
  TOO_COMPLEX  // the matcher's work limit ran out: neither answer is known
};

class RegexMatcher {
 public:
  explicit RegexMatcher(std::shared_ptr<const RegexProgram> program);
  ~RegexMatcher();
  RegexMatcher(const RegexMatcher&) = delete;
  RegexMatcher& operator=(const RegexMatcher&) = delete;

  bool Scans() const;

  // For text made of whole lines (each but perhaps the last ended by LF), calls
  // candidate(context, end) with offsets in increasing order, each naming a
  // line that may hold a match: the line that holds byte end - 1, or, when end
  // is 0 or follows an LF, the line that starts at end. Every line that holds a
  // match is named (others may be too), until candidate returns true. Returns
  // whether it did. Only when Scans().
  using Candidate = bool (*)(void* context, std::size_t end);
  bool Scan(const char* text, std::size_t length, Candidate candidate, void* context);

  // The leftmost match in line[0, length), which holds no LF, that starts at
  // from or later (for UTF-8, at the first character that begins there or
  // after); look-behind sees the bytes before from.
  RegexResult Match(const char* line, std::size_t length, std::size_t from, std::size_t* start,
                    std::size_t* end);

 private:
  struct Work;
  std::shared_ptr<const RegexProgram> program;
  std::unique_ptr<Work> work;
};

// Scan with a callable of the caller's: visit(end) returns true to stop.
template <typename Visit>
bool ScanRegex(RegexMatcher& matcher, const char* text, std::size_t length, Visit&& visit) {
  using Plain = std::remove_reference_t<Visit>;
  return matcher.Scan(
      text, length,
      [](void* context, std::size_t end) { return (*static_cast<Plain*>(context))(end); },
      const_cast<void*>(static_cast<const void*>(&visit)));
}

// The search for a regular expression or for a run of bytes: in the file's bytes,
// through a handle of its own, with no line texts. A regular expression matches
// within one line of the file (the bytes between two LFs, however the view cuts
// them); bytes match anywhere, across line ends and dump rows. A hit is given as
// the view's rows and columns, text or dump, as the literal search gives it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "document/search_scan.h"
#include "platform/regex.h"

enum class PatternKind { TEXT, REGEX, HEX_BYTES };

// What a search looks for beside the literal text of SearchQuery.
struct Pattern {
  PatternKind kind = PatternKind::TEXT;
  std::shared_ptr<const RegexProgram> regex;  // REGEX
  std::vector<BYTE> bytes;                    // HEX_BYTES
  // REGEX: as typed, and for which text: the UTF-8 display's characters or bytes.
  std::string text;
  bool matchCase = true;
  bool utf8 = false;
};

// Why a typed pattern cannot be searched for: a string of the table and its
// argument.
struct PatternError {
  ULONG stringId = 0;
  std::string argument;
};

// The pattern of kind that text asks for (TEXT needs nothing), a regular
// expression over the characters of the UTF-8 display when utf8, else over
// bytes; false with the error when the text does not compile or is no byte
// pattern.
bool MakePattern(PatternKind kind, const char* text, bool matchCase, bool utf8, Pattern* pattern,
                 PatternError* error);

struct PatternSearchStats {
  // Lines on which the regular expression needed more work than it may have,
  // and so were passed over.
  std::int64_t tooComplexLines = 0;
};

// The search of RunSearch for a REGEX or HEX_BYTES pattern: the candidates and
// the direction of range, the rows and columns of query's view (hex, line
// numbers); with a feed, forward on past the end of doc as the feed brings more.
// Any thread; a cancel request ends it with no hit.
SearchFound RunPatternSearch(HFILE file, const SearchDocument& doc, const Pattern& pattern,
                             const SearchQuery& query, const SearchRange& range,
                             SearchControl* control, PatternSearchStats* stats = nullptr,
                             const SearchFeed* feed = nullptr);

// RunSearch or RunPatternSearch, as the pattern's kind says.
SearchFound RunAnySearch(HFILE file, const SearchDocument& doc, const Pattern& pattern,
                         const SearchQuery& query, const SearchRange& range, SearchControl* control,
                         PatternSearchStats* stats = nullptr, const SearchFeed* feed = nullptr);

// The line-by-line search: every line fetched whole, upper-cased when case is
// ignored (in the UTF-8 display a character beyond ASCII folded where it is
// compared), its candidates tried one by one.
#include "tests/document/search_reference.h"

#include <cstring>

#include "document/file_buffer.h"
#include "document/formatting.h"
#include "document/utf8_case.h"

namespace {

// Searches by brute force: ReferenceSearch walks the rows in the search's direction and hands
// candidate columns to ReferenceMatchAt, which fetches the row again and runs on into the rows
// below while the pattern lasts. Fetch changes only the text, so when case is ignored the pattern
// must arrive already folded.
struct Text {
  char text[LINE_TEXT_BUFFER_SIZE + HEX_ROW_BUFFER_SIZE];
  int length;
  int first;  // the first position searched: the character column in a dump row
};

Text Fetch(FileBuffer& fileBuffer, const SearchQuery& query, ViewRow n) {
  Text line{};
  line.length = query.hex ? GetHexRow(fileBuffer, HexRowOf(n), line.text)
                          : GetLineText(fileBuffer, LineOf(n), line.text);
  // A dump row is searched in its last 16 characters: a length of 60 gives columns 44 to 59.
  line.first = query.hex && line.length ? line.length - 16 : 0;
  if (!query.matchCase)
    for (int i = 0; i < line.length; ++i)
      if (line.text[i] >= 'a' && line.text[i] <= 'z') line.text[i] -= 32;
  return line;
}

}  // namespace

bool ReferenceMatchAt(FileBuffer& fileBuffer, const SearchQuery& query, ViewRow n, int column,
                      ViewRow* endLine, int* lastLineCount) {
  Text line = Fetch(fileBuffer, query, n);
  int pos = column;
  ViewRow current = n;
  bool afterSpace = false;
  int k = 0;
  while (k < query.length) {
    if (pos >= line.length) {
      line = Fetch(fileBuffer, query, ++current);
      if (line.length <= line.first) return false;
      pos = line.first;
      // A row end can stand for a pattern space but needs none: with a and b on two lines, both "a
      // b" and "ab" match.
      if (query.pattern[k] == ' ') {
        afterSpace = true;
        ++k;
      }
      continue;
    }
    // Blanks after a matched space are skipped, tabs too, so a second space in a row in the
    // pattern can only be met by a row end.
    if (afterSpace && (line.text[pos] == ' ' || line.text[pos] == '\t')) {
      ++pos;
      continue;
    }
    if (query.utf8 && !query.matchCase &&
        (static_cast<BYTE>(line.text[pos]) >= 0x80 || static_cast<BYTE>(query.pattern[k]) >= 0x80)) {
      BYTE folded[4];
      int length = 0;
      int taken = FoldUtf8Character(reinterpret_cast<const BYTE*>(line.text + pos),
                                    static_cast<ULONG>(line.length - pos), folded, &length);
      // Folding can change the length: E1 B2 80 folds to a two-byte letter, so pos moves by 3 and
      // k by 2. The length test keeps memcmp inside the pattern.
      if (k + length > query.length || std::memcmp(folded, query.pattern + k, length) != 0)
        return false;
      afterSpace = false;
      pos += taken;
      k += length;
      continue;
    }
    if (line.text[pos] != query.pattern[k]) return false;
    afterSpace = query.pattern[k] == ' ';
    ++pos;
    ++k;
  }
  *endLine = current;
  *lastLineCount = current == n ? pos - column : pos - line.first;
  return true;
}

SearchFound ReferenceSearch(FileBuffer& fileBuffer, const SearchQuery& query,
                            const SearchRange& range) {
  ViewRowCount step{range.forward ? 1 : -1};
  // lineLimit bounds where a match starts, not how far it runs on.
  for (ViewRow n = range.line; n >= ViewRow{0} && n < ViewRow{0} + range.lineLimit; n += step) {
    Text line = Fetch(fileBuffer, query, n);
    for (int i = 0; i < line.length - line.first; ++i) {
      int p = range.forward ? line.first + i : line.length - 1 - i;
      if (n == range.line && range.startKind == StartKind::AFTER && p <= range.column) continue;
      if (n == range.line && range.startKind == StartKind::BEFORE && p >= range.column) continue;
      bool folds = query.utf8 && !query.matchCase;
      // Where characters fold, equal ones may begin with different bytes, so this quick rejection
      // would lose hits.
      if (!folds && line.text[p] != query.pattern[0]) continue;
      ViewRow endLine;
      int count;
      if (ReferenceMatchAt(fileBuffer, query, n, p, &endLine, &count))
        return {true, n, endLine, p, count};
    }
  }
  return {};
}

// The search through the document's bytes: a copy of the published block table,
// the file read through a handle of its own in large chunks, a vectorised scan
// for the places where the pattern's first characters occur, and MatchAt's rules
// walked on the bytes only at those places, with the line structure (line ends,
// 255-byte cuts, number fields) worked out where the walk needs it. It never
// touches the file buffer's segments, so a file far larger than the segment
// budget is searched in bounded memory, and it may run on any thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <vector>

#include "platform/files.h"
#include "platform/positions.h"
#include "platform/threads.h"
#include "platform/types.h"

struct FileBuffer;

inline constexpr int SEARCH_PATTERN_MAX = 255;

// What is searched for, and in which of the view's texts.
struct SearchQuery {
  char pattern[SEARCH_PATTERN_MAX + 1];  // folded when case is ignored (FoldUtf8Text in utf8)
  int length;
  bool matchCase;
  bool hex;          // the character column of the dump rows, not the line texts
  bool sevenBit;     // bytes masked to 7 bits before they are shown
  bool utf8;         // text view only: the UTF-8 display, whose characters fold whole
  bool lineNumbers;  // text view only: the line-number field leads every line
};

// Which positions of the start line are candidates.
enum class StartKind {
  ALL,
  AFTER,  // only those after column
  BEFORE  // only those before column
};

// Rows are the view's: text lines, or dump rows in the hex view.
struct SearchRange {
  ViewRow line;  // the start row
  StartKind startKind;
  int column;              // for StartKind::AFTER and StartKind::BEFORE
  bool forward;            // rows visited upward from the start row, else downward
  ViewRowCount lineLimit;  // rows at or beyond it are not visited (the view's count)
};

struct SearchFound {
  bool found;
  ViewRow startLine;
  ViewRow endLine;
  int startColumn;
  int lastLineCount;
};

// Shared with the thread that runs the search.
struct SearchControl {
  std::atomic<bool> cancel{false};
  std::atomic<int> permille{0};  // how far through the lines to visit
  // Set while the search has reached the end of what is read and waits for the
  // reader to read on.
  std::atomic<bool> awaitingReader{false};
  // The characters the search's walks compared or skipped, when it has ended: a
  // measure of its work that does not depend on the machine.
  std::uint64_t walkSteps = 0;
  // Woken by Cancel, so that a search waiting for the reader hears it at once.
  RamSemaphore* wake = nullptr;

  void Cancel() {
    cancel.store(true);
    if (wake) DosSemClear(wake);
  }
};

// The document as a search sees it: the blocks published when it was taken.
struct SearchBlock {
  FileOffset fileOffset;
  ULONG byteCount;
  Line firstLine;
  ULONG lineCount;
  USHORT longestLength;       // of the block's lines, terminators included
  LineCount fileLinesBefore;  // the file's lines begun before the block
  bool startsInLine;          // its first piece continues the block before's last
};

struct SearchDocument {
  std::vector<SearchBlock> blocks;
  FileOffset endOffset{};  // just past the last byte with a line or row
  FileOffset fileSize{};   // sets where the dump rows' character column starts
  LineCount lines{};
  FileOffset expectedEnd{};  // the file's size as its reading began: where a search may go on to
};

// The published part of the file buffer, now; empty when no document is open.
SearchDocument SnapshotDocument(const FileBuffer& buffer);
// Appends the blocks published since doc was taken, up to the first `limit`;
// false when there are none. While the file is read, published blocks never
// change, so any thread may call it while the document stays open; once the
// follower may put a new last block in place, only inside the critical section.
bool AppendPublished(const FileBuffer& buffer, SearchDocument* doc,
                     std::size_t limit = static_cast<std::size_t>(-1));

// Waits until more of a document that is still read is published and appends
// it to doc; false once nothing more will come (the reader has ended, or the
// search was cancelled).
using SearchFeed = std::function<bool(SearchDocument& doc)>;

// Searches doc through file (a handle of its own) as MatchAt and SearchStep do
// line by line: the same hit, or none. A cancel request ends it early with no
// hit. With a feed, a search that reaches the end of doc (or a match that runs
// on past it) goes on with what the feed brings. Any thread.
SearchFound RunSearch(HFILE file, const SearchDocument& doc, const SearchQuery& query,
                      const SearchRange& range, SearchControl* control,
                      const SearchFeed* feed = nullptr);

// MatchAt through the same texts: whether the pattern matches at column of line
// (row), and where the match ends. For tests and single lines.
bool MatchTextAt(HFILE file, const SearchDocument& doc, const SearchQuery& query, ViewRow line,
                 int column, ViewRow* endLine, int* lastLineCount);

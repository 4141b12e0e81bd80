// StartSearch and SearchStep: where a search starts, the search itself on a
// thread of its own (so that a long one can show how far it is and be stopped),
// and what a hit does to searchHit and the view.
#include "document/search.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "document/document.h"
#include "document/file_buffer.h"
#include "document/formatting.h"
#include "document/utf8_case.h"
#include "platform/resources.h"
#include "platform/threads.h"
#include "resources/ids.h"
#include "settings/options.h"
#include "settings/status_message.h"

SearchHooks searchHooks;
LONG searchProgressDelayMs = 500;

namespace {

// One search on its thread. The main thread owns it and waits for the thread
// before it reads the result.
struct SearchJob {
  HFILE file;
  SearchDocument doc;
  SearchQuery query;
  Pattern pattern;
  SearchRange range;
  SearchControl control;
  SearchFound found;
  RamSemaphore done;
  SearchFeed feed;  // empty once the file has been read
  PatternSearchStats stats;
};

void SearchThread(void* argument) {
  auto* job = static_cast<SearchJob*>(argument);
  job->found = RunAnySearch(job->file, job->doc, job->pattern, job->query, job->range,
                            &job->control, &job->stats, job->feed ? &job->feed : nullptr);
  DosSemClear(&job->done);
  DosExit(EXIT_THREAD, 0);
}

}  // namespace

bool AwaitReadBlocks(Document& document, SearchControl& control, SearchDocument& doc) {
  FileBuffer& fb = document.fileBuffer;
  for (;;) {
    // Set before looking, so that a block published after the look clears it.
    DosSemSet(&fb.blocksPublished);
    bool reading = false;
    bool grew = false;
    {
      // The follower puts a new last block in place inside it, once reading
      // has ended: the entries are copied whole, and only those read.
      CriticalSection guard;
      reading = DosSemQuery(&document.ReaderActive);
      grew = AppendPublished(fb, &doc, reading ? NO_BLOCK : document.blocksRead.load());
    }
    if (grew) return true;
    if (!reading || control.cancel.load()) return false;
    DosSemWait(&fb.blocksPublished, SEM_INDEFINITE_WAIT);
  }
}

SearchQuery CurrentQuery(const SearchState& searchState) {
  SearchQuery query{};
  std::memcpy(query.pattern, searchState.searchPattern, sizeof query.pattern);
  query.length = searchState.patternLength;
  query.matchCase = searchState.matchCase != 0;
  query.hex = (displayOptions.displayMode & DISPLAY_HEX) != 0;
  query.sevenBit = (displayOptions.displayMode & DISPLAY_7BIT) != 0;
  query.utf8 = !query.hex && ShownTextForm() == TextForm::UTF8;
  query.lineNumbers = !query.hex && displayOptions.lineNumbers;
  if (query.utf8 && !query.matchCase)
    query.length = FoldUtf8Text(searchState.searchPattern, searchState.patternLength, query.pattern,
                                SEARCH_PATTERN_MAX);
  query.pattern[query.length] = '\0';
  return query;
}

bool FitPatternToQuery(SearchState& searchState, const SearchQuery& query, PatternError* error) {
  Pattern& pattern = searchState.pattern;
  if (pattern.kind != PatternKind::REGEX || pattern.utf8 == query.utf8) return true;
  Pattern again;
  if (!MakePattern(pattern.kind, pattern.text.c_str(), pattern.matchCase, query.utf8, &again,
                   error))
    return false;
  pattern = std::move(again);
  return true;
}

namespace {

// The search's own handle of the document, a second one of the file the reader
// opened (the name may lead to another file by now); the main thread's when
// none can be made (reads at an offset do not disturb each other).
HFILE OpenSearchFile(const FileBuffer& fb, bool* own) {
  HFILE file = 0;
  *own = DosDupHandle(fb.fileHandle, &file) != FALSE;
  return *own ? file : fb.fileHandle;
}

// Runs the search, showing its progress once it has taken a while. *cancelled
// tells whether the user stopped it, *stats what a regular expression passed
// over. While the file is still read, a search for text goes on with what the
// reader reads, to the end of the file.
SearchFound Search(Document& document, const SearchQuery& query, const Pattern& pattern,
                   const SearchRange& range, HWND owner, bool* cancelled,
                   PatternSearchStats* stats) {
  *cancelled = false;
  FileBuffer& fb = document.fileBuffer;
  if (!fb.blockTable) return {};
  auto job = std::make_unique<SearchJob>();
  job->doc = SnapshotDocument(fb);
  job->query = query;
  job->pattern = pattern;
  job->range = range;
  job->control.wake = &fb.blocksPublished;
  if (DosSemQuery(&document.ReaderActive)) {
    SearchJob* self = job.get();
    job->feed = [&document, self](SearchDocument& doc) {
      return AwaitReadBlocks(document, self->control, doc);
    };
    // The view's count is what is read so far, or an estimate: the lines beyond
    // are the file's too.
    if (range.forward) job->range.lineLimit = ViewRowCount{INT64_MAX};
  }
  bool own = false;
  job->file = OpenSearchFile(fb, &own);
  DosSemSet(&job->done);
  TID tid = DosCreateThread(SearchThread, job.get());
  if (!tid) {
    // Here the search cannot wait for the reader: what is read is all it sees.
    job->range.lineLimit = std::min(job->range.lineLimit, range.lineLimit);
    job->found = RunAnySearch(job->file, job->doc, job->pattern, job->query, job->range, nullptr,
                              &job->stats);
  } else {
    // With no delay the window shows even for a search that has already ended, so
    // that it shows whatever the machine's speed.
    if (searchProgressDelayMs == 0 || !WinMsgSemWait(&job->done, searchProgressDelayMs)) {
      RunningSearch running{job->query.pattern, &job->done, &job->control};
      if (!searchHooks.showProgress || !searchHooks.showProgress(owner, running))
        WinMsgSemWait(&job->done, SEM_INDEFINITE_WAIT);
    }
    DosWaitThread(tid, nullptr);
  }
  if (own) DosClose(job->file);
  *cancelled = job->control.cancel.load();
  *stats = job->stats;
  return *cancelled ? SearchFound{} : job->found;
}

}  // namespace

SearchResult StartSearch(Document& document, const char* text, USHORT forward, USHORT matchCase,
                         HWND owner, Pattern pattern) {
  SearchState& searchState = document.searchState;
  SearchState before = searchState;
  searchState.searchForward = forward;
  searchState.matchCase = matchCase;
  std::strncpy(searchState.searchPattern, text, SEARCH_PATTERN_MAX);
  searchState.searchPattern[SEARCH_PATTERN_MAX] = '\0';
  searchState.patternLength = static_cast<USHORT>(std::strlen(searchState.searchPattern));
  searchState.pattern = std::move(pattern);
  if (!matchCase) {
    for (char* c = searchState.searchPattern; *c; ++c)
      if (*c >= 'a' && *c <= 'z') *c = static_cast<char>(*c - 32);
  }
  SearchResult result = SearchStep(document, IDM_FIND, StartMode::FROM_VIEW, owner);
  if (result == SearchResult::CANCELLED) {
    // A search that never finished leaves Next and Reverse as they were.
    std::memcpy(before.dialogText, searchState.dialogText, sizeof before.dialogText);
    before.dialogForward = searchState.dialogForward;
    before.dialogMatchCase = searchState.dialogMatchCase;
    searchState = before;
  }
  return result;
}

SearchResult SearchStep(Document& document, USHORT command, StartMode startMode, HWND owner) {
  SearchState& searchState = document.searchState;
  SearchHit& searchHit = document.searchHit;
  USHORT forwardBefore = searchState.searchForward;
  if (command == IDM_REVERSE) searchState.searchForward = searchState.searchForward ? 0 : 1;
  bool forward = searchState.searchForward != 0;

  ViewRow top{};
  ViewRowCount visible{}, lineCount{};
  if (searchHooks.queryView) searchHooks.queryView(&top, &visible, &lineCount);

  SearchRange range{};
  range.forward = forward;
  range.lineLimit = lineCount;
  if (startMode == StartMode::FROM_VIEW) {
    range.line = forward ? top : std::min(top + visible, ViewRow{0} + lineCount - ViewRowCount{1});
    range.startKind = StartKind::ALL;
  } else if (forward) {
    range.line = searchHit.startLine;
    range.startKind = StartKind::AFTER;
    range.column = searchHit.startColumn.value();
  } else if (searchHit.startColumn > Column{0}) {
    range.line = searchHit.startLine;
    range.startKind = StartKind::BEFORE;
    range.column = searchHit.startColumn.value();
  } else {
    range.line = searchHit.startLine - ViewRowCount{1};  // none before row 0: the range is empty
    range.startKind = StartKind::ALL;
  }

  SearchQuery query = CurrentQuery(searchState);
  PatternError error;
  if (!FitPatternToQuery(searchState, query, &error)) {
    // Nothing was searched: the status line says why.
    searchState.searchForward = forwardBefore;
    char text[STATUS_MESSAGE_SIZE];
    WinLoadString(0, NULLHANDLE, error.stringId, sizeof text, text);
    SetStatusMessage((text + error.argument).c_str());
    return SearchResult::CANCELLED;
  }
  bool cancelled = false;
  PatternSearchStats stats;
  SearchFound found =
      Search(document, query, searchState.pattern, range, owner, &cancelled, &stats);
  if (cancelled) {
    // The user knows: no box to click away, only a word on the status line.
    searchState.searchForward = forwardBefore;
    char text[STATUS_MESSAGE_SIZE];
    WinLoadString(0, NULLHANDLE, IDS_SEARCHCANCELLED, sizeof text, text);
    SetStatusMessage(text);
    return SearchResult::CANCELLED;
  }
  // Lines the regular expression could not settle may hold what was sought:
  // a hit or "Cannot find" does not stand alone then.
  if (stats.tooComplexLines > 0) {
    char text[STATUS_MESSAGE_SIZE];
    WinLoadString(0, NULLHANDLE, IDS_REGEXTOOCOMPLEX, sizeof text, text);
    SetStatusMessage((text + std::to_string(stats.tooComplexLines)).c_str());
  }
  searchHit.fromView = 0;
  if (!found.found) {
    searchHit.active = 0;
    return SearchResult::NOT_FOUND;
  }
  searchHit.active = 1;
  searchHit.startLine = found.startLine;
  searchHit.endLine = found.endLine;
  searchHit.startColumn = Column{found.startColumn};
  searchHit.lastLineCount = static_cast<USHORT>(found.lastLineCount);
  // Beyond the start line the view follows the hit; so it does when the user
  // has scrolled the hit's line out of the window meanwhile.
  bool beyond = forward ? found.startLine > range.line : found.startLine < range.line;
  bool outside =
      found.startLine < top || found.startLine >= top + std::max(visible, ViewRowCount{1});
  if ((beyond || outside) && searchHooks.showLine) searchHooks.showLine(found.startLine);
  return SearchResult::FOUND;
}

int MatchAt(const Document& document, ViewRow line, int column, ViewRow* endLine,
            int* lastLineCount) {
  const FileBuffer& fb = document.fileBuffer;
  if (!fb.blockTable) return 0;
  bool own = false;
  HFILE file = OpenSearchFile(fb, &own);
  bool match = MatchTextAt(file, SnapshotDocument(fb), CurrentQuery(document.searchState), line,
                           column, endLine, lastLineCount);
  if (own) DosClose(file);
  return match ? 1 : 0;
}

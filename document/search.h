// Text search: the search state, StartSearch and SearchStep. The hit goes to the
// document's searchHit, which the painter highlights.
#pragma once

#include "document/pattern_search.h"
#include "document/search_scan.h"
#include "platform/positions.h"
#include "platform/threads.h"
#include "platform/window.h"

struct Document;

// Kept with the document; the dialog shows its choices again.
struct SearchState {
  char dialogText[SEARCH_PATTERN_MAX + 1] = "";
  USHORT dialogForward = 1;                         // 1 Forward, 0 Backward
  USHORT dialogMatchCase = 1;                       // 1 Match, 0 Ignore
  USHORT dialogRegex = 0;                           // 1: the text is a regular expression
  USHORT dialogHexBytes = 0;                        // 1: the text is hex bytes
  char searchPattern[SEARCH_PATTERN_MAX + 1] = "";  // upper-cased when case is ignored
  USHORT patternLength = 0;
  USHORT searchForward = 1;  // Reverse flips it
  USHORT matchCase = 1;
  Pattern pattern;  // a regular expression or bytes in place of searchPattern
};

// A search that runs on its thread, as its progress window follows it.
struct RunningSearch {
  const char* pattern;     // what is searched for, as the search compares it
  RamSemaphore* done;      // clears when the search has ended
  SearchControl* control;  // how far it got, and the request to stop
};

// The main view as the search needs it, and the window of a long search; the
// shell installs these.
struct SearchHooks {
  // The top row, the whole rows that fit the window, and the view's rows.
  void (*queryView)(ViewRow* topLine, ViewRowCount* visibleLines,
                    ViewRowCount* lineCount) = nullptr;
  // Scrolls the view so that row shows; the caller repaints.
  void (*showLine)(ViewRow line) = nullptr;
  // Shows how far search is, owned by owner, until it has ended; false when no
  // window could be made (the search then runs on unseen).
  bool (*showProgress)(HWND owner, RunningSearch& search) = nullptr;
};
extern SearchHooks searchHooks;

// The feed of a search started while the file is read: waits until the reader
// publishes more and appends it to doc; false once the reading has ended with
// nothing more, or the search is cancelled. What the follower reads after the
// reading is not the search's.
bool AwaitReadBlocks(Document& document, SearchControl& control, SearchDocument& doc);

// What the search state asks for, in the current display's texts.
SearchQuery CurrentQuery(const SearchState& searchState);
// Makes the state's regular expression again for query's text when it was made
// for the other (UTF-8 characters or bytes), as after the display changed; false
// with the error, the pattern as it was, when it does not compile for it.
bool FitPatternToQuery(SearchState& searchState, const SearchQuery& query, PatternError* error);

// Start modes of SearchStep.
enum class StartMode { FROM_HIT, FROM_VIEW };

// Results of StartSearch and SearchStep.
enum class SearchResult {
  NOT_FOUND,
  FOUND,
  CANCELLED  // the user stopped it: hit, view and state as before
};

// Takes the direction (1 forward) and case (1 match) and searches from the view,
// for text or for the pattern made of it (MakePattern). owner owns the progress
// window.
SearchResult StartSearch(Document& document, const char* text, USHORT forward, USHORT matchCase,
                         HWND owner = nullptr, Pattern pattern = {});

// command: IDM_FIND, IDM_NEXT or IDM_REVERSE (which flips the direction first).
// A search that runs longer than about half a second shows its progress in a
// window owned by owner, where Esc or Cancel stops it; a stopped search says so
// on the status line, with no box to answer. A search started while the file is
// read goes on to its end as the reader gets there.
SearchResult SearchStep(Document& document, USHORT command, StartMode startMode,
                        HWND owner = nullptr);

// Whether the pattern matches at column of line (row in the hex view) in the
// current view's texts, and where the match ends.
int MatchAt(const Document& document, ViewRow line, int column, ViewRow* endLine,
            int* lastLineCount);

// How long a search runs before it shows its progress window (0: every search
// shows it, however soon it ends).
extern LONG searchProgressDelayMs;

// The status line under the main view: where the view is in the file (the file
// line and piece of its top row or of the Mark cursor, the byte offset, how far
// through), how many lines there are, the display form, the tab interval, and
// the program's status message.
#pragma once

#include <cstdint>
#include <string>

#include "platform/types.h"
#include "platform/window.h"

struct Document;
struct TextView;

inline constexpr int STATUS_TEXT_SIZE = 200;

// What the status line tells.
struct StatusFacts {
  bool loaded = false;         // a document is open; without one only the form and tabs show
  std::int64_t fileLine = 0;   // from 1
  std::int64_t piece = 0;      // from 1: which part of a line longer than a row
  std::int64_t lineCount = 0;  // the file's lines counted so far
  bool reading = false;        // the count is still growing
  std::uint64_t offset = 0;
  std::uint64_t fileSize = 0;
  USHORT displayMode = 0;
  int tabInterval = 0;
  const char* message = "";
};

// The facts of view's row at the top or, in Mark mode, at the cursor.
StatusFacts QueryStatusFacts(Document& document, const TextView& view);

// The status text of facts into a buffer of STATUS_TEXT_SIZE bytes; returns its length.
int FormatStatusLine(const StatusFacts& facts, char* text);

// Registers the class and makes the status line of the main frame, shown when
// the display options say so. 0 when it cannot be made.
int CreateStatusLine(HAB hab, HWND frame);
// The frame's status line, null when it has none.
HWND StatusLineOf(HWND frame);
// Shows or hides it as displayOptions say; the client takes or gives its room.
void ShowStatusLine(HWND frame);
// Its height as made, for sizing a first window.
LONG StatusLineHeight(HWND frame);
// The view moved or the document changed: the status line says it at the next
// quiet moment, so that a run of scrolls costs one drawing of it.
void InvalidateStatusLine(HWND frame);

// What the frame's status line shows now ("" when it has drawn nothing).
std::string StatusLineText(HWND frame);

MRESULT STATUSPROC(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

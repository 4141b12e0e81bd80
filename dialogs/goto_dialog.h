// The Go To dialog (IDD_GOTO), run modally by Search > Go To with the main
// client window as its owner: a line in text display, a byte offset in hex
// display, or a percentage of the file in either.
#pragma once

#include <cstdint>
#include <string>

#include "platform/window.h"

struct FileBuffer;

enum class GoToKind { NONE, LINE, OFFSET };

// Where to go: a file line (from 1) or a byte offset.
struct GoToTarget {
  GoToKind kind = GoToKind::NONE;
  std::uint64_t value = 0;
};

// What a target is checked against: the file's lines counted so far, its size,
// and whether more lines are still being read.
struct GoToLimits {
  std::uint64_t fileLines = 0;
  std::uint64_t fileSize = 0;
  bool reading = false;
};

// The target typed, or the message (string id and the argument appended to it)
// that says why there is none. A line beyond those counted is a target while
// the file is read: it is reached when the reader gets there.
struct GoToAnswer {
  GoToTarget target;
  ULONG errorId = 0;
  std::string argument;
};

// Reads text as the dialog does: in text display a line number (decimal); in
// hex display an offset, decimal, hexadecimal after "0x" or in the dump's
// "XXXX:XXXX" form; in either a whole percentage of the file's bytes ("50%"),
// which gives the offset there. Blanks around the text do not count.
GoToAnswer ReadGoToText(const char* text, bool hex, const GoToLimits& limits);

// The dialog's createParams: the document's buffer and the display, in; the
// target, out (GoToKind::NONE when the user cancelled).
struct GoToRequest {
  FileBuffer* fileBuffer = nullptr;
  bool hex = false;
  bool reading = false;
  GoToTarget target;
};

MRESULT GOTODLG(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

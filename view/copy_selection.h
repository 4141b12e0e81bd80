// Copy: the selected text, as the window shows it, to the desktop's clipboard;
// and the same text offered as the primary selection.
#pragma once

#include <cstdint>

#include "platform/types.h"
#include "view/text_view.h"

// The clipboard block (and the primary selection's text) holds at most this many
// bytes, the terminating zero included: 16 MiB, as the limit message says.
inline constexpr ULONG CLIPBOARD_LIMIT = 16 * 1024 * 1024;

// What a gathering wrote and how far it went.
struct Gathered {
  ULONG bytes = 0;   // written before the zero
  bool cut = false;  // stopped because the next line did not fit
  // The rows it looked at, the one that stopped it included: its work, which
  // does not grow with the part of the range it never reached.
  std::int64_t rows = 0;
};

// Writes the text of range into block: each line (hex row) as displayed, with
// CR LF after every line the range runs on past (none after its end line), then
// a zero. Hex rows are taken whole; a text line is cut at the range's columns on
// its start and end lines; an end line after the start line that ends at column
// 0 contributes nothing. Gathering stops before the first line that would bring
// the text with its CR LF to size bytes or more (cut), and at the end of what
// has been read.
Gathered GatherSelection(FileBuffer& document, const SelectionRange& range, bool hex, char* block,
                         ULONG size);

// What view's selection covers in the display as it stands.
SelectionRange SelectedRange(const TextView& view);

// The Copy command: view's selection onto the clipboard, telling the user when
// it does not fit. owner owns the message boxes.
void CopySelection(const TextView& view, HWND owner);

// Offers view's selection as the primary selection; its text is gathered only
// when another program asks. Withdraw takes the offer back.
void OfferSelection(const TextView& view, HWND hwnd);
void WithdrawSelection(HWND hwnd);

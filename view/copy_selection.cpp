// CopySelection and the primary selection: one gathering of the selected lines as
// they are displayed, into one block allocated at its largest and shrunk at the
// end, so that nothing is reallocated while lines are appended.
#include "view/copy_selection.h"

#include <algorithm>
#include <cstring>

#include "document/file_buffer.h"
#include "document/file_lines.h"
#include "document/formatting.h"
#include "platform/clipboard.h"
#include "platform/memory.h"
#include "platform/window.h"
#include "resources/ids.h"
#include "settings/message_box.h"
#include "settings/options.h"
#include "view/line_advances.h"

namespace {

bool HexDisplay() {
  return (displayOptions.displayMode & DISPLAY_HEX) != 0;
}

// What the primary selection was offered for, so that its text can be made later
// (the window's own selection may be gone by then, as after a Copy). Select All
// is taken as the display shows the document when the text is asked for.
struct Offer {
  const TextView* view = nullptr;
  SelectionRange range;
  bool hex = false;
  bool all = false;
};
Offer offer;

// Select All copies the document whole, its last line's end included, as an
// editor's Select All does.
SelectionRange WholeDocument(const TextView& view) {
  SelectionRange all = SelectAllRange(view);
  return SelectionRange{all.startLine, all.endLine + ViewRowCount{1}, Column{0}, Column{0}};
}

// What Copy takes of view's selection.
SelectionRange CopiedRange(const TextView& view) {
  return view.selection.selectAll ? WholeDocument(view) : view.selection.range;
}

void ProvideOffer(char* buffer, ULONG size) {
  if (!offer.view || !offer.view->fileBuffer->documentName[0] ||
      (!offer.all && offer.hex != HexDisplay())) {
    if (size > 0) buffer[0] = 0;
    return;
  }
  SelectionRange range = offer.all ? WholeDocument(*offer.view) : offer.range;
  GatherSelection(*offer.view->fileBuffer, range, HexDisplay(), buffer, size);
}

}  // namespace

SelectionRange SelectedRange(const TextView& view) {
  return view.selection.selectAll ? SelectAllRange(view) : view.selection.range;
}

Gathered GatherSelection(FileBuffer& document, const SelectionRange& range, bool hex, char* block,
                         ULONG size) {
  Gathered gathered;
  ULONG& total = gathered.bytes;
  char text[std::max(LINE_TEXT_BUFFER_SIZE, HEX_ROW_BUFFER_SIZE)];
  bool continuing = false;  // this piece goes on with the file line of the one before
  for (ViewRow line = range.startLine; line <= range.endLine; ++line) {
    ++gathered.rows;
    bool first = line == range.startLine;
    bool last = line == range.endLine;
    // Nothing of an end line is selected when the selection stops at its start.
    if (last && !first && range.endColumn == Column{0}) break;
    int length;
    if (hex) {
      length = GetHexRow(document, HexRowOf(line), text);
      if (length == 0) break;  // beyond the last byte
    } else {
      if (LineOf(line) >= Line{0} + document.linesAvailable.load()) break;  // not read yet
      length = GetLineText(document, LineOf(line), text);
    }
    int from = 0;
    int to = length;
    if (!hex) {
      // A piece that goes on with a file line joins it without its blank number field.
      if (continuing && displayOptions.lineNumbers) from = std::min(LINE_NUMBER_WIDTH, length);
      if (first) from = std::min<int>(range.startColumn.value(), length);
      if (last) to = std::clamp<int>(range.endColumn.value(), from, length);
    }
    // As an editor copies: a line end only where the selection goes on past the
    // end of a file line, so that a selection inside a line pastes as that text
    // and nothing more, and a line cut into pieces pastes as the one line it is.
    bool runsOn = line < range.endLine;
    continuing = runsOn && !hex &&
                 LineOf(line + ViewRowCount{1}) < Line{0} + document.linesAvailable.load() &&
                 FileLineOf(document, LineOf(line + ViewRowCount{1})).piece > LineCount{0};
    if (continuing) runsOn = false;
    ULONG copied = static_cast<ULONG>(to - from);
    if (total + copied + (runsOn ? 2 : 0) >= size) {
      gathered.cut = true;
      break;
    }
    std::memcpy(block + total, text + from, copied);
    total += copied;
    if (runsOn) {
      block[total++] = '\r';
      block[total++] = '\n';
    }
  }
  if (size > 0) block[total] = 0;
  return gathered;
}

void CopySelection(const TextView& view, HWND owner) {
  SEL sel;
  if (!DosAllocSeg(CLIPBOARD_LIMIT, &sel, SEG_GIVEABLE)) {
    ShowMessageBox(owner, IDS_NOCLIPBOARDMEMORY, nullptr, MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  Gathered gathered = GatherSelection(*view.fileBuffer, CopiedRange(view), HexDisplay(),
                                      reinterpret_cast<char*>(MAKEP(sel)), CLIPBOARD_LIMIT);
  // What fitted still goes to the clipboard.
  if (gathered.cut) ShowMessageBox(owner, IDS_CLIPBOARDLIMIT, nullptr, MB_OK | MB_ICONASTERISK);
  DosReallocSeg(gathered.bytes + 1, sel);
  HAB hab = WinQueryAnchorBlock(owner);
  WinOpenClipbrd(hab);
  WinEmptyClipbrd(hab);
  WinSetClipbrdData(hab, sel, CF_TEXT, CFI_SELECTOR);
  WinCloseClipbrd(hab);
}

void OfferSelection(const TextView& view, HWND hwnd) {
  offer = Offer{&view, view.selection.range, HexDisplay(), view.selection.selectAll != 0};
  WinOfferPrimarySelection(WinQueryAnchorBlock(hwnd), ProvideOffer);
}

void WithdrawSelection(HWND hwnd) {
  WinOfferPrimarySelection(WinQueryAnchorBlock(hwnd), nullptr);
  offer = Offer{};
}

// STATUSPROC and the status text. The line is drawn only when the message loop
// is idle, and then only when its text changed, so that scrolling pays nothing
// for it but the notice.
#include "app/status_line.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string>

#include "app/main_window.h"
#include "app/shell.h"
#include "document/document.h"
#include "document/file_buffer.h"
#include "document/file_lines.h"
#include "document/formatting.h"
#include "platform/fonts.h"
#include "platform/graphics.h"
#include "platform/resources.h"
#include "resources/ids.h"
#include "settings/options.h"
#include "settings/status_message.h"
#include "view/display_metrics.h"
#include "view/text_view.h"

namespace {

// Paints a one-row text window from facts gathered afresh at each WM_PAINT. QueryStatusFacts reads
// the document and the main view, FormatStatusLine turns the facts into text, and OnPaint compares
// that text with what the window's StatusWindow record says was last drawn. The record hangs on
// the window from WM_CREATE to WM_DESTROY. Callers hold no pointer to it: they pass the frame, and
// StatusLineOf finds the window by its id.
constexpr char STATUS_CLASS[] = "Scanlet Status";
constexpr LONG STATUS_MARGIN = 2;  // pixels above and below the text

// What the window last drew, so that an unchanged text is not drawn again.
struct StatusWindow {
  std::string drawn;
  bool stale = true;  // a resize or a colour change: draw whatever the text
};

std::string Label(ULONG id) {
  char text[STATUS_TEXT_SIZE];
  WinLoadString(hab, NULLHANDLE, id, sizeof text, text);
  return text;
}

// Digits in groups of three: counts of millions are read at a glance.
std::string Grouped(std::uint64_t value) {
  // The largest 64-bit value has 20 digits. to_chars writes no terminator, so the length comes
  // from its end pointer.
  char digits[24];
  auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  std::string out;
  int count = static_cast<int>(end - digits);
  for (int i = 0; i < count; ++i) {
    // A comma goes in wherever the digits still to come are a multiple of three: 1234567 gets one
    // before the 2 and the 5, giving 1,234,567. The test on i keeps 123456 from starting with a
    // comma.
    if (i > 0 && (count - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

std::string FormName(USHORT mode) {
  // Hex wins when both bits are set; the 7-bit label is a suffix that any of the three forms can
  // take.
  std::string form = Label((mode & DISPLAY_HEX)    ? IDS_STATUS_HEX
                           : (mode & DISPLAY_UTF8) ? IDS_STATUS_UTF8
                                                   : IDS_STATUS_ASCII);
  if (mode & DISPLAY_7BIT) form += Label(IDS_STATUS_7BIT);
  return form;
}

// The view row whose position is told: the Mark cursor's in Mark mode.
ViewRow Told(const TextView& view) {
  if (!view.selection.markMode) return view.topLine;
  LONG height = std::max<LONG>(1, displayMetrics.lineHeight);
  // Window y grows upwards, so the row is counted down from the top edge. With a height of 400,
  // rows of 16 and the cursor at y 352, (400 - 352) / 16 - 1 is 2, the third row.
  LONG below = std::max<LONG>(0, (view.cyClient - view.cursorY) / height - 1);
  return view.topLine + ViewRowCount{below};
}

}  // namespace

StatusFacts QueryStatusFacts(Document& document, const TextView& view) {
  StatusFacts facts;
  facts.displayMode = displayOptions.displayMode;
  facts.tabInterval = displayOptions.tabInterval;
  facts.message = QueryStatusMessage();
  FileBuffer& fb = document.fileBuffer;
  // With no document only the display form, tab interval and message are filled in, and loaded
  // stays false, which makes FormatStatusLine leave out the position part.
  if (!fb.documentName[0] || !fb.blockTable) return facts;
  facts.loaded = true;
  facts.fileSize = fb.fileSize.load().value();
  facts.reading = document.ReaderActive.IsSet() != FALSE;
  facts.lineCount = fb.fileLinesAvailable.load().value();
  ViewRow row = Told(view);
  Line line;
  if (facts.displayMode & DISPLAY_HEX) {
    // The hex scroll range reaches past the last row in memory, so the offset is held to the bytes
    // available.
    FileOffset offset = std::min(OffsetOfRow(HexRowOf(row)), AvailableBytes(fb));
    facts.offset = offset.value();
    line = LineAtOffset(fb, offset);
  } else {
    // SetTopLine sets no upper limit, so the told row may lie below the last line; that last line
    // is then reported.
    line = std::min(LineOf(row), Line{0} + fb.linesAvailable.load() - LineCount{1});
    facts.offset = LineOffset(fb, line).value();
  }
  // The place counts file line and piece from 0, while the facts count both from 1.
  FileLinePlace place = FileLineOf(fb, line);
  facts.fileLine = place.fileLine.value() + 1;
  facts.piece = place.piece.value() + 1;
  return facts;
}

// Builds the whole text in a string first and cuts it only when copying, so no single part needs a
// length check of its own.
int FormatStatusLine(const StatusFacts& f, char* text) {
  constexpr const char* GAP = "   ";
  std::string out;
  if (f.loaded) {
    out = Label(IDS_STATUS_LINE) + Grouped(static_cast<std::uint64_t>(f.fileLine));
    // The first piece goes unmentioned, so a line that fits in one row shows just its number.
    if (f.piece > 1)
      out += Label(IDS_STATUS_PIECE) + Grouped(static_cast<std::uint64_t>(f.piece)) + ")";
    out += Label(IDS_STATUS_OF) + Grouped(static_cast<std::uint64_t>(f.lineCount));
    if (f.reading) out += Label(IDS_STATUS_READING);
    out += GAP + Label(IDS_STATUS_OFFSET);
    if (f.displayMode & DISPLAY_HEX) {
      char address[24];
      FormatHexAddress(FileOffset{f.offset}, FileOffset{f.fileSize}, address);
      out += address;
    } else {
      out += Grouped(f.offset);
    }
    // Rounds down: offset 1500 of 4000 shows 37%. An empty file shows 0% instead of dividing by
    // zero.
    std::uint64_t percent = f.fileSize ? f.offset * 100 / f.fileSize : 0;
    if (f.fileSize > 0 && f.offset >= f.fileSize) percent = 100;
    out += GAP + std::to_string(percent) + "%" + GAP;
  }
  out += FormName(f.displayMode) + GAP + Label(IDS_STATUS_TAB) + std::to_string(f.tabInterval);
  if (f.message && f.message[0]) out += GAP + std::string(f.message);
  // At most 199 bytes are kept, leaving room for the terminator. The message comes last, so a long
  // message loses its end before the position suffers.
  int length = static_cast<int>(std::min<std::size_t>(out.size(), STATUS_TEXT_SIZE - 1));
  std::memcpy(text, out.data(), length);
  text[length] = '\0';
  return length;
}

namespace {

StatusWindow* StateOf(HWND hwnd) {
  return static_cast<StatusWindow*>(WinQueryWindowPtr(hwnd, QWL_USER));
}

void OnPaint(HWND hwnd, StatusWindow& state) {
  char text[STATUS_TEXT_SIZE] = "";
  // The client is a sibling, reached through the common parent frame. Without it, or without its
  // main window record, the text stays empty.
  HWND client = WinWindowFromID(WinQueryWindow(hwnd, QW_PARENT), FID_CLIENT);
  if (MainWindow* w = client ? MainWindowOf(client) : nullptr)
    FormatStatusLine(QueryStatusFacts(w->document, w->mainView), text);
  RECTL update;
  // Begin and end paint run even when nothing is drawn, because they validate the update region;
  // without them WM_PAINT would keep coming.
  HPS hps = WinBeginPaint(hwnd, nullptr, &update);
  if (state.stale || state.drawn != text) {
    RECTL all;
    WinQueryWindowRect(hwnd, &all);
    // WinQuerySysColor returns RGB values, so the presentation space must be in RGB mode before
    // the fill and the text colour.
    GpiCreateLogColorTable(hps, LCOL_RESET, LCOLF_RGB, 0, 0, nullptr);
    WinFillRect(hps, &all, WinQuerySysColor(HWND_DESKTOP, SYSCLR_BACKGROUND, 0));
    GpiSetColor(hps, WinQuerySysColor(HWND_DESKTOP, SYSCLR_WINDOWTEXT, 0));
    FONTMETRICS metrics{};
    GpiQueryFontMetrics(hps, sizeof metrics, &metrics);
    // The baseline sits above the margin by the deepest descender, so letters such as g stay clear
    // of the lower edge.
    POINTL at{metrics.lAveCharWidth, STATUS_MARGIN + metrics.lMaxDescender};
    GpiCharStringAt(hps, &at, static_cast<LONG>(std::strlen(text)), text);
    state.drawn = text;
    state.stale = false;
  }
  WinEndPaint(hps);
}

}  // namespace

MRESULT STATUSPROC(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  // Null until WM_CREATE has stored the record and again after WM_DESTROY, hence the tests below.
  StatusWindow* state = StateOf(hwnd);
  switch (msg) {
    case WM_CREATE:
      WinSetWindowPtr(hwnd, QWL_USER, new StatusWindow);
      return 0;
    case WM_DESTROY:
      // The pointer is cleared before the record is deleted, so a later message finds null and not
      // freed memory.
      WinSetWindowPtr(hwnd, QWL_USER, nullptr);
      SetStatusMessageWindow(nullptr);
      delete state;
      return 0;
    case WM_PAINT:
      if (state) OnPaint(hwnd, *state);
      return 0;
    case WM_SIZE:
    case WM_SYSCOLORCHANGE:
      if (state) state->stale = true;
      WinInvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_TIMER:
      if (SHORT1FROMMP(mp1) == STATUS_MESSAGE_TIMER) ExpireStatusMessage();
      return 0;
    case WM_ERASEBACKGROUND:
      return TRUE;
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

int CreateStatusLine(HAB hab, HWND frame) {
  if (!WinRegisterClass(hab, STATUS_CLASS, STATUSPROC, 0, 0)) return 0;
  // Made with no size and not visible; the height is set below, once the font can be measured, and
  // ShowStatusLine decides on visibility.
  HWND line = WinCreateWindow(frame, STATUS_CLASS, nullptr, 0, 0, 0, 0, 0, frame, HWND_TOP,
                              FID_STATUSLINE, nullptr, nullptr);
  if (!line) return 0;
  // One row of the desktop's font, which the window draws in.
  HPS hps = WinGetPS(line);
  FONTMETRICS metrics{};
  GpiQueryFontMetrics(hps, sizeof metrics, &metrics);
  WinReleasePS(hps);
  // A font 16 pixels high gives a line of 20.
  WinSetWindowPos(line, nullptr, 0, 0, 0, metrics.lMaxBaselineExt + 2 * STATUS_MARGIN, SWP_SIZE);
  SetStatusMessageWindow(line);
  ShowStatusLine(frame);
  return 1;
}

HWND StatusLineOf(HWND frame) {
  return frame ? WinWindowFromID(frame, FID_STATUSLINE) : nullptr;
}

void ShowStatusLine(HWND frame) {
  // The flag is a negative one: the line shows when the bit is clear.
  if (HWND line = StatusLineOf(frame))
    WinShowWindow(line, (displayOptions.viewFlags & VIEW_NO_STATUS_LINE) ? FALSE : TRUE);
}

LONG StatusLineHeight(HWND frame) {
  SWP swp{};
  HWND line = StatusLineOf(frame);
  return line && WinQueryWindowPos(line, &swp) ? swp.cy : 0;
}

std::string StatusLineText(HWND frame) {
  HWND line = StatusLineOf(frame);
  StatusWindow* state = line ? StateOf(line) : nullptr;
  return state ? state->drawn : std::string();
}

// Does not set stale, so a paint that arrives at the same text ends after the comparison.
void InvalidateStatusLine(HWND frame) {
  if (HWND line = StatusLineOf(frame)) WinInvalidateRect(line, nullptr, FALSE);
}

// OpenHelp and HELPPROC: the help text loaded once, drawn line by line in the
// help colours, scrolled by its scroll bar and the keys that the bar takes.
#include "app/help_window.h"

#include <algorithm>

#include "app/shell.h"
#include "app/view_state.h"
#include "platform/fonts.h"
#include "platform/graphics.h"
#include "platform/resources.h"
#include "resources/ids.h"
#include "view/display_metrics.h"
#include "view/fonts.h"

// Shows one scrollable help window at a time, keeping its text, measurements, colours and view
// position in this shared state. OpenHelp creates the frame; the WM_CREATE this causes loads and
// measures the text, which gives PlaceHelpWindow the width it needs. Painting then lays out only
// the rows that need redrawing, while scroll messages and forwarded keys move the view. Closing
// the window drops its handles but keeps the loaded text for the next opening; DestroyHelpWindow
// drops both.
HelpState help;

namespace {

constexpr int TITLE_LENGTH = 80;
constexpr LONG HELP_ROWS = 15;

void QueryHelpColors() {
  help.background = WinQuerySysColor(HWND_DESKTOP, SYSCLR_HELPBACKGROUND, 0);
  help.text = WinQuerySysColor(HWND_DESKTOP, SYSCLR_HELPTEXT, 0);
  help.highlight = WinQuerySysColor(HWND_DESKTOP, SYSCLR_HELPHILITE, 0);
}

// Measured in the client's own (default) font, once per program run.
void LoadHelpText(HWND client) {
  // Stays set when the window closes, so a second opening skips the splitting and measuring and
  // keeps the width held in help.width.
  if (help.loaded) return;
  const RawResource* resource = DosGetResource(NULLHANDLE, RT_MARKUPTEXT, IDT_HELP);
  help.lineCount =
      resource ? SplitMarkupLines(resource->data, resource->size, help.lines, MARKUP_MAX_LINES) : 0;
  HPS hps = WinGetPS(client);
  LONG widths[256] = {};
  GpiQueryWidthTable(hps, 0, 256, widths);
  FONTMETRICS metrics{};
  GpiQueryFontMetrics(hps, sizeof metrics, &metrics);
  WinReleasePS(hps);
  HelpMeasure measure = MeasureHelpLines(help.lines, help.lineCount, widths, metrics.lAveCharWidth);
  help.widestKey = measure.widestKey;
  // Three average characters are added to the widest line to give the first frame width; WM_SIZE
  // later replaces this with the frame's actual width.
  help.width = 3 * metrics.lAveCharWidth + measure.widestLine;
  help.loaded = true;

  help.helpView = ViewState{};
  help.helpView.lineCount = ViewRowCount{help.lineCount};
  help.helpView.docWidth = measure.widestLine;
  help.helpView.docSize = resource ? resource->size : 0;
  help.helpView.vScrollScale = 1;
  help.helpView.hwndVScroll = WinWindowFromID(WinQueryWindow(client, QW_PARENT), FID_VERTSCROLL);
  help.helpView.vScrollMax =
      static_cast<SHORT>(std::max<LONG>(0, help.lineCount - VisibleLines(&help.helpView)));
  WinSendMsg(help.helpView.hwndVScroll, SBM_SETSCROLLBAR, MPFROMSHORT(0),
             MPFROM2SHORT(0, static_cast<USHORT>(help.helpView.vScrollMax)));
  WinEnableWindow(help.helpView.hwndVScroll, help.helpView.vScrollMax != 0);
}

void PaintHelp(HWND hwnd) {
  RECTL update;
  HPS hps = WinBeginPaint(hwnd, nullptr, &update);
  // The system colours are RGB values, so the presentation space must be in RGB mode before the
  // fill and before any GpiSetColor.
  GpiCreateLogColorTable(hps, LCOL_RESET, LCOLF_RGB, 0, 0, nullptr);
  WinFillRect(hps, &update, help.background);
  LONG fontId = static_cast<LONG>(fontChoice.fontId);
  if (fontId != 0) {
    CreateViewFont(hps, fontId, static_cast<SHORT>(fontChoice.faceIndex),
                   static_cast<SHORT>(fontChoice.sizeIndex), fontChoice.selection);
    GpiSetCharSet(hps, fontId);
  }
  // The font may have changed since the text was measured: the key column
  // follows the font drawn with.
  LONG widths[256] = {};
  GpiQueryWidthTable(hps, 0, 256, widths);
  // The widest key is measured again with the current widths, so LayoutHelpLine gets a key column
  // that fits this font.
  LONG keyColumn = MeasureChars(widths, help.widestKey.start, help.widestKey.length);
  LONG lineHeight = std::max<LONG>(1, displayMetrics.lineHeight);
  LONG average = displayMetrics.averageCharWidth;
  LONG cyClient = help.helpView.cyClient;
  LONG top = static_cast<LONG>(help.helpView.topLine.value());

  // Window y grows upwards while rows count downwards, hence the subtraction from cyClient. With
  // cyClient 240, lineHeight 16, top 10 and an update from y 100 to 200, first is 40/16 + 10 = 12
  // and last is 140/16 + 10 + 1 = 19, so rows 12 to 18 are drawn.
  LONG first = std::max<LONG>(0, (cyClient - update.yTop) / lineHeight + top);
  LONG last = std::min<LONG>(help.lineCount, (cyClient - update.yBottom) / lineHeight + top + 1);
  // The baseline lies maxDescender above the bottom of the row's cell: row 12 in that case starts
  // at 240 - 3 * 16 = 192, plus the descender.
  POINTL at{0, cyClient + displayMetrics.maxDescender - (first - top + 1) * lineHeight};
  for (LONG i = first; i < last; ++i, at.y -= lineHeight) {
    HelpLineLayout layout =
        LayoutHelpLine(help.lines[i], widths, average, keyColumn, help.helpView.cxClient);
    for (int r = 0; r < layout.runCount; ++r) {
      const HelpRun& run = layout.runs[r];
      GpiSetColor(hps, run.highlight ? help.highlight : help.text);
      at.x = run.x;
      GpiCharStringAt(hps, &at, run.length, run.text);
    }
  }
  if (fontId != 0) {
    // The font's set must be deselected before its id can be deleted.
    GpiSetCharSet(hps, 0);
    GpiDeleteSetId(hps, fontId);
  }
  WinEndPaint(hps);
}

// Needs an open window. The handles are cleared before WinDestroyWindow, so messages handled
// during the destruction find no help window recorded.
void CloseHelpWindow() {
  HWND frame = help.frame;
  help.frame = help.client = nullptr;
  help.helpView.hwndVScroll = nullptr;
  WinDestroyWindow(frame);
}

MRESULT OnChar(HWND hwnd, MPARAM mp1, MPARAM mp2) {
  USHORT flags = SHORT1FROMMP(mp1);
  if (flags & KC_KEYUP) return 0;
  if (flags & KC_VIRTUALKEY) {
    switch (SHORT2FROMMP(mp2)) {
      case VK_ESC:
        CloseHelpWindow();
        return 0;
      case VK_PAGEUP:
      case VK_PAGEDOWN:
      case VK_UP:
      case VK_DOWN:
        // The scroll bar turns these keys into scroll commands, which come back to HELPPROC as
        // WM_VSCROLL, so keys and mouse share one scrolling path.
        return WinSendMsg(help.helpView.hwndVScroll, WM_CHAR, mp1, mp2);
    }
  }
  return WinDefWindowProc(hwnd, WM_CHAR, mp1, mp2);
}

// Two rows above and two average characters right of the main frame's top right
// corner, moved wholly onto the screen.
void PlaceHelpWindow() {
  SWP main{};
  WinQueryWindowPos(hwndFrame, &main);
  LONG lineHeight = displayMetrics.lineHeight;
  LONG cy = HELP_ROWS * lineHeight + displayMetrics.maxDescender;
  LONG cx = help.width;
  // y is the bottom edge: with main.y 100, main.cy 300, lineHeight 16 and cy 244 it is 100 + 300 +
  // 32 - 244 = 188, which puts the top at 432, two rows above the main frame's 400.
  LONG y = main.y + main.cy + 2 * lineHeight - cy;
  LONG x = main.x + main.cx + 2 * displayMetrics.averageCharWidth - cx;
  LONG cxScreen = WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN);
  LONG cyScreen = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
  if (y + cy > cyScreen) y = cyScreen - cy;
  if (x + cx > cxScreen) x = cxScreen - cx;
  // Done after the upper limits, so a window larger than the screen starts at the left or bottom
  // edge instead of at a negative position.
  x = std::max<LONG>(0, x);
  y = std::max<LONG>(0, y);
  WinSetWindowPos(help.frame, HWND_TOP, x, y, cx, cy, SWP_SIZE | SWP_MOVE | SWP_ACTIVATE);
  WinShowWindow(help.frame, TRUE);
}

}  // namespace

// Returns 1 when the help window is open, whether just created or only activated, and 0 when it
// could not be created.
int OpenHelp() {
  if (help.frame) {
    WinSetActiveWindow(HWND_DESKTOP, help.frame);
    return 1;
  }
  char title[TITLE_LENGTH];
  WinLoadString(0, NULLHANDLE, IDS_HELPTITLE, sizeof title, title);
  ULONG flags = FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER | FCF_VERTSCROLL;
  HWND client = nullptr;
  // The title string serves as both the client's class name and the title bar text. The frame is
  // created hidden and without a size; PlaceHelpWindow sets both.
  HWND frame = WinCreateStdWindow(HWND_DESKTOP, FS_BORDER, &flags, title, title, WS_SYNCPAINT,
                                  NULLHANDLE, RT_MARKUPTEXT, &client);
  if (!frame) return 0;
  help.frame = frame;
  help.client = client;
  PlaceHelpWindow();
  return 1;
}

void DestroyHelpWindow() {
  if (help.frame) CloseHelpWindow();
  // Makes the next opening fetch, split and measure the text again.
  help.loaded = false;
  help.lineCount = 0;
  help.widestKey = MarkupLine{};
}

MRESULT HELPPROC(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_CREATE:
      LoadHelpText(hwnd);
      // A text loaded before belongs to a window that is gone.
      help.helpView.hwndVScroll = WinWindowFromID(WinQueryWindow(hwnd, QW_PARENT), FID_VERTSCROLL);
      QueryHelpColors();
      return 0;
    case WM_SYSCOLORCHANGE:
      QueryHelpColors();
      return 0;
    case WM_SIZE: {
      ResizeView(hwnd, mp2, &help.helpView);
      SWP frame{};
      // Remembers the width the user gave the frame, so that reopening the window uses it.
      if (WinQueryWindowPos(WinQueryWindow(hwnd, QW_PARENT), &frame) && frame.cx > 0)
        help.width = frame.cx;
      return 0;
    }
    case WM_CALCVALIDRECTS:
      // Rows are laid out from the top, so the pixels kept on a resize must stay aligned with the
      // top left corner.
      return CVR_ALIGNLEFT | CVR_ALIGNTOP;
    case WM_ACTIVATE:
      // The client needs the focus for keystrokes to reach OnChar.
      if (SHORT1FROMMP(mp1)) WinSetFocus(HWND_DESKTOP, hwnd);
      return 0;
    case WM_PAINT:
      PaintHelp(hwnd);
      return 0;
    case WM_CLOSE:
      CloseHelpWindow();
      return 0;
    case WM_VSCROLL:
      ScrollVertical(hwnd, SHORT2FROMMP(mp2), static_cast<SHORT>(SHORT1FROMMP(mp2)),
                     &help.helpView);
      return 0;
    case WM_HSCROLL:
      ScrollHorizontal(hwnd, SHORT2FROMMP(mp2), static_cast<SHORT>(SHORT1FROMMP(mp2)),
                       &help.helpView);
      return 0;
    case WM_ERASEBACKGROUND:
      return TRUE;
    case WM_CHAR:
      return OnChar(hwnd, mp1, mp2);
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

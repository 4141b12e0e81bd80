// CreateLogoWindow, MeasureLogo, PaintLogo, DrawLogoMark and BANNERPROC: the
// window that introduces the program and serves as its About box.
#include "logo/logo_window.h"

#include <algorithm>
#include <cstring>

#include "logo/logo_layout.h"
#include "platform/dialog.h"
#include "platform/fonts.h"
#include "platform/profile.h"
#include "platform/resources.h"
#include "resources/ids.h"
#include "view/fonts.h"

// Builds, measures, paints and runs a window that shows the About text with a picture or, failing
// that, a drawn title. CreateLogoWindow measures the contents before placing the window, and
// PaintLogo later draws from the sizes kept in the shared logo state. A nonzero logoTime marks the
// timed display: painting starts the timer on the main client, and a button press or
// EndLogoDisplay ends it. Hiding the window keeps it ready for ShowAbout, while closing destroys
// it, so that ShowAbout makes a new one.
LogoState logo;

namespace {

constexpr USHORT LOGO_RESOURCE_ID = 2;
constexpr COLOR LOGO_TEXT = 0x000080;  // dark blue
constexpr COLOR LOGO_BACKGROUND = 0xFFFFFF;
// The title font without the picture: face 2, size slots 3 and 0, bold.
constexpr SHORT TITLE_FACE = 2;
constexpr SHORT TITLE_SIZE = 3;
constexpr SHORT MARK_SIZE = 0;
constexpr LONG TITLE_FONT_ID = 1;
constexpr LONG MARK_FONT_ID = 2;
constexpr char TRADEMARK[] = "TM";

LONG TextWidth(const char* text, int length) {
  return MeasureChars(logo.widths, text, length);
}

// Width of text in a font of the title face; the default font when that face or
// size does not exist.
LONG TitleFontWidth(HPS hps, LONG id, SHORT size, const char* text, int length, LONG* lineHeight) {
  CreateViewFont(hps, id, TITLE_FACE, size, FONT_BOLD);
  GpiSetCharSet(hps, id);
  LONG widths[256] = {};
  GpiQueryWidthTable(hps, 0, 256, widths);
  FONTMETRICS metrics{};
  GpiQueryFontMetrics(hps, sizeof metrics, &metrics);
  if (lineHeight) *lineHeight = metrics.lMaxBaselineExt;
  // The default set is selected again first, because a set id cannot be deleted while it is in
  // use; DrawTitle can then create the same id anew.
  GpiSetCharSet(hps, 0);
  GpiDeleteSetId(hps, id);
  return MeasureChars(widths, text, length);
}

const MarkupLine* TitleLine() {
  for (int i = 0; i < logo.lineCount; ++i)
    if (logo.lines[i].Code() == MARKUP_TITLE) return &logo.lines[i];
  return nullptr;
}

void DrawTitle(HPS hps, const MarkupLine& line, LONG y) {
  const char* text = line.start + 1;
  int length = line.length - 1;
  // titleWidth covers the title and the trademark together, so the pair is centred: 120 pels in a
  // window of 400 start at 200 - 60 = 140.
  POINTL at{logo.cx / 2 - logo.titleWidth / 2, y};
  CreateViewFont(hps, TITLE_FONT_ID, TITLE_FACE, TITLE_SIZE, FONT_BOLD);
  GpiSetCharSet(hps, TITLE_FONT_ID);
  GpiCharStringAt(hps, &at, length, text);
  // Drawing the title moved the current position to its end, which is where the trademark begins,
  // raised by a quarter of a line.
  GpiQueryCurrentPosition(hps, &at);
  GpiSetCharSet(hps, 0);
  GpiDeleteSetId(hps, TITLE_FONT_ID);
  at.y += logo.lineHeight / 4;
  CreateViewFont(hps, MARK_FONT_ID, TITLE_FACE, MARK_SIZE, FONT_BOLD);
  GpiSetCharSet(hps, MARK_FONT_ID);
  GpiCharStringAt(hps, &at, 2, TRADEMARK);
  GpiSetCharSet(hps, 0);
  GpiDeleteSetId(hps, MARK_FONT_ID);
}

void SetButtonText(const char* text) {
  if (logo.button) WinSetWindowText(logo.button, text);
}

void ShowMainWindow() {
  WinShowWindow(logo.mainFrame, TRUE);
  WinSetActiveWindow(HWND_DESKTOP, logo.mainFrame);
}

void OnButton() {
  // The first press during the timed display only pauses it: the window stays and the button turns
  // to Continue. A press with no time running hides the window and brings up the main one.
  if (logo.logoTime != 0) {
    logo.logoTime = 0;
    WinStopTimer(WinQueryAnchorBlock(logo.mainClient), logo.mainClient, LOGO_TIMER_ID);
    SetButtonText(logo.continueText);
    return;
  }
  WinShowWindow(logo.window, FALSE);
  ShowMainWindow();
}

void OnClose() {
  DestroyLogoWindow();
  // Closed while the main window still waited behind it: nothing else would
  // ever show the main window.
  if (logo.mainFrame && !WinIsWindowVisible(logo.mainFrame)) ShowMainWindow();
}

// The size and place of the logo window, measured in its own presentation space.
void PlaceLogoWindow(HWND window) {
  LONG resolution[2] = {0, 0};
  DevQueryCaps(WinOpenWindowDC(window), CAPS_HORIZONTAL_RESOLUTION, 2, resolution);
  logo.xResolution = resolution[0];
  logo.yResolution = resolution[1];
  // Runs before PlaceLogo, which needs the contents' size, line height and descender. Afterwards
  // cx and cy are overwritten with the window's size, which painting and ShowAbout use.
  MeasureLogo(window, true);

  LogoRect place = PlaceLogo(logo.cx, logo.cy, logo.lineHeight, logo.maxDescender,
                             WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN),
                             WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN));
  logo.x = place.x;
  logo.y = place.y;
  logo.cx = place.cx;
  logo.cy = place.cy;
}

void BeginLogo(HWND mainFrame, HWND mainClient) {
  WinLoadString(0, NULLHANDLE, IDS_CONTINUE, sizeof logo.continueText, logo.continueText);
  WinLoadString(0, NULLHANDLE, IDS_PAUSE, sizeof logo.pauseText, logo.pauseText);
  logo.mainFrame = mainFrame;
  logo.mainClient = mainClient;
}

}  // namespace

void SetLogoOwner(HWND mainFrame, HWND mainClient) {
  BeginLogo(mainFrame, mainClient);
}

int CreateLogoWindow(int showLogo, HWND mainFrame, HWND mainClient) {
  char className[80];
  WinLoadString(0, NULLHANDLE, IDS_LOGOTITLE, sizeof className, className);
  BeginLogo(mainFrame, mainClient);

  ULONG flags = 0;
  HWND client = nullptr;
  HWND window = WinCreateStdWindow(HWND_DESKTOP, FS_DLGBORDER, &flags, className, className, 0,
                                   NULLHANDLE, LOGO_RESOURCE_ID, &client);
  if (!window) return 0;
  logo.window = window;
  logo.client = client;
  logo.logoPainted = 0;

  PlaceLogoWindow(client);
  WinSetWindowPos(window, HWND_TOP, logo.x, logo.y, logo.cx, logo.cy,
                  SWP_SIZE | SWP_MOVE | SWP_ACTIVATE);

  // A missing entry gives -1, which is nonzero and so still a timed display; with 0 no timer
  // starts and the window waits for the user.
  logo.logoTime = WinQueryProfileInt(0, "PM_ControlPanel", "LogoDisplayTime", -1);
  if (showLogo == 1) {
    WinShowWindow(window, TRUE);
    WinSetActiveWindow(HWND_DESKTOP, window);
  } else {
    logo.logoTime = 0;
  }

  LONG buttonCx = 12 * logo.averageCharWidth;
  LONG buttonCy = logo.lineHeight + logo.maxDescender + 4;
  // Made after logoTime is settled, since that picks the label. The style leaves the button hidden
  // until PaintLogo shows it.
  logo.button = WinCreateWindow(
      window, WC_BUTTON, logo.logoTime ? logo.pauseText : logo.continueText,
      BS_PUSHBUTTON | BS_DEFAULT, logo.cx / 2 - buttonCx / 2 + logo.averageCharWidth,
      logo.lineHeight, buttonCx, buttonCy, window, HWND_TOP, LOGO_BUTTON_ID, nullptr, nullptr);
  return 1;
}

void MeasureLogo(HWND window, bool loadPicture) {
  const RawResource* text = DosGetResource(NULLHANDLE, RT_MARKUPTEXT, IDT_ABOUT);
  logo.lineCount =
      text ? SplitMarkupLines(text->data, text->size, logo.lines, MARKUP_MAX_LINES) : 0;

  HPS hps = WinGetPS(window);
  if (logo.bitmap) GpiDeleteBitmap(logo.bitmap);
  logo.bitmap = nullptr;
  FONTMETRICS metrics{};
  GpiQueryFontMetrics(hps, sizeof metrics, &metrics);
  GpiQueryWidthTable(hps, 0, 256, logo.widths);
  logo.averageCharWidth = metrics.lAveCharWidth;
  // Kept at 1 or more because the title's rows are found by dividing by it.
  logo.lineHeight = std::max<LONG>(1, metrics.lMaxBaselineExt);
  logo.maxDescender = metrics.lMaxDescender;
  logo.externalLeading = metrics.lExternalLeading;

  LONG width = 0;
  for (int i = 0; i < logo.lineCount; ++i)
    width = std::max(width, TextWidth(logo.lines[i].start, logo.lines[i].length));
  logo.cx = width;
  logo.cy = (logo.lineCount + 1) * logo.lineHeight;

  // The picture's own size is known from its resource: its pixels, decoded and
  // scaled, are needed only by a window that draws them.
  const BitmapResource* picture = DosFindBitmap(IDB_LOGO);
  LONG cx = 0, cy = 0;
  if (picture && picture->cx > 0 && picture->cy > 0) {
    cx = picture->cx;
    cy = picture->cy;
    ScaleLogoPicture(logo.cx, &cx, &cy);
    if (loadPicture) {
      logo.bitmap = GpiLoadBitmap(hps, NULLHANDLE, IDB_LOGO, cx, cy);
      // A picture that fails to load counts as absent, so height is reserved for the title text
      // instead.
      if (!logo.bitmap) cx = cy = 0;
    }
  }
  logo.bitmapCx = cx;
  logo.bitmapCy = cy;
  logo.titleWidth = logo.titleLineHeight = 0;
  if (cx > 0) {
    logo.cy += cy;
  } else if (const MarkupLine* title = TitleLine()) {
    logo.titleWidth = TitleFontWidth(hps, TITLE_FONT_ID, TITLE_SIZE, title->start + 1,
                                     title->length - 1, &logo.titleLineHeight) +
                      TitleFontWidth(hps, MARK_FONT_ID, MARK_SIZE, TRADEMARK, 2, nullptr);
    // Rounds up to whole text lines: a title 40 pels high over lines of 16 takes (40 + 15) / 16 =
    // 3 rows, or 48 pels.
    LONG rows = (logo.titleLineHeight + logo.lineHeight - 1) / logo.lineHeight;
    logo.cy += rows * logo.lineHeight;
  }
  WinReleasePS(hps);
}

void PaintLogo(HPS hps) {
  logo.logoPainted = 1;
  GpiCreateLogColorTable(hps, LCOL_RESET, LCOLF_RGB, 0, 0, nullptr);
  GpiSetColor(hps, LOGO_TEXT);
  GpiSetBackColor(hps, LOGO_BACKGROUND);

  POINTL at{logo.cx / 2, 0};
  if (logo.bitmap) {
    // Leaves one and a half lines above the picture: with cy 300, lines of 16 and a picture 100
    // high, the corner is at 300 - 8 - 16 - 100 = 176. The text position starts one line above
    // that corner, since the loop steps down before it draws.
    POINTL corner{logo.cx / 2 - logo.bitmapCx / 2,
                  logo.cy - logo.lineHeight / 2 - logo.lineHeight - logo.bitmapCy};
    WinDrawBitmap(hps, logo.bitmap, nullptr, &corner, 0, 0, DBM_NORMAL);
    at = POINTL{corner.x, corner.y + logo.lineHeight};
  } else {
    at.y = logo.cy - logo.titleLineHeight + logo.lineHeight;
  }
  DrawLogoMark(hps, at.x / 4 + at.x / 2, at.y - logo.lineHeight / 2);

  for (int i = 0; i < logo.lineCount; ++i) {
    const MarkupLine& line = logo.lines[i];
    at.y -= logo.lineHeight - logo.externalLeading;
    at.x = logo.averageCharWidth;
    switch (line.Code()) {
      case MARKUP_BLANK:
        // The step above already went down a line; half of one is given back, so a blank line
        // takes about half the height.
        at.y += logo.lineHeight / 2;
        continue;
      case MARKUP_CENTER:
        at.x = logo.cx / 2 - TextWidth(line.start + 1, line.length - 1) / 2;
        break;
      case MARKUP_TITLE:
        if (!logo.bitmap) DrawTitle(hps, line, at.y);
        continue;
    }
    if (line.length > 1) GpiCharStringAt(hps, &at, line.length - 1, line.start + 1);
  }

  WinShowWindow(logo.button, TRUE);
  // The time runs from painting, not from creation. A paused window or one opened by About has
  // logoTime 0 and starts no timer.
  if (logo.logoTime != 0)
    WinStartTimer(WinQueryAnchorBlock(logo.mainClient), logo.mainClient, LOGO_TIMER_ID,
                  LogoTimerMs(logo.logoTime));
  WinSetFocus(HWND_DESKTOP, logo.button);
}

void DrawLogoMark(HPS hps, LONG x, LONG y) {
  LONG xUnit = 0, yUnit = 0;
  LogoMarkUnits(logo.cx, logo.cy, logo.xResolution, logo.yResolution, &xUnit, &yUnit);
  for (const LogoPolyline& polyline : LogoMarkTable) {
    POINTL points[9];
    for (int i = 0; i < polyline.count; ++i)
      points[i] = LogoMarkPoint(POINTL{x, y}, polyline.points[i], xUnit, yUnit);
    // A polyline starts from the current position, so that is moved to the first point; otherwise
    // a stray line would join it to the previous shape.
    GpiMove(hps, &points[0]);
    GpiPolyLine(hps, polyline.count, points);
  }
}

MRESULT BANNERPROC(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_PAINT: {
      RECTL update;
      HPS hps = WinBeginPaint(hwnd, nullptr, &update);
      // The frame of this desktop erases nothing: the background is filled here.
      WinFillRect(hps, &update, LOGO_BACKGROUND);
      PaintLogo(hps);
      WinEndPaint(hps);
      return 0;
    }
    case WM_COMMAND:
      if (SHORT1FROMMP(mp1) == LOGO_BUTTON_ID) OnButton();
      return 0;
    case WM_ACTIVATE:
      if (SHORT1FROMMP(mp1)) WinSetFocus(HWND_DESKTOP, hwnd);
      return 0;
    case WM_CLOSE:
      OnClose();
      return 0;
    case WM_DESTROY:
      if (logo.bitmap) GpiDeleteBitmap(logo.bitmap);
      logo.bitmap = nullptr;
      return 0;
    case WM_ERASEBACKGROUND:
      return 1;
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

void DestroyLogoWindow() {
  if (logo.logoTime != 0 && logo.mainClient)
    WinStopTimer(WinQueryAnchorBlock(logo.mainClient), logo.mainClient, LOGO_TIMER_ID);
  // Held in a local so that the shared state is already cleared when WM_DESTROY arrives. mainFrame
  // and mainClient stay, as OnClose and ShowAbout still need them.
  HWND window = logo.window;
  logo.window = logo.client = logo.button = nullptr;
  logo.logoTime = 0;
  logo.logoPainted = 0;
  if (window) WinDestroyWindow(window);
}

void EndLogoDisplay() {
  // Stopped before the test because a timer repeats until stopped, and a message already queued
  // can arrive after the button has paused the display.
  WinStopTimer(WinQueryAnchorBlock(logo.mainClient), logo.mainClient, LOGO_TIMER_ID);
  if (logo.logoTime == 0) return;
  logo.logoTime = 0;
  WinShowWindow(logo.window, FALSE);
  SetButtonText(logo.continueText);
  ShowMainWindow();
}

void ShowAbout() {
  if (!logo.window && !CreateLogoWindow(0, logo.mainFrame, logo.mainClient)) return;
  SWP main{};
  WinQueryWindowPos(logo.mainFrame, &main);
  LONG cxScreen = WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN);
  LONG cyScreen = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
  LONG x = main.x, y = main.y;
  // Keeps the window on the screen: at x 500, a window 400 wide on a screen of 800 moves to 400.
  // PlaceLogo has capped the size at the screen's, so the subtraction does not go below 0.
  if (x < 0)
    x = 0;
  else if (x + logo.cx > cxScreen)
    x = cxScreen - logo.cx;
  if (y < 0)
    y = 0;
  else if (y + logo.cy > cyScreen)
    y = cyScreen - logo.cy;
  WinSetWindowPos(logo.window, HWND_TOP, x, y, logo.cx, logo.cy,
                  SWP_SIZE | SWP_MOVE | SWP_ACTIVATE);
  WinShowWindow(logo.window, TRUE);
  WinSetActiveWindow(HWND_DESKTOP, logo.window);
  WinSetFocus(HWND_DESKTOP, logo.button);
  // A window that has never been painted still has its button hidden, and PaintLogo is what shows
  // it.
  if (!logo.logoPainted) WinInvalidateRect(logo.window, nullptr, TRUE);
}

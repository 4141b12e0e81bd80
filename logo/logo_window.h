// The logo window: the program's picture, its mark, the About text and one
// button; shown for the system's logo display time at start-up and kept hidden
// afterwards to serve as the About box (made by About when the start showed none).
#pragma once

#include "platform/graphics.h"
#include "platform/window.h"
#include "view/help_markup.h"

inline constexpr USHORT LOGO_BUTTON_ID = 20;
inline constexpr ULONG LOGO_TIMER_ID = 11;  // on the main client window

// Invariants: window is 0 until CreateLogoWindow succeeds and after WM_CLOSE;
// logoTime is nonzero only during the timed display (the button reads Pause).
struct LogoState {
  HWND window = nullptr;  // logoWindow, the frame
  HWND client = nullptr;
  HWND button = nullptr;  // logoButton
  LONG logoTime = 0;
  int logoPainted = 0;
  char continueText[80] = "";
  char pauseText[80] = "";
  // The main window, which waits hidden behind the timed display.
  HWND mainFrame = nullptr;
  HWND mainClient = nullptr;
  // Metrics of the window's default font and of its device.
  LONG averageCharWidth = 0;
  LONG lineHeight = 1;
  LONG maxDescender = 0;
  LONG externalLeading = 0;
  LONG widths[256] = {};
  LONG xResolution = 0;
  LONG yResolution = 0;
  // Size and place, computed once at creation.
  LONG x = 0, y = 0, cx = 0, cy = 0;
  HBITMAP bitmap = nullptr;
  LONG bitmapCx = 0, bitmapCy = 0;
  // The title font, used only without the bitmap.
  LONG titleWidth = 0;
  LONG titleLineHeight = 0;
  MarkupLine lines[MARKUP_MAX_LINES];
  int lineCount = 0;
};

extern LogoState logo;

// Creates the logo window (and shows it when showLogo is 1) for the main window
// given; 1 when it exists, 0 when it cannot be created.
int CreateLogoWindow(int showLogo, HWND mainFrame, HWND mainClient);
// The main window the logo window belongs to, for a start without the logo:
// About makes the window later.
void SetLogoOwner(HWND mainFrame, HWND mainClient);
// Loads the About text and the font metrics of window's presentation space and
// sets cx and cy; with loadPicture also the bitmap, at the size it is drawn.
void MeasureLogo(HWND window, bool loadPicture);
void PaintLogo(HPS hps);
void DrawLogoMark(HPS hps, LONG x, LONG y);
MRESULT BANNERPROC(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// Destroys the logo window, if any, and forgets it.
void DestroyLogoWindow();

// The logo timer has run out (WM_TIMER of the main client): ends the timed
// display unless it was paused.
void EndLogoDisplay();
// Help > About: the logo window at the main window's lower left corner, on the
// screen, with the button reading Continue.
void ShowAbout();

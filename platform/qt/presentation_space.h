// The layer's record of a presentation space: the window it draws on, its clip
// and its drawing attributes. Included only by platform sources.
#pragma once

#include <QFont>
#include <QPainter>
#include <QRegion>
#include <map>

#include "platform/qt/window_record.h"

struct PresentationSpace {
  HWND hwnd = nullptr;
  bool forPaint = false;  // from WinBeginPaint
  bool clipped = false;   // drawing limited to clip, else the whole window
  QRegion clip;           // window pixels, top-left origin
  COLOR color = 0;
  COLOR backColor = 0xFFFFFF;
  LONG backMix = 0;
  POINTL position{0, 0};
  // The clip region set by the program, window pixels, top-left origin; it
  // narrows the paint's own clip.
  bool regionClipped = false;
  QRegion region;
  // Logical fonts (GpiCreateLogFont) by local id, and the one text is drawn in;
  // 0 is the system default font.
  struct LogicalFont {
    QFont font;
    LONG match = 0;  // the lMatch of the display font it was made from, 0 for the default
  };
  std::map<LONG, LogicalFont> logicalFonts;
  LONG charSet = 0;
};

namespace platform {

// The one painter open on a window's backing image; every presentation space of
// the window shares it, each applying its own clip. Null when the window has no
// image.
QPainter* BeginDrawing(HPS hps);
void EndDrawing(HPS hps, const QRect& touched);

// The font text is drawn in: the selected logical font, or the system default.
QFont CurrentFont(HPS hps);

}  // namespace platform

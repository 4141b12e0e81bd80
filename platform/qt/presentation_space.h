// The layer's record of a presentation space: the window it draws on, its clip
// and its drawing attributes. Included only by platform sources.
#pragma once

#include <QFont>
#include <QPainter>
#include <QRawFont>
#include <QRegion>
#include <cstdint>
#include <map>
#include <optional>

#include "platform/qt/window_record.h"

namespace platform {
// A number no clip had before: what tells the window's painter that the clip it
// has is not this one.
std::uint64_t NextClipSerial();
}  // namespace platform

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
  std::uint64_t clipSerial = platform::NextClipSerial();  // new whenever the clip changes
  bool holdsPainter = false;  // has drawn, so keeps the window's painter open
  // Logical fonts (GpiCreateLogFont) by local id, and the one text is drawn in;
  // 0 is the system default font.
  struct LogicalFont {
    QFont font;
    LONG match = 0;  // the lMatch of the display font it was made from, 0 for the default
  };
  std::map<LONG, LogicalFont> logicalFonts;
  LONG charSet = 0;
  // The font text was last drawn in, resolved for drawing: resolving it for each
  // run cost more than drawing the run. Made again once the space's font is
  // another one.
  struct DrawingFont {
    QFont font;
    QRawFont raw;
    int ascent = 0;
    int descent = 0;
  };
  std::optional<DrawingFont> drawingFont;
};

namespace platform {

// The one painter open on a window's backing image; every presentation space of
// the window shares it, each applying its own clip, narrowed to narrow where that
// is not null. Null when the window has no image. Whoever draws sets the pen and
// any other state it draws with; the composition mode is left at source-over.
QPainter* BeginDrawing(HPS hps, const QRect* narrow = nullptr);
void EndDrawing(HPS hps, const QRect& touched);
// Ends the painter kept open on the window, before its backing image is replaced
// or drawn on by other means; the next drawing begins a new one.
void ReleasePainter(HWND hwnd);

// The font text is drawn in: the selected logical font, or the system default.
QFont CurrentFont(HPS hps);

}  // namespace platform

// Colours, the current position, clip regions and text drawn with explicit
// advances: a glyph run with our own positions, which is what lets every
// character stand exactly where the program measured it.
#include <QFontMetrics>
#include <QGlyphRun>
#include <QRawFont>
#include <QVarLengthArray>
#include <map>
#include <optional>

#include "platform/codepage.h"
#include "platform/graphics.h"
#include "platform/qt/presentation_space.h"

namespace {

std::map<HRGN, QVector<RECTL>>& Regions() {
  static std::map<HRGN, QVector<RECTL>> regions;
  return regions;
}
HRGN nextRegion = 1;

QColor ColorOf(COLOR c) {
  return QColor::fromRgb(static_cast<QRgb>(c) | 0xFF000000u);
}

// Characters of a run drawn without a heap allocation: a line of a common width.
constexpr int RUN_ON_STACK = 256;

const PresentationSpace::DrawingFont& DrawingFontOf(HPS hps) {
  QFont font = platform::CurrentFont(hps);
  if (!hps->drawingFont || !(hps->drawingFont->font == font)) {
    // The cell of a character spans the font's ascent and descent, as its
    // metrics report them to the program.
    QFontMetrics metrics(font);
    hps->drawingFont = PresentationSpace::DrawingFont{font, QRawFont::fromFont(font),
                                                      metrics.ascent(), metrics.descent()};
  }
  return *hps->drawingFont;
}

}  // namespace

using namespace platform;

BOOL GpiCreateLogColorTable(HPS hps, ULONG options, LONG format, LONG start, LONG count,
                            const LONG* table) {
  return hps ? TRUE : FALSE;
}

BOOL GpiSetColor(HPS hps, COLOR color) {
  if (!hps) return FALSE;
  hps->color = color;
  return TRUE;
}

BOOL GpiSetBackColor(HPS hps, COLOR color) {
  if (!hps) return FALSE;
  hps->backColor = color;
  return TRUE;
}

BOOL GpiSetBackMix(HPS hps, LONG mix) {
  if (!hps) return FALSE;
  hps->backMix = mix;
  return TRUE;
}

BOOL GpiMove(HPS hps, const POINTL* point) {
  if (!hps || !point) return FALSE;
  hps->position = *point;
  return TRUE;
}

BOOL GpiQueryCurrentPosition(HPS hps, POINTL* point) {
  if (!hps || !point) return FALSE;
  *point = hps->position;
  return TRUE;
}

LONG GpiCharStringPos(HPS hps, const RECTL* rect, ULONG options, LONG count, const char* chars,
                      const LONG* increments) {
  if (!hps || count < 0 || (count > 0 && !chars)) return 0;
  WindowRecord* w = Resolve(hps->hwnd);
  if (!w) return 0;
  const PresentationSpace::DrawingFont& font = DrawingFontOf(hps);
  const int n = static_cast<int>(count);
  QVarLengthArray<QChar, RUN_ON_STACK> text(n);
  for (int i = 0; i < n; ++i) text[i] = QChar(Cp850ToUnicode(static_cast<unsigned char>(chars[i])));
  // One glyph a character: code page 850 has nothing outside the basic plane.
  QVarLengthArray<quint32, RUN_ON_STACK> glyphs(n);
  int glyphCount = n;
  font.raw.glyphIndexesForChars(text.data(), n, glyphs.data(), &glyphCount);
  const bool given = (options & CHS_VECTOR) && increments;
  QVarLengthArray<QPointF, RUN_ON_STACK> advances(given ? 0 : n);
  if (!given)
    font.raw.advancesForGlyphIndexes(glyphs.data(), advances.data(), n, QRawFont::SeparateAdvances);

  qreal baseline = WindowHeight(w) - hps->position.y;
  QVarLengthArray<QPointF, RUN_ON_STACK> positions(n);
  qreal x = hps->position.x;
  for (int i = 0; i < n; ++i) {
    positions[i] = QPointF(x, baseline);
    x += given ? increments[i] : advances[i].x();
  }
  LONG total = static_cast<LONG>(x) - hps->position.x;

  std::optional<QRect> narrow;
  if ((options & CHS_CLIP) && rect) narrow = ToQtRect(w, *rect);
  QPainter* p = BeginDrawing(hps, narrow ? &*narrow : nullptr);
  if (p) {
    QRect cells(hps->position.x, static_cast<int>(baseline) - font.ascent, total,
                font.ascent + font.descent);
    if ((options & CHS_OPAQUE) && rect) p->fillRect(ToQtRect(w, *rect), ColorOf(hps->backColor));
    if (hps->backMix == BM_OVERPAINT) p->fillRect(cells, ColorOf(hps->backColor));
    QGlyphRun run;
    run.setRawFont(font.raw);
    run.setRawData(glyphs.data(), positions.data(), n);
    QColor color = ColorOf(hps->color);
    if (p->pen().color() != color || p->pen().style() != Qt::SolidLine) p->setPen(color);
    p->drawGlyphRun(QPointF(0, 0), run);
    EndDrawing(hps, cells.adjusted(-2, -2, 2, 2));
  }
  hps->position.x += total;
  return 1;
}

LONG GpiCharStringAt(HPS hps, const POINTL* point, LONG count, const char* chars) {
  if (!GpiMove(hps, point)) return 0;
  return GpiCharStringPos(hps, nullptr, 0, count, chars, nullptr);
}

HRGN GpiCreateRegion(HPS hps, LONG count, const RECTL* rects) {
  HRGN h = nextRegion++;
  Regions()[h] = QVector<RECTL>(rects, rects + std::max<LONG>(count, 0));
  return h;
}

BOOL GpiDestroyRegion(HPS hps, HRGN region) {
  return Regions().erase(region) ? TRUE : FALSE;
}

LONG GpiSetClipRegion(HPS hps, HRGN region, HRGN* old) {
  if (!hps) return 0;
  if (old) *old = 0;
  if (!region) {
    hps->regionClipped = false;
    hps->region = QRegion();
    hps->clipSerial = NextClipSerial();
    return 1;
  }
  auto it = Regions().find(region);
  if (it == Regions().end()) return 0;
  QRegion r;
  for (const RECTL& rect : it->second) r |= ToQtRect(Resolve(hps->hwnd), rect);
  hps->regionClipped = true;
  hps->region = r;
  hps->clipSerial = NextClipSerial();
  return 1;
}

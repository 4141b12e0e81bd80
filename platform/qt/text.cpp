// Colours, the current position, clip regions and text drawn with explicit
// advances: a glyph run with our own positions, which is what lets every
// character stand exactly where the program measured it.
#include <QFontMetrics>
#include <QGlyphRun>
#include <QRawFont>
#include <map>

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
  QFont font = CurrentFont(hps);
  QRawFont raw = QRawFont::fromFont(font);
  QString text;
  text.reserve(count);
  for (LONG i = 0; i < count; ++i)
    text.append(QChar(Cp850ToUnicode(static_cast<unsigned char>(chars[i]))));
  QVector<quint32> glyphs = raw.glyphIndexesForString(text);
  QVector<QPointF> advances;
  if (!(options & CHS_VECTOR) || !increments) advances = raw.advancesForGlyphIndexes(glyphs);

  WindowRecord* w = Resolve(hps->hwnd);
  if (!w) return 0;
  int height = WindowHeight(w);
  qreal baseline = height - hps->position.y;
  QVector<QPointF> positions(glyphs.size());
  qreal x = hps->position.x;
  for (int i = 0; i < glyphs.size(); ++i) {
    positions[i] = QPointF(x, baseline);
    x += (options & CHS_VECTOR) && increments ? increments[i] : advances[i].x();
  }
  LONG total = static_cast<LONG>(x) - hps->position.x;

  QPainter* p = BeginDrawing(hps);
  if (p) {
    p->save();
    if ((options & CHS_CLIP) && rect) p->setClipRect(ToQtRect(w, *rect), Qt::IntersectClip);
    // The cell of a character spans the font's ascent and descent, as its
    // metrics report them to the program.
    QFontMetrics metrics(font);
    int ascent = metrics.ascent();
    int descent = metrics.descent();
    QRect cells(hps->position.x, static_cast<int>(baseline) - ascent, total, ascent + descent);
    if ((options & CHS_OPAQUE) && rect) p->fillRect(ToQtRect(w, *rect), ColorOf(hps->backColor));
    if (hps->backMix == BM_OVERPAINT) p->fillRect(cells, ColorOf(hps->backColor));
    QGlyphRun run;
    run.setRawFont(raw);
    run.setGlyphIndexes(glyphs);
    run.setPositions(positions);
    p->setPen(ColorOf(hps->color));
    p->drawGlyphRun(QPointF(0, 0), run);
    p->restore();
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
    return 1;
  }
  auto it = Regions().find(region);
  if (it == Regions().end()) return 0;
  QRegion r;
  for (const RECTL& rect : it->second) r |= ToQtRect(Resolve(hps->hwnd), rect);
  hps->regionClipped = true;
  hps->region = r;
  return 1;
}

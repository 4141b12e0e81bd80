// Colours, the current position, clip regions and text drawn with explicit
// advances: a glyph run with our own positions, which is what lets every
// character stand exactly where the program measured it.
#include <QFontMetrics>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>
#include <QVarLengthArray>
#include <map>
#include <optional>

#include "platform/codepage.h"
#include "platform/graphics.h"
#include "platform/qt/presentation_space.h"
#include "platform/utf8.h"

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

// A glyph of a font that draws a character the view font lacks.
struct FallbackGlyph {
  QRawFont font;
  quint32 glyph = 0;  // 0: no font has it
  qreal advance = 0;
};

// The desktop's fallback for a character (fontconfig's, which Qt's layout asks),
// at the pixel size of font; looked up once per font and character.
const FallbackGlyph& FallbackFor(const QFont& font, char32_t c) {
  static std::map<std::pair<QString, char32_t>, FallbackGlyph> found;
  auto key = std::make_pair(font.key(), c);
  auto it = found.find(key);
  if (it != found.end()) return it->second;
  FallbackGlyph fallback;
  QTextLayout layout(QString::fromUcs4(&c, 1), font);
  layout.beginLayout();
  layout.createLine();
  layout.endLayout();
  for (const QGlyphRun& run : layout.glyphRuns()) {
    if (run.glyphIndexes().isEmpty() || run.glyphIndexes()[0] == 0) continue;
    quint32 glyph = run.glyphIndexes()[0];
    QPointF advance;
    run.rawFont().advancesForGlyphIndexes(&glyph, &advance, 1);
    fallback = FallbackGlyph{run.rawFont(), glyph, advance.x()};
    break;
  }
  return found.emplace(key, fallback).first->second;
}

// Control and format characters take their cells but draw nothing.
bool DrawsNothing(char32_t c) {
  QChar::Category category = QChar::category(c);
  return category == QChar::Other_Control || category == QChar::Other_Format;
}

bool IsMark(char32_t c) {
  QChar::Category category = QChar::category(c);
  return category == QChar::Mark_NonSpacing || category == QChar::Mark_Enclosing;
}

// Where a combining mark's glyph goes: centred over the cells of the character
// it follows, whichever way its font placed it against its origin.
QPointF OverBase(const QRawFont& font, quint32 glyph, qreal baseStart, qreal baseWidth,
                 qreal baseline) {
  QRectF box = font.boundingRect(glyph);
  return QPointF(baseStart + baseWidth / 2 - box.center().x(), baseline);
}

// The glyphs of one font in a run, with their places.
struct GlyphBatch {
  QVarLengthArray<quint32, RUN_ON_STACK> glyphs;
  QVarLengthArray<QPointF, RUN_ON_STACK> positions;
};

void DrawBatch(QPainter* p, const QRawFont& font, const GlyphBatch& batch) {
  if (batch.glyphs.isEmpty()) return;
  QGlyphRun run;
  run.setRawFont(font);
  run.setRawData(batch.glyphs.data(), batch.positions.data(), static_cast<int>(batch.glyphs.size()));
  p->drawGlyphRun(QPointF(0, 0), run);
}

// Draws a run's glyphs (draw) on the window's painter, after the background the
// options and the back mix ask for; total is the run's width.
template <typename Draw>
void DrawCells(HPS hps, WindowRecord* w, const RECTL* rect, ULONG options,
               const PresentationSpace::DrawingFont& font, qreal baseline, LONG total,
               Draw&& draw) {
  using namespace platform;
  std::optional<QRect> narrow;
  if ((options & CHS_CLIP) && rect) narrow = ToQtRect(w, *rect);
  QPainter* p = BeginDrawing(hps, narrow ? &*narrow : nullptr);
  if (!p) return;
  QRect cells(hps->position.x, static_cast<int>(baseline) - font.ascent, total,
              font.ascent + font.descent);
  if ((options & CHS_OPAQUE) && rect) p->fillRect(ToQtRect(w, *rect), ColorOf(hps->backColor));
  if (hps->backMix == BM_OVERPAINT) p->fillRect(cells, ColorOf(hps->backColor));
  QColor color = ColorOf(hps->color);
  if (p->pen().color() != color || p->pen().style() != Qt::SolidLine) p->setPen(color);
  draw(p);
  EndDrawing(hps, cells.adjusted(-2, -2, 2, 2));
}

// GpiCharStringPos for UTF-8: a character stands at the place of its first byte;
// a byte that begins none shows as a replacement mark.
LONG DrawUtf8String(HPS hps, WindowRecord* w, const RECTL* rect, ULONG options, int n,
                    const char* chars, const LONG* increments) {
  using namespace platform;
  const PresentationSpace::DrawingFont& font = DrawingFontOf(hps);
  const BYTE* bytes = reinterpret_cast<const BYTE*>(chars);
  qreal baseline = WindowHeight(w) - hps->position.y;
  GlyphBatch own;
  std::map<QString, std::pair<QRawFont, GlyphBatch>> others;
  qreal x = hps->position.x;
  qreal baseStart = x, baseWidth = 0;  // the cells of the last character that has any
  for (int i = 0; i < n;) {
    int length = Utf8SequenceLength(bytes + i, static_cast<ULONG>(n - i));
    char32_t c = length > 0 ? Utf8CodePoint(bytes + i, length) : char32_t{0xFFFD};
    length = std::max(length, 1);
    QPointF at(x, baseline);
    for (int k = 0; k < length; ++k) x += increments ? increments[i + k] : 0;
    i += length;
    const bool mark = x == at.x() && IsMark(c);
    if (x > at.x()) {
      baseStart = at.x();
      baseWidth = x - at.x();
    }
    if (DrawsNothing(c) || c == ' ') continue;
    QChar units[2];
    int unitCount = QChar::requiresSurrogates(c) ? 2 : 1;
    if (unitCount == 2) {
      units[0] = QChar(QChar::highSurrogate(c));
      units[1] = QChar(QChar::lowSurrogate(c));
    } else {
      units[0] = QChar(static_cast<char16_t>(c));
    }
    quint32 glyph = 0;
    int glyphCount = 1;
    font.raw.glyphIndexesForChars(units, unitCount, &glyph, &glyphCount);
    if (glyph != 0 && c < 0x80) {
      own.glyphs.append(glyph);
      own.positions.append(at);
      continue;
    }
    FallbackGlyph source{font.raw, glyph, 0};
    if (glyph != 0) {
      QPointF advance;
      font.raw.advancesForGlyphIndexes(&glyph, &advance, 1);
      source.advance = advance.x();
    } else {
      source = FallbackFor(font.font, c);
      if (source.glyph == 0) continue;
    }
    // A glyph narrower than its cells (a wide character of a narrower font)
    // stands in their middle; a wider one (a replacement mark, say) is drawn
    // smaller, so that it never reaches into the next character's cells.
    const qreal room = x - at.x();
    bool scaled = false;
    if (mark) {
      at = OverBase(source.font, source.glyph, baseStart, baseWidth, baseline);
    } else if (source.advance > room + 0.5 && room > 0) {
      source.font.setPixelSize(source.font.pixelSize() * room / source.advance);
      scaled = true;
    } else {
      at.rx() += (room - source.advance) / 2;
    }
    if (glyph != 0 && !scaled) {
      own.glyphs.append(glyph);
      own.positions.append(at);
      continue;
    }
    auto& batch = others[source.font.familyName() + source.font.styleName() +
                         QString::number(source.font.pixelSize())];
    batch.first = source.font;
    batch.second.glyphs.append(source.glyph);
    batch.second.positions.append(at);
  }
  LONG total = static_cast<LONG>(x) - hps->position.x;
  DrawCells(hps, w, rect, options, font, baseline, total, [&](QPainter* p) {
    DrawBatch(p, font.raw, own);
    for (const auto& [name, batch] : others) DrawBatch(p, batch.first, batch.second);
  });
  hps->position.x += total;
  return 1;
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
  const int n = static_cast<int>(count);
  if (options & CHS_UTF8)
    return DrawUtf8String(hps, w, rect, options, n, chars,
                          (options & CHS_VECTOR) ? increments : nullptr);
  const PresentationSpace::DrawingFont& font = DrawingFontOf(hps);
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
  DrawCells(hps, w, rect, options, font, baseline, total, [&](QPainter* p) {
    QGlyphRun run;
    run.setRawFont(font.raw);
    run.setRawData(glyphs.data(), positions.data(), n);
    p->drawGlyphRun(QPointF(0, 0), run);
  });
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

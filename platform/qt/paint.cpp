// Backing images, invalid regions, presentation spaces and the basic drawing
// that works on them: fill, invert, erase and scrolling of window contents.
#include <QWidget>
#include <cstring>
#include <map>
#include <optional>

#include "platform/graphics.h"
#include "platform/qt/presentation_space.h"
#include "platform/testing.h"
#include "platform/threads.h"

namespace platform {
namespace {

// A painter on a window's backing image costs more to begin and end than a
// short run of text costs to draw, and a paint draws hundreds of runs: the
// painter stays open while a presentation space that drew with it lives.
struct OpenPainter {
  QPainter* painter = nullptr;
  int users = 0;    // drawing calls under way
  int holders = 0;  // presentation spaces that drew and are not released yet
  // The clip the painter has now: whose, and what the call narrowed it to.
  std::uint64_t clipSerial = 0;
  std::optional<QRect> narrowed;
};

std::map<HWND, OpenPainter>& Painters() {
  static std::map<HWND, OpenPainter> painters;
  return painters;
}

QRect WholeWindow(const WindowRecord* w) {
  return w->widget ? QRect(QPoint(0, 0), w->widget->size()) : QRect();
}

void ShowOnScreen(WindowRecord* w, const QRect& r) {
  if (w->widget) w->widget->update(r);
}

// A presentation space on its way out lets go of the painter it kept open.
void LetGoOfPainter(HPS hps) {
  if (!hps->holdsPainter) return;
  auto it = Painters().find(hps->hwnd);
  if (it == Painters().end()) return;
  if (--it->second.holders == 0) ReleasePainter(hps->hwnd);
}

}  // namespace

void ResizeBacking(WindowRecord* w, QSize size) {
  ReleasePainter(w->handle);
  qreal ratio = w->widget ? std::max<qreal>(1, std::round(w->widget->devicePixelRatioF())) : 1;
  QImage image(size * ratio, QImage::Format_RGB32);
  image.setDevicePixelRatio(ratio);
  image.fill(static_cast<QRgb>(WinQuerySysColor(HWND_DESKTOP, SYSCLR_WINDOW, 0)));
  // The valid bits stay aligned to the top left; only the new parts are invalid.
  QRegion fresh(QRect(QPoint(0, 0), size));
  if (!w->backing.isNull() && w->backing.devicePixelRatio() == ratio) {
    QPainter p(&image);
    p.drawImage(QPoint(0, 0), w->backing);
    QRect kept =
        QRect(QPoint(0, 0), w->backing.deviceIndependentSize().toSize()) & fresh.boundingRect();
    fresh -= kept;
  }
  w->backing = image;
  w->invalid = (w->invalid & QRect(QPoint(0, 0), size)) | fresh;
}

void InvalidateQtRegion(WindowRecord* w, const QRegion& region) {
  w->invalid |= region & WholeWindow(w);
}

QPainter* BeginDrawing(HPS hps, const QRect* narrow) {
  CheckMainThread("drawing");
  WindowRecord* w = Resolve(hps->hwnd);
  if (!w || w->backing.isNull()) return nullptr;
  OpenPainter& open = Painters()[hps->hwnd];
  if (!open.painter) {
    open.painter = new QPainter(&w->backing);
    open.clipSerial = 0;
  }
  ++open.users;
  if (!hps->holdsPainter) {
    hps->holdsPainter = true;
    ++open.holders;
  }
  std::optional<QRect> narrowed = narrow ? std::optional<QRect>(*narrow) : std::nullopt;
  if (open.clipSerial != hps->clipSerial || open.narrowed != narrowed) {
    if (hps->clipped && hps->regionClipped)
      open.painter->setClipRegion(hps->clip & hps->region);
    else if (hps->clipped)
      open.painter->setClipRegion(hps->clip);
    else if (hps->regionClipped)
      open.painter->setClipRegion(hps->region);
    else
      open.painter->setClipping(false);
    if (narrow) open.painter->setClipRect(*narrow, Qt::IntersectClip);
    open.clipSerial = hps->clipSerial;
    open.narrowed = narrowed;
  }
  return open.painter;
}

void EndDrawing(HPS hps, const QRect& touched) {
  auto it = Painters().find(hps->hwnd);
  if (it == Painters().end()) return;
  --it->second.users;
  // A paint shows its whole clip when it ends; everything it drew lies inside.
  if (hps->forPaint) return;
  if (WindowRecord* w = Resolve(hps->hwnd)) ShowOnScreen(w, touched);
}

void ReleasePainter(HWND hwnd) {
  auto it = Painters().find(hwnd);
  if (it == Painters().end() || it->second.users > 0) return;
  if (it->second.painter) {
    it->second.painter->end();
    delete it->second.painter;
    it->second.painter = nullptr;
  }
  if (it->second.holders == 0) Painters().erase(it);
}

std::uint64_t NextClipSerial() {
  static std::uint64_t serial = 0;
  return ++serial;
}

}  // namespace platform

using namespace platform;

HPS WinBeginPaint(HWND hwnd, HPS hps, RECTL* update) {
  CheckMainThread("WinBeginPaint");
  WindowRecord* w = Resolve(hwnd);
  if (!w || w->kind == WindowKind::Desktop) return nullptr;
  auto* ps = new PresentationSpace;
  ps->hwnd = hwnd;
  ps->forPaint = true;
  ps->clipped = true;
  ps->clip = w->invalid;
  QRect bounds = w->invalid.boundingRect();
  if (update) *update = bounds.isEmpty() ? RECTL{0, 0, 0, 0} : FromQtRect(w, bounds);
  // Invalidations made while painting ask for another WM_PAINT.
  w->invalid = QRegion();
  return ps;
}

BOOL WinEndPaint(HPS hps) {
  if (!hps) return FALSE;
  WindowRecord* w = Resolve(hps->hwnd);
  if (w && w->widget && hps->holdsPainter) w->widget->update(hps->clip);
  LetGoOfPainter(hps);
  delete hps;
  return TRUE;
}

HPS WinGetPS(HWND hwnd) {
  CheckMainThread("WinGetPS");
  WindowRecord* w = Resolve(hwnd);
  if (!w || w->kind == WindowKind::Desktop) return nullptr;
  auto* ps = new PresentationSpace;
  ps->hwnd = hwnd;
  return ps;
}

BOOL WinReleasePS(HPS hps) {
  if (!hps) return FALSE;
  LetGoOfPainter(hps);
  delete hps;
  return TRUE;
}

BOOL WinInvalidateRect(HWND hwnd, const RECTL* rect, BOOL includeChildren) {
  WindowRecord* w = Resolve(hwnd);
  if (!w || w->kind == WindowKind::Desktop) return FALSE;
  if (w->widget)
    InvalidateQtRegion(w, rect ? QRegion(ToQtRect(w, *rect)) : QRegion(WholeWindow(w)));
  if (includeChildren)
    for (HWND c : w->children) WinInvalidateRect(c, nullptr, TRUE);
  return TRUE;
}

BOOL WinValidateRect(HWND hwnd, const RECTL* rect, BOOL includeChildren) {
  WindowRecord* w = Resolve(hwnd);
  if (!w || w->kind == WindowKind::Desktop) return FALSE;
  if (rect)
    w->invalid -= ToQtRect(w, *rect);
  else
    w->invalid = QRegion();
  if (includeChildren)
    for (HWND c : w->children) WinValidateRect(c, nullptr, TRUE);
  return TRUE;
}

BOOL WinQueryUpdateRect(HWND hwnd, RECTL* rect) {
  WindowRecord* w = Resolve(hwnd);
  if (!w || w->invalid.isEmpty()) {
    if (rect) *rect = RECTL{0, 0, 0, 0};
    return FALSE;
  }
  if (rect) *rect = FromQtRect(w, w->invalid.boundingRect());
  return TRUE;
}

BOOL WinUpdateWindow(HWND hwnd) {
  WindowRecord* w = Resolve(hwnd);
  if (!w || w->invalid.isEmpty()) return FALSE;
  WinSendMsg(hwnd, WM_PAINT, 0, 0);
  return TRUE;
}

BOOL WinFillRect(HPS hps, const RECTL* rect, COLOR color) {
  if (!hps || !rect) return FALSE;
  QPainter* p = BeginDrawing(hps);
  if (!p) return FALSE;
  QRect r = ToQtRect(Resolve(hps->hwnd), *rect);
  p->fillRect(r, QColor::fromRgb(static_cast<QRgb>(color)));
  EndDrawing(hps, r);
  return TRUE;
}

BOOL WinInvertRect(HPS hps, const RECTL* rect) {
  if (!hps || !rect) return FALSE;
  QPainter* p = BeginDrawing(hps);
  if (!p) return FALSE;
  QRect r = ToQtRect(Resolve(hps->hwnd), *rect);
  // Exclusive-or with white flips every colour bit; inverting twice restores.
  p->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  p->fillRect(r, Qt::white);
  p->setCompositionMode(QPainter::CompositionMode_SourceOver);
  EndDrawing(hps, r);
  return TRUE;
}

BOOL GpiErase(HPS hps) {
  if (!hps) return FALSE;
  RECTL all;
  WinQueryWindowRect(hps->hwnd, &all);
  return WinFillRect(hps, &all, WinQuerySysColor(HWND_DESKTOP, SYSCLR_WINDOW, 0));
}

namespace {

// Moves the pixels of `source` by (dx, dy) within the image, row by row in
// place: a copy of the window's image for each step would cost as much again.
void ShiftPixels(QImage& image, const QRect& source, int dx, int dy) {
  QRect s = source & image.rect() & image.rect().translated(-dx, -dy);
  if (s.isEmpty()) return;
  const int depth = image.depth() / 8;
  const qsizetype stride = image.bytesPerLine();
  uchar* bits = image.bits();
  const std::size_t bytes = static_cast<std::size_t>(s.width()) * depth;
  auto row = [&](int y) {
    std::memmove(bits + (y + dy) * stride + (s.x() + dx) * depth, bits + y * stride + s.x() * depth,
                 bytes);
  };
  // Rows that move down are moved from the bottom up, so that none is
  // overwritten before it has moved.
  if (dy > 0)
    for (int y = s.bottom(); y >= s.top(); --y) row(y);
  else
    for (int y = s.top(); y <= s.bottom(); ++y) row(y);
}

}  // namespace

LONG WinScrollWindow(HWND hwnd, LONG dx, LONG dy, const RECTL* scroll, const RECTL* clip,
                     void* updateRegion, RECTL* update, ULONG flags) {
  WindowRecord* w = Resolve(hwnd);
  if (!w || !w->widget || w->backing.isNull()) return 0;
  QRect area = scroll ? ToQtRect(w, *scroll) : WholeWindow(w);
  if (clip) area &= ToQtRect(w, *clip);
  // Our dy counts upward; the image's rows count downward.
  int qdx = dx;
  int qdy = -dy;
  qreal ratio = w->backing.devicePixelRatio();
  if (ratio != std::round(ratio)) {
    // Shifted pixels would not line up: repaint the whole area instead.
    InvalidateQtRegion(w, area);
    if (update) *update = FromQtRect(w, area);
    return 1;
  }
  QRect source = area.translated(-qdx, -qdy) & area;
  QRect target = source.translated(qdx, qdy);
  if (!source.isEmpty()) {
    ReleasePainter(hwnd);
    auto scaled = [ratio](int v) { return static_cast<int>(v * ratio); };
    ShiftPixels(w->backing,
                QRect(scaled(source.x()), scaled(source.y()), scaled(source.width()),
                      scaled(source.height())),
                scaled(qdx), scaled(qdy));
  }
  QRegion uncovered = QRegion(area) - QRegion(target);
  // A pending invalid part moves with the pixels it stands for.
  QRegion pending = w->invalid & area;
  w->invalid = (w->invalid - area) | (pending.translated(qdx, qdy) & area);
  if (flags & SW_INVALIDATERGN) InvalidateQtRegion(w, uncovered);
  if (update)
    *update = uncovered.isEmpty() ? RECTL{0, 0, 0, 0} : FromQtRect(w, uncovered.boundingRect());
  // The desktop shifts what it shows too and asks only for the band uncovered;
  // a cursor drawn over the window would move with the pixels.
  if (CursorShownIn(w))
    w->widget->update(area);
  else
    w->widget->scroll(qdx, qdy, area);
  return uncovered.isEmpty() ? 0 : 1;
}

COLOR PlatformQueryPixel(HWND hwnd, LONG x, LONG y) {
  WindowRecord* w = Resolve(hwnd);
  if (!w || w->backing.isNull()) return -1;
  qreal ratio = w->backing.devicePixelRatio();
  int qy = WindowHeight(w) - 1 - y;
  QPoint p(static_cast<int>(x * ratio), static_cast<int>(qy * ratio));
  if (!w->backing.rect().contains(p)) return -1;
  return static_cast<COLOR>(w->backing.pixel(p) & 0xFFFFFF);
}

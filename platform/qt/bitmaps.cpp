// Bitmaps from the program's resources, loaded at a chosen size and drawn on a
// window's backing image, and the lines of GpiPolyLine.
#include <QImage>
#include <QPainter>

#include "platform/graphics.h"
#include "platform/qt/presentation_space.h"
#include "platform/qt/window_record.h"
#include "platform/resources.h"

// Turns resource records into heap-held images and paints them, or polylines, through the painter
// that BeginDrawing gives for a presentation space. Callers pass y growing upwards from the
// window's bottom, so each drawing call flips it against the window height, then hands the touched
// rectangle to EndDrawing. A loaded bitmap belongs to the caller until GpiDeleteBitmap frees it.
struct BitmapRecord {
  QImage image;
};

namespace platform {

// Encoded data wins over raw pixels; data that fails to decode gives a null image, which
// GpiLoadBitmap turns into a null handle.
QImage ImageOf(const BitmapResource& bitmap) {
  if (bitmap.encoded && bitmap.encodedSize > 0) {
    QImage decoded;
    decoded.loadFromData(bitmap.encoded, static_cast<int>(bitmap.encodedSize));
    return decoded.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  }
  if (!bitmap.pixels || bitmap.cx <= 0 || bitmap.cy <= 0) return QImage();
  // This QImage constructor only wraps the resource's memory, so copy() gives the result pixels of
  // its own.
  return QImage(reinterpret_cast<const uchar*>(bitmap.pixels), bitmap.cx, bitmap.cy, bitmap.cx * 4,
                QImage::Format_RGB32)
      .copy();
}

}  // namespace platform

using namespace platform;

HBITMAP GpiLoadBitmap(HPS hps, HMODULE module, ULONG id, LONG cx, LONG cy) {
  const BitmapResource* resource = id <= 0xFFFF ? DosFindBitmap(static_cast<USHORT>(id)) : nullptr;
  if (!hps || !resource) return nullptr;
  QImage image = ImageOf(*resource);
  if (image.isNull()) return nullptr;
  // A cx or cy of zero or less keeps the bitmap's own size.
  if (cx > 0 && cy > 0 && (cx != image.width() || cy != image.height()))
    image = image.scaled(cx, cy, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  return new BitmapRecord{image};
}

BOOL GpiDeleteBitmap(HBITMAP bitmap) {
  if (!bitmap) return FALSE;
  delete bitmap;
  return TRUE;
}

BOOL GpiQueryBitmapParameters(HBITMAP bitmap, BITMAPINFOHEADER* info) {
  if (!bitmap || !info) return FALSE;
  *info = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), static_cast<USHORT>(bitmap->image.width()),
                           static_cast<USHORT>(bitmap->image.height()), 1, 32};
  return TRUE;
}

BOOL WinDrawBitmap(HPS hps, HBITMAP bitmap, const RECTL* source, const POINTL* point, COLOR fore,
                   COLOR back, ULONG flags) {
  if (!hps || !bitmap || !point) return FALSE;
  QPainter* p = BeginDrawing(hps);
  if (!p) return FALSE;
  const QImage& image = bitmap->image;
  QRect from = image.rect();
  // source counts y from the image's bottom: in a 32-row image, yBottom 0 and yTop 8 select rows
  // 24 to 31. The intersection drops whatever lies outside the image.
  if (source)
    from = QRect(source->xLeft, image.height() - source->yTop, source->xRight - source->xLeft,
                 source->yTop - source->yBottom) &
           image.rect();
  // The point is the lower left corner, in window coordinates.
  QRect to(point->x, WindowHeight(Resolve(hps->hwnd)) - (point->y + from.height()), from.width(),
           from.height());
  p->drawImage(to, image, from);
  EndDrawing(hps, to);
  return TRUE;
}

LONG GpiPolyLine(HPS hps, LONG count, const POINTL* points) {
  if (!hps || !points || count <= 0) return 0;
  QPainter* p = BeginDrawing(hps);
  if (!p) return 0;
  int height = WindowHeight(Resolve(hps->hwnd));
  QPolygon line;
  // The line starts at the current position, and y 0 maps to the window's last pixel row, height -
  // 1.
  line << QPoint(hps->position.x, height - 1 - hps->position.y);
  for (LONG i = 0; i < count; ++i) line << QPoint(points[i].x, height - 1 - points[i].y);
  p->setPen(QPen(QColor::fromRgb(static_cast<QRgb>(hps->color) | 0xFF000000u), 1));
  p->drawPolyline(line);
  // The last point becomes the current position, so a following call continues the line from
  // there.
  hps->position = points[count - 1];
  EndDrawing(hps, line.boundingRect().adjusted(-1, -1, 1, 1));
  return 1;
}

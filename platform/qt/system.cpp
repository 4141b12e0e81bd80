// System colours and values, pointers, the text cursor and the conversion of the
// texts that reach the desktop.
#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QScreen>
#include <QTimer>
#include <map>

#include "platform/qt/window_record.h"

struct PointerRecord {
  Qt::CursorShape shape;
};

namespace platform {

// Names and typed texts are UTF-8 on this desktop; the program's own texts are
// ASCII, which reads the same. A byte that is not UTF-8 shows as a replacement mark.
QString FromUtf8(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string ToUtf8(const QString& text) {
  QByteArray bytes = text.toUtf8();
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// Hands back the original bytes as long as they still decode to the text. Without this an unedited
// name with a stray byte would change: a lone 0xFF decodes to the replacement mark, which encodes
// as the three bytes EF BF BD.
std::string ToUtf8Keeping(const QString& text, const std::string& bytes) {
  return FromUtf8(bytes) == text ? bytes : ToUtf8(text);
}

namespace {

// The program has one text cursor at a time, and this is all of its state. A null hwnd means there
// is none; info holds window coordinates with y counted from the bottom; flash is set only for a
// cursor made with CURSOR_FLASH.
struct CursorState {
  HWND hwnd = nullptr;
  CURSORINFO info{};
  bool shown = false;
  bool phase = true;  // flashing: currently drawn
  QTimer* flash = nullptr;
};

CursorState cursor;

void RepaintCursorArea() {
  if (!IsLive(cursor.hwnd) || !Resolve(cursor.hwnd)->widget) return;
  RECTL r{cursor.info.x, cursor.info.y, cursor.info.x + cursor.info.cx,
          cursor.info.y + cursor.info.cy};
  // The area is a pixel larger on each side than the cursor. The update is only queued, so
  // PaintCursor decides later, from the state at that time, whether anything is drawn.
  Resolve(cursor.hwnd)->widget->update(ToQtRect(Resolve(cursor.hwnd), r).adjusted(-1, -1, 1, 1));
}

HPOINTER currentPointer = nullptr;

}  // namespace

void PaintCursor(WindowRecord* w, QPainter& painter) {
  if (w->handle != cursor.hwnd || !cursor.shown || !cursor.phase) return;
  RECTL r{cursor.info.x, cursor.info.y, cursor.info.x + cursor.info.cx,
          cursor.info.y + cursor.info.cy};
  // Exclusive-or with white inverts the pixels underneath, so black text under the cursor turns
  // white. The mode is set back afterwards because the painter belongs to the caller.
  painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  painter.fillRect(ToQtRect(w, r), Qt::white);
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

bool CursorShownIn(const WindowRecord* w) {
  return w->handle == cursor.hwnd && cursor.shown;
}

void ForgetCursor(HWND hwnd) {
  if (cursor.hwnd == hwnd) WinDestroyCursor(hwnd);
}

}  // namespace platform

using namespace platform;

COLOR WinQuerySysColor(HWND desktop, LONG colorIndex, LONG reserved) {
  EnsureApplication();
  QPalette palette = QApplication::palette();
  QColor c;
  switch (colorIndex) {
    case SYSCLR_WINDOW:
      c = palette.color(QPalette::Base);
      break;
    case SYSCLR_WINDOWTEXT:
      c = palette.color(QPalette::Text);
      break;
    case SYSCLR_WINDOWSTATICTEXT:
      c = palette.color(QPalette::Link);
      break;
    case SYSCLR_HELPBACKGROUND:
      c = palette.color(QPalette::ToolTipBase);
      break;
    case SYSCLR_HELPTEXT:
      c = palette.color(QPalette::ToolTipText);
      break;
    case SYSCLR_HELPHILITE:
      c = palette.color(QPalette::Highlight);
      break;
    case SYSCLR_BACKGROUND:
      c = palette.color(QPalette::Window);
      break;
    default:
      c = palette.color(QPalette::Base);
      break;
  }
  // Qt keeps the alpha in the top byte; the mask leaves 0xRRGGBB, so opaque white 0xFFFFFFFF
  // becomes 0xFFFFFF.
  return static_cast<COLOR>(c.rgb() & 0xFFFFFF);
}

LONG WinQuerySysValue(HWND desktop, LONG valueIndex) {
  EnsureApplication();
  QScreen* screen = QGuiApplication::primaryScreen();
  QRect g = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
  switch (valueIndex) {
    case SV_CXSCREEN:
      return g.width();
    case SV_CYSCREEN:
      return g.height();
    case SV_CXVSCROLL:
      return 16;
    case SV_CYHSCROLL:
      return 16;
    case SV_CYTITLEBAR:
      return 24;
    case SV_CYMENU:
      return 24;
    case SV_CXBORDER:
    case SV_CYBORDER:
      return 1;
    case SV_CXSIZEBORDER:
    case SV_CYSIZEBORDER:
      return 4;
  }
  return 0;
}

// The result is the number of screens, not of rectangles written, so a caller can pass null to
// learn how much room it needs. The primary screen comes first.
ULONG WinQueryScreenRects(RECTL* rects, ULONG count) {
  EnsureApplication();
  QList<QScreen*> screens = QGuiApplication::screens();
  QScreen* primary = QGuiApplication::primaryScreen();
  if (primary) {
    screens.removeAll(primary);
    screens.prepend(primary);
  }
  int primaryHeight = primary ? primary->geometry().height() : 0;
  ULONG written = 0;
  for (QScreen* screen : screens) {
    if (written == count || !rects) break;
    QRect g = screen->geometry();
    // Rectangles count y upwards from the primary screen's lower edge, with right and top
    // exclusive. With a primary of 1920 by 1080, a 1280 by 1024 screen at (1920, 0) becomes left
    // 1920, bottom 56, right 3200, top 1080.
    rects[written++] =
        RECTL{g.left(), primaryHeight - (g.bottom() + 1), g.right() + 1, primaryHeight - g.top()};
  }
  return static_cast<ULONG>(screens.size());
}

// The records are static, so a handle stays valid for the whole run and the same id gives the same
// handle. An unknown id gives null, which WinSetPointer shows as a blank pointer.
HPOINTER WinQuerySysPointer(HWND desktop, LONG id, BOOL copy) {
  static PointerRecord arrow{Qt::ArrowCursor};
  static PointerRecord text{Qt::IBeamCursor};
  static PointerRecord wait{Qt::WaitCursor};
  switch (id) {
    case SPTR_ARROW:
      return &arrow;
    case SPTR_TEXT:
      return &text;
    case SPTR_WAIT:
      return &wait;
  }
  return nullptr;
}

BOOL WinSetPointer(HWND desktop, HPOINTER pointer) {
  EnsureApplication();
  currentPointer = pointer;
  QCursor shape(pointer ? pointer->shape : Qt::BlankCursor);
  // The pointer belongs to the desktop, not to one window: it holds wherever the
  // mouse is until the next window under it sets its own.
  if (QGuiApplication::overrideCursor())
    QGuiApplication::changeOverrideCursor(shape);
  else
    QGuiApplication::setOverrideCursor(shape);
  return TRUE;
}

HPOINTER WinQueryPointer(HWND desktop) {
  return currentPointer;
}

// Hiding leaves currentPointer alone, so showing brings back the last shape set. Calls are not
// counted: one show undoes several hides.
BOOL WinShowPointer(HWND desktop, BOOL show) {
  EnsureApplication();
  QCursor shape(show ? (currentPointer ? currentPointer->shape : Qt::ArrowCursor)
                     : Qt::BlankCursor);
  if (QGuiApplication::overrideCursor())
    QGuiApplication::changeOverrideCursor(shape);
  else
    QGuiApplication::setOverrideCursor(shape);
  return TRUE;
}

BOOL WinCreateCursor(HWND hwnd, LONG x, LONG y, LONG cx, LONG cy, ULONG flags, const RECTL* clip) {
  if (!IsLive(hwnd) || hwnd == HWND_DESKTOP) return FALSE;
  // With CURSOR_SETPOS only the place changes; size, flags, visibility and timer stay. The area is
  // repainted before and after the move, once to clear the old place and once to draw the new one.
  if (flags & CURSOR_SETPOS) {
    if (cursor.hwnd != hwnd) return FALSE;
    RepaintCursorArea();
    cursor.info.x = x;
    cursor.info.y = y;
    RepaintCursorArea();
    return TRUE;
  }
  // A new cursor replaces the existing one, even in another window, and its timer goes with it.
  // The new one stays hidden until WinShowCursor is called.
  if (cursor.hwnd) WinDestroyCursor(cursor.hwnd);
  cursor.hwnd = hwnd;
  // Width 0 is the system's cursor width.
  cursor.info = CURSORINFO{hwnd, x, y, cx ? cx : 2, cy, flags, clip ? *clip : RECTL{}};
  cursor.shown = false;
  cursor.phase = true;
  if (flags & CURSOR_FLASH) {
    cursor.flash = new QTimer;
    QObject::connect(cursor.flash, &QTimer::timeout, [] {
      cursor.phase = !cursor.phase;
      RepaintCursorArea();
    });
    // Qt's flash time covers one phase on and one off, so the timer runs at half of it: 1000 ms
    // gives a change every 500 ms. A time of 0 or less falls back to 500 ms.
    int period = QApplication::cursorFlashTime() / 2;
    cursor.flash->start(period > 0 ? period : 500);
  }
  return TRUE;
}

BOOL WinDestroyCursor(HWND hwnd) {
  if (cursor.hwnd != hwnd || !hwnd) return FALSE;
  // The repaint has to be requested before the state is reset, because it takes the window and the
  // rectangle from that state.
  RepaintCursorArea();
  if (cursor.flash) {
    cursor.flash->stop();
    cursor.flash->deleteLater();
  }
  cursor = CursorState{};
  return TRUE;
}

BOOL WinShowCursor(HWND hwnd, BOOL show) {
  if (cursor.hwnd != hwnd || !hwnd) return FALSE;
  cursor.shown = show != FALSE;
  RepaintCursorArea();
  return TRUE;
}

BOOL WinQueryCursorInfo(HWND desktop, CURSORINFO* info) {
  if (!IsLive(cursor.hwnd)) return FALSE;
  if (info) *info = cursor.info;
  return TRUE;
}

// The pointer's position on the screen, the capture of pointer input by one
// window, and the mapping of points between windows and the screen.
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "platform/qt/window_record.h"

namespace {

HWND captureWindow = nullptr;

int ScreenHeight() {
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->geometry().height() : 0;
}

// Our points name pixels counted from the bottom left; Qt's from the top left.
QPoint ToGlobal(WindowRecord* w, POINTL p) {
  if (w->kind == WindowKind::Desktop) return QPoint(p.x, ScreenHeight() - 1 - p.y);
  QPoint local(p.x, platform::WindowHeight(w) - 1 - p.y);
  return w->widget ? w->widget->mapToGlobal(local) : local;
}

POINTL FromGlobal(WindowRecord* w, QPoint g) {
  if (w->kind == WindowKind::Desktop) return POINTL{g.x(), ScreenHeight() - 1 - g.y()};
  QPoint local = w->widget ? w->widget->mapFromGlobal(g) : g;
  return POINTL{local.x(), platform::WindowHeight(w) - 1 - local.y()};
}

}  // namespace

using namespace platform;

BOOL WinQueryPointerPos(HWND desktop, POINTL* position) {
  if (!position) return FALSE;
  EnsureApplication();
  *position = FromGlobal(Desktop(), QCursor::pos());
  return TRUE;
}

BOOL WinSetPointerPos(HWND desktop, LONG x, LONG y) {
  EnsureApplication();
  QCursor::setPos(ToGlobal(Desktop(), POINTL{x, y}));
  return TRUE;
}

BOOL WinSetCapture(HWND desktop, HWND hwnd) {
  if (hwnd && !IsLive(hwnd)) return FALSE;
  if (IsLive(captureWindow) && Resolve(captureWindow)->widget &&
      QWidget::mouseGrabber() == Resolve(captureWindow)->widget)
    Resolve(captureWindow)->widget->releaseMouse();
  captureWindow = hwnd;
  // The headless desktop has no pointer to grab; the capture is still noted.
  bool grabs = QGuiApplication::platformName() != QLatin1String("offscreen");
  if (grabs && hwnd && Resolve(hwnd)->widget && Resolve(hwnd)->widget->isVisible())
    Resolve(hwnd)->widget->grabMouse();
  return TRUE;
}

HWND WinQueryCapture(HWND desktop) {
  return IsLive(captureWindow) ? captureWindow : nullptr;
}

BOOL WinMapWindowPoints(HWND from, HWND to, POINTL* points, LONG count) {
  WindowRecord* source = Resolve(from);
  WindowRecord* target = Resolve(to);
  if (!source || !target || (count > 0 && !points)) return FALSE;
  for (LONG i = 0; i < count; ++i) points[i] = FromGlobal(target, ToGlobal(source, points[i]));
  return TRUE;
}

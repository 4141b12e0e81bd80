// The pointer's position on the screen, the capture of pointer input by one
// window, and the mapping of points between windows and the screen.
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

#include "platform/qt/window_record.h"

namespace {

HWND captureWindow = nullptr;
// Where the pointer is as the program's input has it (desktop coordinates): the
// place of the last pointer message of the desktop dispatched, or where
// WinSetPointerPos put it since. Unset until either happens. Main thread.
bool inputPointerKnown = false;
POINTL inputPointer{0, 0};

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

namespace platform {

void PostPointerInput(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2, QPoint global,
                      ULONG time) {
  // Never 0, which marks the messages that the program posts itself.
  PostQueued(QMSG{hwnd, msg, mp1, mp2, std::max<ULONG>(time, 1), FromGlobal(Desktop(), global)});
}

void NoteDispatched(const QMSG& msg) {
  if (msg.time == 0 || msg.msg < WM_MOUSEMOVE || msg.msg > WM_BUTTON1DBLCLK) return;
  inputPointer = msg.ptl;
  inputPointerKnown = true;
}

}  // namespace platform

// The desktop's pointer has often moved on by the time its messages are handled
// (the program was busy, the machine loaded): the place of the message handled
// is the one that counts.
BOOL WinQueryPointerPos(HWND desktop, POINTL* position) {
  if (!position) return FALSE;
  EnsureApplication();
  *position = inputPointerKnown ? inputPointer : FromGlobal(Desktop(), QCursor::pos());
  return TRUE;
}

BOOL WinSetPointerPos(HWND desktop, LONG x, LONG y) {
  EnsureApplication();
  QCursor::setPos(ToGlobal(Desktop(), POINTL{x, y}));
  inputPointer = POINTL{x, y};
  inputPointerKnown = true;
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

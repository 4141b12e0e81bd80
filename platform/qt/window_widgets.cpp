// The widgets behind our windows: painting from the backing image, and mouse and
// keyboard input turned into queued messages, as the desktop delivers input.
#include "platform/qt/window_widgets.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include "platform/graphics.h"

namespace platform {

WindowWidget::WindowWidget(HWND hwnd, QWidget* parent) : QWidget(parent), hwnd_(hwnd) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  if (!parent) setWindowFlags(Qt::Window);
}

void WindowWidget::paintEvent(QPaintEvent* event) {
  if (!IsLive(hwnd_)) return;
  QPainter painter(this);
  const QImage& image = Resolve(hwnd_)->backing;
  if (!image.isNull()) {
    QRect r = event->rect();
    painter.drawImage(
        r, image,
        QRectF(r.x() * image.devicePixelRatio(), r.y() * image.devicePixelRatio(),
               r.width() * image.devicePixelRatio(), r.height() * image.devicePixelRatio()));
  }
  PaintCursor(Resolve(hwnd_), painter);
  NotePainted();
}

void WindowWidget::resizeEvent(QResizeEvent* event) {
  if (!IsLive(hwnd_)) return;
  QSize old = event->oldSize().isValid() ? event->oldSize() : QSize(0, 0);
  ResizeBacking(Resolve(hwnd_), event->size());
  WinSendMsg(hwnd_, WM_SIZE, MPFROM2SHORT(old.width(), old.height()),
             MPFROM2SHORT(event->size().width(), event->size().height()));
}

void WindowWidget::PostMouse(ULONG msg, QMouseEvent* event) {
  if (!IsLive(hwnd_)) return;
  QPoint p = event->position().toPoint();
  LONG y = height() - 1 - p.y();
  USHORT flags = 0;
  if (event->modifiers() & Qt::ShiftModifier) flags |= KC_SHIFT;
  if (event->modifiers() & Qt::ControlModifier) flags |= KC_CTRL;
  PostPointerInput(hwnd_, msg, MPFROM2SHORT(static_cast<USHORT>(p.x()), static_cast<USHORT>(y)),
                   MPFROM2SHORT(0, flags), event->globalPosition().toPoint(),
                   static_cast<ULONG>(event->timestamp()));
}

void WindowWidget::mouseMoveEvent(QMouseEvent* event) {
  PostMouse(WM_MOUSEMOVE, event);
}

void WindowWidget::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) PostMouse(WM_BUTTON1DOWN, event);
}

void WindowWidget::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) PostMouse(WM_BUTTON1UP, event);
}

void WindowWidget::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) PostMouse(WM_BUTTON1DBLCLK, event);
}

// The wheel moves by lines, as the scroll bar's arrows do.
// Line steps: three a notch. The horizontal wheel, and the vertical one with Shift
// held, scroll sideways, as this desktop's programs do.
void WindowWidget::wheelEvent(QWheelEvent* event) {
  HWND frame = FrameOf(hwnd_);
  if (!frame || !IsLive(hwnd_)) return;
  QPoint delta = event->angleDelta();
  bool sideways = delta.x() != 0 || (event->modifiers() & Qt::ShiftModifier);
  int amount = delta.x() != 0 ? delta.x() : delta.y();
  int steps = amount / 40;
  if (steps == 0) steps = amount > 0 ? 1 : (amount < 0 ? -1 : 0);
  ULONG msg = sideways ? WM_HSCROLL : WM_VSCROLL;
  USHORT bar = sideways ? FID_HORZSCROLL : FID_VERTSCROLL;
  USHORT cmd =
      sideways ? (steps > 0 ? SB_LINELEFT : SB_LINERIGHT) : (steps > 0 ? SB_LINEUP : SB_LINEDOWN);
  for (int i = 0; i < std::abs(steps); ++i)
    WinPostMsg(hwnd_, msg, MPFROMSHORT(bar), MPFROM2SHORT(0, cmd));
  event->accept();
}

// Keys go to the window with the focus, as WM_CHAR in the queue; fallback takes
// them when no window has it.
static void PostKey(QKeyEvent* event, bool up, HWND fallback) {
  MPARAM mp1, mp2;
  if (!TranslateKey(event, up, &mp1, &mp2)) {
    event->ignore();
    return;
  }
  HWND target = WinQueryFocus(HWND_DESKTOP);
  if (!target) target = fallback;
  if (target) WinPostMsg(target, WM_CHAR, mp1, mp2);
  event->accept();
}

void WindowWidget::keyPressEvent(QKeyEvent* event) {
  PostKey(event, false, hwnd_);
}
void WindowWidget::keyReleaseEvent(QKeyEvent* event) {
  PostKey(event, true, hwnd_);
}

// The picture does not change with the focus (the program draws what it shows
// for it), so the window is not repainted whole, as a plain widget would be.
void WindowWidget::focusInEvent(QFocusEvent* event) {
  event->accept();
  if (IsLive(hwnd_)) NoteFocus(hwnd_);
}

void WindowWidget::focusOutEvent(QFocusEvent* event) {
  event->accept();
}

bool TranslateKey(const QKeyEvent* event, bool up, MPARAM* mp1, MPARAM* mp2) {
  static const std::pair<int, USHORT> keys[] = {
      {Qt::Key_Backspace, VK_BACKSPACE},
      {Qt::Key_Tab, VK_TAB},
      {Qt::Key_Backtab, VK_BACKTAB},
      {Qt::Key_Return, VK_NEWLINE},
      {Qt::Key_Enter, VK_ENTER},
      {Qt::Key_Shift, VK_SHIFT},
      {Qt::Key_Control, VK_CTRL},
      {Qt::Key_Alt, VK_ALT},
      {Qt::Key_Escape, VK_ESC},
      {Qt::Key_Space, VK_SPACE},
      {Qt::Key_PageUp, VK_PAGEUP},
      {Qt::Key_PageDown, VK_PAGEDOWN},
      {Qt::Key_End, VK_END},
      {Qt::Key_Home, VK_HOME},
      {Qt::Key_Left, VK_LEFT},
      {Qt::Key_Up, VK_UP},
      {Qt::Key_Right, VK_RIGHT},
      {Qt::Key_Down, VK_DOWN},
      {Qt::Key_Print, VK_PRINTSCRN},
      {Qt::Key_Insert, VK_INSERT},
      {Qt::Key_Delete, VK_DELETE},
  };
  USHORT flags = 0;
  USHORT vkey = 0;
  USHORT ch = 0;
  int key = event->key();
  if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
    vkey = static_cast<USHORT>(VK_F1 + (key - Qt::Key_F1));
  for (auto [qtKey, vk] : keys)
    if (key == qtKey) vkey = vk;
  QString text = event->text();
  // A message carries one byte: a character beyond ASCII, several bytes of UTF-8,
  // is no key the program acts on.
  if (!text.isEmpty() && text.at(0).unicode() >= 32 && text.at(0).unicode() < 127) {
    ch = static_cast<BYTE>(text.at(0).unicode());
    flags |= KC_CHAR;
  }
  if (vkey) flags |= KC_VIRTUALKEY;
  if (!vkey && !ch) return false;
  Qt::KeyboardModifiers mods = event->modifiers();
  if (mods & Qt::ShiftModifier) flags |= KC_SHIFT;
  if (mods & Qt::ControlModifier) flags |= KC_CTRL;
  if (mods & Qt::AltModifier) flags |= KC_ALT;
  if (up) flags |= KC_KEYUP;
  if (event->isAutoRepeat()) flags |= KC_PREVDOWN;
  *mp1 = MPFROM2SHORT(flags, static_cast<USHORT>(1 | (event->nativeScanCode() & 0xFF) << 8));
  *mp2 = MPFROM2SHORT(ch, vkey);
  return true;
}

FrameWidget::FrameWidget(HWND hwnd, Qt::WindowFlags flags) : QWidget(nullptr, flags), hwnd_(hwnd) {
  setFocusPolicy(Qt::NoFocus);
}

// The frame draws nothing of its own (its controls and client cover it), but its
// paint is the first of its window's picture, with or without a client.
void FrameWidget::paintEvent(QPaintEvent*) {
  NotePainted();
}

void FrameWidget::resizeEvent(QResizeEvent* event) {
  if (!IsLive(hwnd_)) return;
  LayoutFrame(Resolve(hwnd_));
  WinSendMsg(hwnd_, WM_SIZE, 0, MPFROM2SHORT(event->size().width(), event->size().height()));
}

// The desktop's close button and the system menu's Close reach the program as
// WM_CLOSE; the program decides whether the window really goes.
void FrameWidget::closeEvent(QCloseEvent* event) {
  event->ignore();
  if (IsLive(hwnd_)) WinPostMsg(hwnd_, WM_CLOSE, 0, 0);
}

void FrameWidget::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (!IsLive(hwnd_)) return;
  if (event->type() == QEvent::ActivationChange) {
    NoteActivation(hwnd_, isActiveWindow());
  } else if (event->type() == QEvent::WindowStateChange) {
    bool minimized = isMinimized();
    if (minimized != Resolve(hwnd_)->minimized) {
      Resolve(hwnd_)->minimized = minimized;
      if (minimized) {
        SWP swp;
        WinQueryWindowPos(hwnd_, &swp);
        swp.fl |= SWP_MINIMIZE;
        WinSendMsg(hwnd_, WM_MINMAXFRAME, MPFROMP(&swp), 0);
      }
    }
  } else if (event->type() == QEvent::PaletteChange) {
    WinPostMsg(hwnd_, WM_SYSCOLORCHANGE, 0, 0);
  }
}

// Keys that reach the frame itself (no child has the focus) go to the focus
// window, or to the client.
void FrameWidget::keyPressEvent(QKeyEvent* event) {
  PostKey(event, false, ChildById(hwnd_, FID_CLIENT));
}
void FrameWidget::keyReleaseEvent(QKeyEvent* event) {
  PostKey(event, true, ChildById(hwnd_, FID_CLIENT));
}

}  // namespace platform

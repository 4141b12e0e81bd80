// Window records: classes, creation and destruction, relations, position, size,
// visibility, enabling, text, focus and activation.
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "platform/dialog.h"
#include "platform/graphics.h"
#include "platform/qt/dialog_record.h"
#include "platform/qt/window_record.h"
#include "platform/qt/window_widgets.h"

namespace platform {
namespace {

struct WindowClass {
  PFNWP proc;
  ULONG style;
  USHORT windowWords;
};

std::unordered_map<std::string, WindowClass>& Classes() {
  static std::unordered_map<std::string, WindowClass> classes;
  return classes;
}

std::vector<HWND>& Registry() {
  static std::vector<HWND> windows;
  return windows;
}

HWND focusWindow = nullptr;
HWND activeFrame = nullptr;

}  // namespace

const std::vector<HWND>& AllWindows() {
  return Registry();
}

WindowRecord* Desktop() {
  static WindowRecord desktop = [] {
    WindowRecord d;
    d.kind = WindowKind::Desktop;
    d.visible = true;
    return d;
  }();
  return &desktop;
}

bool IsLive(HWND hwnd) {
  if (!hwnd) return false;
  if (hwnd == HWND_DESKTOP) return true;
  if (reinterpret_cast<std::uintptr_t>(hwnd) < 16) return false;
  for (HWND w : Registry())
    if (w == hwnd) return hwnd->alive;
  return false;
}

WindowRecord* Resolve(HWND hwnd) {
  if (hwnd == HWND_DESKTOP) return Desktop();
  return IsLive(hwnd) ? hwnd : nullptr;
}

HWND FrameOf(HWND hwnd) {
  while (hwnd && hwnd != HWND_DESKTOP && IsLive(hwnd)) {
    if (hwnd->kind == WindowKind::Frame) return hwnd;
    hwnd = hwnd->parent;
  }
  return nullptr;
}

HWND ChildById(HWND parent, USHORT id) {
  WindowRecord* p = Resolve(parent);
  if (!p) return nullptr;
  for (HWND c : p->children)
    if (c->alive && c->id == id) return c;
  return nullptr;
}

HWND NewRecord(WindowKind kind, HWND parent, HWND owner, USHORT id, ULONG style) {
  auto* w = new WindowRecord;
  w->kind = kind;
  w->parent = parent ? parent : HWND_DESKTOP;
  w->owner = owner;
  w->id = id;
  w->style = style;
  w->visible = (style & WS_VISIBLE) != 0;
  w->enabled = (style & WS_DISABLED) == 0;
  Registry().push_back(w);
  Resolve(w->parent)->children.push_back(w);
  return w;
}

int WindowHeight(const WindowRecord* w) {
  if (w->kind == WindowKind::Desktop) {
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().height() : 0;
  }
  return w->widget ? w->widget->height() : 0;
}

QRect ToQtRect(const WindowRecord* w, const RECTL& r) {
  int h = WindowHeight(w);
  return QRect(QPoint(r.xLeft, h - r.yTop), QPoint(r.xRight - 1, h - r.yBottom - 1));
}

RECTL FromQtRect(const WindowRecord* w, const QRect& r) {
  int h = WindowHeight(w);
  return RECTL{r.left(), h - (r.bottom() + 1), r.right() + 1, h - r.top()};
}

void NoteFocus(HWND hwnd) {
  if (hwnd == focusWindow) return;
  HWND old = focusWindow;
  focusWindow = hwnd;
  if (IsLive(old) && old != HWND_DESKTOP) WinSendMsg(old, WM_SETFOCUS, MPFROMHWND(hwnd), FALSE);
  if (IsLive(hwnd) && hwnd != HWND_DESKTOP) WinSendMsg(hwnd, WM_SETFOCUS, MPFROMHWND(old), TRUE);
}

void NoteActivation(HWND frame, bool active) {
  if (active) {
    if (activeFrame == frame) return;
    HWND old = activeFrame;
    activeFrame = frame;
    if (IsLive(old)) WinSendMsg(old, WM_ACTIVATE, FALSE, MPFROMHWND(frame));
    if (IsLive(frame)) WinSendMsg(frame, WM_ACTIVATE, TRUE, MPFROMHWND(old));
  } else if (activeFrame == frame) {
    activeFrame = nullptr;
    if (IsLive(frame)) WinSendMsg(frame, WM_ACTIVATE, FALSE, 0);
  }
}

}  // namespace platform

using namespace platform;

BOOL WinRegisterClass(HAB hab, PCSZ className, PFNWP proc, ULONG classStyle, USHORT windowWords) {
  if (!className || !proc) return FALSE;
  Classes()[className] = WindowClass{proc, classStyle, windowWords};
  return TRUE;
}

HWND WinCreateWindow(HWND parent, PCSZ className, PCSZ text, ULONG style, LONG x, LONG y, LONG cx,
                     LONG cy, HWND owner, HWND insertBehind, USHORT id, PVOID controlData,
                     PVOID presParams) {
  EnsureApplication();
  if (IsControlClass(className))
    return CreateControl(parent, className, text, style, x, y, cx, cy, owner, id);
  auto cls = Classes().find(className ? className : "");
  WindowRecord* p = Resolve(parent);
  if (cls == Classes().end() || !p) return nullptr;
  HWND w = NewRecord(WindowKind::Plain, parent, owner, id, style);
  w->className = className;
  w->proc = cls->second.proc;
  w->text = text ? text : "";
  w->words.assign(cls->second.windowWords / sizeof(std::uintptr_t) + 1, 0);
  w->createParams = controlData;
  QWidget* parentWidget = p->widget;
  auto* widget = new WindowWidget(w, parentWidget);
  w->widget = widget;
  if (parentWidget) {
    widget->setGeometry(ToQtRect(p, RECTL{x, y, x + cx, y + cy}));
  } else {
    int screenHeight = WindowHeight(Desktop());
    widget->setGeometry(x, screenHeight - (y + cy), cx, cy);
  }
  ResizeBacking(w, widget->size());
  if (WinSendMsg(w, WM_CREATE, MPFROMP(controlData), MPFROMP(presParams)) != 0) {
    WinDestroyWindow(w);
    return nullptr;
  }
  if (w->alive && w->visible) widget->show();
  if (w->kind == WindowKind::Plain && p->kind == WindowKind::Frame) LayoutFrame(p);
  return w;
}

BOOL WinDestroyWindow(HWND hwnd) {
  if (!IsLive(hwnd) || hwnd == HWND_DESKTOP) return FALSE;
  WinSendMsg(hwnd, WM_DESTROY, 0, 0);
  std::vector<HWND> children = hwnd->children;
  for (HWND c : children) WinDestroyWindow(c);
  hwnd->alive = false;
  ForgetCursor(hwnd);
  ForgetTimers(hwnd);
  if (WindowRecord* p = Resolve(hwnd->parent)) std::erase(p->children, hwnd);
  if (focusWindow == hwnd) focusWindow = nullptr;
  if (hwnd->kind == WindowKind::Frame) NoteActivation(hwnd, false);
  if (hwnd->widget) {
    hwnd->widget->hide();
    hwnd->widget->deleteLater();
    hwnd->widget = nullptr;
  }
  hwnd->backing = QImage();
  hwnd->invalid = QRegion();
  return TRUE;
}

BOOL WinIsWindow(HAB hab, HWND hwnd) {
  return IsLive(hwnd) ? TRUE : FALSE;
}

HWND WinQueryWindow(HWND hwnd, LONG relation) {
  WindowRecord* w = Resolve(hwnd);
  if (!w) return nullptr;
  switch (relation) {
    case QW_PARENT:
      return w->parent;
    case QW_OWNER:
      return w->owner;
    case QW_TOP:
      return w->children.empty() ? nullptr : w->children.back();
    case QW_BOTTOM:
      return w->children.empty() ? nullptr : w->children.front();
    case QW_NEXT:
    case QW_PREV: {
      WindowRecord* p = Resolve(w->parent);
      if (!p) return nullptr;
      auto it = std::find(p->children.begin(), p->children.end(), hwnd);
      if (it == p->children.end()) return nullptr;
      if (relation == QW_NEXT) return it == p->children.begin() ? nullptr : *(it - 1);
      return it + 1 == p->children.end() ? nullptr : *(it + 1);
    }
  }
  return nullptr;
}

HWND WinWindowFromID(HWND parent, USHORT id) {
  return ChildById(parent, id);
}

USHORT WinQueryWindowUShort(HWND hwnd, LONG index) {
  WindowRecord* w = Resolve(hwnd);
  if (!w) return 0;
  return index == QWS_ID ? w->id : 0;
}

HAB WinQueryAnchorBlock(HWND hwnd) {
  return IsLive(hwnd) ? 1 : 0;
}

namespace {

// A sizable window with a title bar is never made larger than the screen's free
// area (without the desktop's panels) leaves for it once decorated, at any scale
// factor. Only the size: where the window stands is its owner's choice.
void FitOnScreen(QWidget* widget, int* width, int* height) {
  QScreen* screen = widget->screen() ? widget->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  QRect free = screen->availableGeometry();
  int across = 2 * WinQuerySysValue(HWND_DESKTOP, SV_CXSIZEBORDER);
  int down = WinQuerySysValue(HWND_DESKTOP, SV_CYTITLEBAR) +
             2 * WinQuerySysValue(HWND_DESKTOP, SV_CYSIZEBORDER);
  if (widget->isVisible() && widget->frameGeometry() != widget->geometry()) {
    across = widget->frameGeometry().width() - widget->geometry().width();
    down = widget->frameGeometry().height() - widget->geometry().height();
  }
  if (free.width() - across > 0) *width = std::min(*width, free.width() - across);
  if (free.height() - down > 0) *height = std::min(*height, free.height() - down);
}

}  // namespace

BOOL WinSetWindowPos(HWND hwnd, HWND insertBehind, LONG x, LONG y, LONG cx, LONG cy, ULONG flags) {
  WindowRecord* w = Resolve(hwnd);
  if (!w || w->kind == WindowKind::Desktop || !w->widget) return FALSE;
  QWidget* widget = w->widget;
  WindowRecord* p = Resolve(w->parent);
  bool topLevel = widget->isWindow();
  QRect now = topLevel ? widget->geometry() : widget->geometry();
  int parentHeight = WindowHeight(p);
  int width = (flags & SWP_SIZE) ? cx : now.width();
  int height = (flags & SWP_SIZE) ? cy : now.height();
  int bottom = (flags & SWP_MOVE) ? y : parentHeight - (now.y() + now.height());
  int left = (flags & SWP_MOVE) ? x : now.x();
  // Sizable frames only: a dialog stays where its owner centres it.
  Qt::WindowFlags kind = widget->windowFlags();
  if (topLevel && w->kind == WindowKind::Frame && (kind & Qt::WindowTitleHint) &&
      !(kind & Qt::MSWindowsFixedSizeDialogHint) && (flags & SWP_SIZE))
    FitOnScreen(widget, &width, &height);
  if (flags & (SWP_SIZE | SWP_MOVE)) {
    widget->setGeometry(left, parentHeight - (bottom + height), width, height);
  }
  if (flags & SWP_ZORDER) {
    if (insertBehind == HWND_BOTTOM)
      widget->lower();
    else
      widget->raise();
  }
  if (flags & SWP_SHOW) WinShowWindow(hwnd, TRUE);
  if (flags & SWP_HIDE) WinShowWindow(hwnd, FALSE);
  if (flags & SWP_MINIMIZE) widget->showMinimized();
  if (flags & SWP_MAXIMIZE) widget->showMaximized();
  if (flags & SWP_RESTORE) widget->showNormal();
  if (flags & SWP_ACTIVATE) WinSetActiveWindow(HWND_DESKTOP, hwnd);
  return TRUE;
}

BOOL WinQueryWindowPos(HWND hwnd, SWP* swp) {
  WindowRecord* w = Resolve(hwnd);
  if (!w || !swp) return FALSE;
  *swp = SWP{};
  swp->hwnd = hwnd;
  if (w->kind == WindowKind::Desktop) {
    swp->cx = WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN);
    swp->cy = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
    return TRUE;
  }
  if (!w->widget) return TRUE;
  QRect g = w->widget->geometry();
  int parentHeight = WindowHeight(Resolve(w->parent));
  swp->x = g.x();
  swp->y = parentHeight - (g.y() + g.height());
  swp->cx = g.width();
  swp->cy = g.height();
  if (w->widget->isMinimized()) swp->fl |= SWP_MINIMIZE;
  if (w->widget->isMaximized()) swp->fl |= SWP_MAXIMIZE;
  if (!w->visible) swp->fl |= SWP_HIDE;
  return TRUE;
}

BOOL WinQueryWindowRect(HWND hwnd, RECTL* rect) {
  SWP swp;
  if (!rect || !WinQueryWindowPos(hwnd, &swp)) return FALSE;
  *rect = RECTL{0, 0, swp.cx, swp.cy};
  return TRUE;
}

BOOL WinShowWindow(HWND hwnd, BOOL show) {
  WindowRecord* w = Resolve(hwnd);
  if (!w || w->kind == WindowKind::Desktop) return FALSE;
  bool want = show != FALSE;
  bool changed = w->visible != want;
  w->visible = want;
  if (want)
    w->style |= WS_VISIBLE;
  else
    w->style &= ~WS_VISIBLE;
  if (w->widget) w->widget->setVisible(want);
  // Showing a window whose drawing was frozen draws it again, once.
  if (want && w->widget && w->widget->testAttribute(Qt::WA_ForceUpdatesDisabled))
    WinEnableWindowUpdate(hwnd, TRUE);
  if (changed) WinSendMsg(hwnd, WM_SHOW, want ? TRUE : FALSE, 0);
  return TRUE;
}

BOOL WinIsWindowVisible(HWND hwnd) {
  WindowRecord* w = Resolve(hwnd);
  while (w && w->kind != WindowKind::Desktop) {
    if (!w->visible) return FALSE;
    w = Resolve(w->parent);
  }
  return w ? TRUE : FALSE;
}

BOOL WinEnableWindow(HWND hwnd, BOOL enable) {
  WindowRecord* w = Resolve(hwnd);
  if (!w || w->kind == WindowKind::Desktop) return FALSE;
  bool want = enable != FALSE;
  bool changed = w->enabled != want;
  w->enabled = want;
  if (want)
    w->style &= ~WS_DISABLED;
  else
    w->style |= WS_DISABLED;
  if (w->widget) w->widget->setEnabled(want);
  if (changed) WinSendMsg(hwnd, WM_ENABLE, want ? TRUE : FALSE, 0);
  return TRUE;
}

BOOL WinIsWindowEnabled(HWND hwnd) {
  WindowRecord* w = Resolve(hwnd);
  return w && w->enabled ? TRUE : FALSE;
}

BOOL WinSetActiveWindow(HWND desktop, HWND hwnd) {
  HWND frame = FrameOf(hwnd);
  if (!frame) frame = IsLive(hwnd) && hwnd != HWND_DESKTOP ? hwnd : nullptr;
  if (!frame || !frame->widget) return FALSE;
  QWidget* top = frame->widget->window();
  if (top->isVisible()) {
    // The headless desktop of the tests has no stacking order to change.
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) top->raise();
    top->activateWindow();
  }
  // The desktop may activate later, or never (no window manager, offscreen):
  // the program sees the activation at once, as it asked for it.
  NoteActivation(frame, true);
  return TRUE;
}

HWND WinQueryActiveWindow(HWND desktop) {
  return IsLive(activeFrame) ? activeFrame : nullptr;
}

BOOL WinSetFocus(HWND desktop, HWND hwnd) {
  if (hwnd && hwnd != HWND_DESKTOP && !IsLive(hwnd)) return FALSE;
  if (hwnd && hwnd != HWND_DESKTOP) {
    HWND frame = FrameOf(hwnd);
    if (frame && frame != activeFrame) NoteActivation(frame, true);
    if (hwnd->widget) hwnd->widget->setFocus(Qt::OtherFocusReason);
  }
  NoteFocus(hwnd == HWND_DESKTOP ? nullptr : hwnd);
  return TRUE;
}

HWND WinQueryFocus(HWND desktop) {
  return IsLive(focusWindow) ? focusWindow : nullptr;
}

BOOL WinSetWindowText(HWND hwnd, PCSZ text) {
  WindowRecord* w = Resolve(hwnd);
  if (!w || w->kind == WindowKind::Desktop) return FALSE;
  w->text = text ? text : "";
  if (w->kind == WindowKind::TitleBar || w->kind == WindowKind::Frame) {
    HWND frame = FrameOf(hwnd);
    frame->text = w->text;
    if (HWND title = ChildById(frame, FID_TITLEBAR)) title->text = w->text;
    if (frame->widget) frame->widget->setWindowTitle(FromCp850(w->text));
  } else {
    WinSendMsg(hwnd, WM_SETWINDOWPARAMS, 0, 0);
  }
  return TRUE;
}

LONG WinQueryWindowText(HWND hwnd, LONG bufferSize, PSZ buffer) {
  WindowRecord* w = Resolve(hwnd);
  if (!w || !buffer || bufferSize <= 0) return 0;
  LONG n = std::min<LONG>(bufferSize - 1, static_cast<LONG>(w->text.size()));
  std::memcpy(buffer, w->text.data(), n);
  buffer[n] = 0;
  return n;
}

LONG WinQueryWindowTextLength(HWND hwnd) {
  WindowRecord* w = Resolve(hwnd);
  return w ? static_cast<LONG>(w->text.size()) : 0;
}

MRESULT WinDefWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  WindowRecord* w = Resolve(hwnd);
  if (!w) return 0;
  switch (msg) {
    case WM_PAINT: {
      RECTL update;
      HPS hps = WinBeginPaint(hwnd, nullptr, &update);
      WinFillRect(hps, &update, WinQuerySysColor(HWND_DESKTOP, SYSCLR_WINDOW, 0));
      WinEndPaint(hps);
      return 0;
    }
    case WM_CLOSE:
      WinPostMsg(hwnd, WM_QUIT, 0, 0);
      return 0;
    case WM_MOUSEMOVE:
      WinSetPointer(HWND_DESKTOP, WinQuerySysPointer(HWND_DESKTOP, SPTR_ARROW, FALSE));
      return TRUE;
    case WM_CHAR:
      // Unhandled keys travel up to the parent, which may have a use for them.
      if (w->parent != HWND_DESKTOP && IsLive(w->parent))
        return WinSendMsg(w->parent, msg, mp1, mp2);
      return FALSE;
    case WM_ERASEBACKGROUND:
      return FALSE;
    case WM_CALCVALIDRECTS:
      return CVR_ALIGNLEFT | CVR_ALIGNTOP;
  }
  return 0;
}

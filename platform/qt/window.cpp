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
#include "platform/qt/presentation_space.h"
#include "platform/qt/window_record.h"
#include "platform/qt/window_widgets.h"
#include "platform/testing.h"

namespace platform {
namespace {

// What a window takes over when it is created. The procedure is copied into the record, so
// registering the name again affects later windows only. windowWords is a size in bytes.
struct WindowClass {
  PFNWP proc;
  ULONG style;
  USHORT windowWords;
};

std::unordered_map<std::string, WindowClass>& Classes() {
  static std::unordered_map<std::string, WindowClass> classes;
  return classes;
}

// Every record lives in a slot; a handle is the slot's number and the slot's
// generation when the record was made. Destroying a window moves the generation
// on, so its handles go stale at once, and puts the record on the destroyed list
// until it can be freed.
struct Slot {
  // Null while the slot is free.
  WindowRecord* record = nullptr;
  std::uint32_t generation = 0;
};

// entries only grows, so a slot number remains a valid index for good; emptied slots wait in
// freeSlots for reuse. A record is either in its slot and in live, or in destroyed, and
// RetireRecord moves it across.
struct RecordTable {
  std::vector<Slot> entries;
  std::vector<std::uint32_t> freeSlots;
  std::vector<HWND> live;  // in creation order
  // Out of reach of Resolve, but functions further up the call stack may still hold pointers to
  // these records.
  std::vector<WindowRecord*> destroyed;
  // The number of RecordsInUse objects alive; nothing in destroyed is freed while it is above
  // zero.
  int inUse = 0;
};

// Never destroyed: windows still open when the process ends stay reachable.
RecordTable& Table() {
  static auto* table = new RecordTable;
  return *table;
}

// The low bits stay zero, which keeps handles clear of HWND_DESKTOP .. HWND_BOTTOM.
constexpr unsigned HANDLE_SHIFT = 4;
// A handle has 64 bits: the shift takes 4 and the slot number 32, which leaves 28 for the
// generation. It wraps to 0 after that.
constexpr std::uint32_t GENERATION_MASK = 0x0FFFFFFF;

// The slot is stored plus one, so that slot 0 at generation 0 does not become the null handle: it
// gives 0x10. Slot 2 at generation 1 gives 0x1000000030.
HWND MakeHandle(std::uint32_t slot, std::uint32_t generation) {
  std::uintptr_t value = (std::uintptr_t{generation} << 32 | (slot + 1u)) << HANDLE_SHIFT;
  return reinterpret_cast<HWND>(value);
}

// The slot a handle names, or -1 for a value that is no window handle.
std::int64_t SlotOf(HWND hwnd, std::uint32_t* generation) {
  std::uintptr_t value = reinterpret_cast<std::uintptr_t>(hwnd);
  // This tests only the form of the handle. Whether the slot exists and the generation still
  // matches is for the caller to check, as Resolve does; generation must not be read when the
  // result is -1.
  if (value == 0 || (value & ((1u << HANDLE_SHIFT) - 1)) != 0) return -1;
  value >>= HANDLE_SHIFT;
  std::uint32_t number = static_cast<std::uint32_t>(value & 0xFFFFFFFF);
  *generation = static_cast<std::uint32_t>(value >> 32);
  return number == 0 ? -1 : std::int64_t{number} - 1;
}

// Takes the record out of the table: its handle is stale from now on.
void RetireRecord(WindowRecord* w) {
  // The record must still be in the table, since the slot is used as an index without a check.
  // Moving the generation on before the slot is offered for reuse keeps an old handle from naming
  // the slot's next window.
  RecordTable& table = Table();
  std::uint32_t generation;
  std::int64_t slot = SlotOf(w->handle, &generation);
  Slot& s = table.entries[static_cast<std::size_t>(slot)];
  s.record = nullptr;
  s.generation = (s.generation + 1) & GENERATION_MASK;
  table.freeSlots.push_back(static_cast<std::uint32_t>(slot));
  std::erase(table.live, w->handle);
  table.destroyed.push_back(w);
}

// These two may outlive the windows they name, so they are tested with IsLive before use and the
// query functions turn a stale one into null.
HWND focusWindow = nullptr;
HWND activeFrame = nullptr;

}  // namespace

// The reference is to the table's own list. Creating or destroying a window changes it, so a
// caller whose loop may do either has to work on a copy.
const std::vector<HWND>& AllWindows() {
  return Table().live;
}

// The desktop's record stands outside the slot table: it has no widget and is counted neither in
// AllWindows nor in RecordCount. Windows created without a parent are listed among its children.
WindowRecord* Desktop() {
  static WindowRecord desktop = [] {
    WindowRecord d;
    d.handle = HWND_DESKTOP;
    d.kind = WindowKind::Desktop;
    d.visible = true;
    return d;
  }();
  return &desktop;
}

bool IsLive(HWND hwnd) {
  return Resolve(hwnd) != nullptr;
}

// The one place where a handle becomes a record. It gives null for a null, malformed or stale
// handle, so callers test the result; the desktop's handle always resolves. A generation that
// differs means the slot has since been emptied.
WindowRecord* Resolve(HWND hwnd) {
  if (hwnd == HWND_DESKTOP) return Desktop();
  std::uint32_t generation;
  std::int64_t slot = SlotOf(hwnd, &generation);
  const std::vector<Slot>& entries = Table().entries;
  if (slot < 0 || static_cast<std::size_t>(slot) >= entries.size()) return nullptr;
  const Slot& s = entries[static_cast<std::size_t>(slot)];
  return s.record && s.generation == generation ? s.record : nullptr;
}

// The search begins with the window itself, so a frame gives its own handle. It ends with null at
// the desktop or at a parent that is gone.
HWND FrameOf(HWND hwnd) {
  for (WindowRecord* w = Resolve(hwnd); w && w->kind != WindowKind::Desktop;
       w = Resolve(w->parent)) {
    if (w->kind == WindowKind::Frame) return w->handle;
  }
  return nullptr;
}

// Looks at direct children only. If several share an id, the one created first is found, as
// children are kept in creation order.
HWND ChildById(HWND parent, USHORT id) {
  WindowRecord* p = Resolve(parent);
  if (!p) return nullptr;
  for (HWND c : p->children)
    if (WindowRecord* w = Resolve(c); w && w->id == id) return c;
  return nullptr;
}

// Makes the record and enters it in the table and in its parent's children; the widget is left to
// the caller. The parent must be null, which stands for the desktop, or a live window, because it
// is resolved here without a test.
WindowRecord* NewRecord(WindowKind kind, HWND parent, HWND owner, USHORT id, ULONG style) {
  RecordTable& table = Table();
  std::uint32_t slot;
  if (!table.freeSlots.empty()) {
    // The slot emptied last is used first. Its generation was already moved on when it was
    // emptied, so the new handle differs from the old one.
    slot = table.freeSlots.back();
    table.freeSlots.pop_back();
  } else {
    slot = static_cast<std::uint32_t>(table.entries.size());
    table.entries.emplace_back();
  }
  auto* w = new WindowRecord;
  table.entries[slot].record = w;
  w->handle = MakeHandle(slot, table.entries[slot].generation);
  w->kind = kind;
  w->parent = parent ? parent : HWND_DESKTOP;
  w->owner = owner;
  w->id = id;
  w->style = style;
  w->visible = (style & WS_VISIBLE) != 0;
  w->enabled = (style & WS_DISABLED) == 0;
  table.live.push_back(w->handle);
  // Joining at the end makes the new window the topmost of its siblings for WinQueryWindow.
  Resolve(w->parent)->children.push_back(w->handle);
  return w;
}

// Held by code that keeps record pointers across calls which may destroy windows. The objects can
// nest; the records are freed only once the last has gone.
RecordsInUse::RecordsInUse() {
  ++Table().inUse;
}

RecordsInUse::~RecordsInUse() {
  --Table().inUse;
}

void FreeDestroyedRecords() {
  RecordTable& table = Table();
  if (table.inUse > 0 || table.destroyed.empty()) return;
  // The list is emptied before the records are deleted, so a record retired in the meantime would
  // join a fresh list and wait for the next call.
  std::vector<WindowRecord*> records = std::move(table.destroyed);
  table.destroyed.clear();
  for (WindowRecord* w : records) delete w;
  // The widgets went with deleteLater; at the loop's own level they go now.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

std::size_t RecordCount() {
  return Table().live.size() + Table().destroyed.size();
}

// The base for turning y over between the program's coordinates, which count from the bottom, and
// Qt's, which count from the top. It is 0 for a window without a widget.
int WindowHeight(const WindowRecord* w) {
  if (w->kind == WindowKind::Desktop) {
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().height() : 0;
  }
  return w->widget ? w->widget->height() : 0;
}

// RECTL excludes its right and top edges while QRect's corners are inclusive, hence the subtracted
// ones. In a window 100 high, left 10, bottom 20, right 30, top 50 becomes the corners (10, 50)
// and (29, 79), 20 wide and 30 high.
QRect ToQtRect(const WindowRecord* w, const RECTL& r) {
  int h = WindowHeight(w);
  return QRect(QPoint(r.xLeft, h - r.yTop), QPoint(r.xRight - 1, h - r.yBottom - 1));
}

// The inverse of ToQtRect for the same window height: the corners (10, 50) and (29, 79) at height
// 100 give back left 10, bottom 20, right 30, top 50.
RECTL FromQtRect(const WindowRecord* w, const QRect& r) {
  int h = WindowHeight(w);
  return RECTL{r.left(), h - (r.bottom() + 1), r.right() + 1, h - r.top()};
}

void NoteFocus(HWND hwnd) {
  if (hwnd == focusWindow) return;
  HWND old = focusWindow;
  // The new focus is recorded before any message goes out, so a handler that asks sees it, and a
  // repeated report of the same window ends at the first test. The loser hears first; as its
  // handler may destroy the other window, that one is tested only afterwards.
  focusWindow = hwnd;
  if (IsLive(old) && old != HWND_DESKTOP) WinSendMsg(old, WM_SETFOCUS, MPFROMHWND(hwnd), FALSE);
  if (IsLive(hwnd) && hwnd != HWND_DESKTOP) WinSendMsg(hwnd, WM_SETFOCUS, MPFROMHWND(old), TRUE);
}

// Like NoteFocus, this records the change first and then tells the old frame before the new one. A
// deactivation counts only for the frame that is active now, so a late report about an earlier
// frame does not clear its successor.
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

namespace {

// The program's windows in a frame (its client, its status line) take the room
// the frame's layout gives them.
bool LaidOutByFrame(const WindowRecord* w) {
  // Other kinds of children, and plain windows whose parent is no frame, keep the place they were
  // given.
  const WindowRecord* p = Resolve(w->parent);
  return w->kind == WindowKind::Plain && p && p->kind == WindowKind::Frame;
}

}  // namespace

BOOL WinRegisterClass(HAB hab, PCSZ className, PFNWP proc, ULONG classStyle, USHORT windowWords) {
  if (!className || !proc) return FALSE;
  // A name registered twice keeps the later entry.
  Classes()[className] = WindowClass{proc, classStyle, windowWords};
  return TRUE;
}

HWND WinCreateWindow(HWND parent, PCSZ className, PCSZ text, ULONG style, LONG x, LONG y, LONG cx,
                     LONG cy, HWND owner, HWND insertBehind, USHORT id, PVOID controlData,
                     PVOID presParams) {
  EnsureApplication();
  // Control classes are tested first, so a class registered under a control's name is not reached
  // from here.
  if (IsControlClass(className))
    return CreateControl(parent, className, text, style, x, y, cx, cy, owner, id);
  auto cls = Classes().find(className ? className : "");
  WindowRecord* p = Resolve(parent);
  if (cls == Classes().end() || !p) return nullptr;
  WindowRecord* w = NewRecord(WindowKind::Plain, parent, owner, id, style);
  w->className = className;
  w->proc = cls->second.proc;
  w->text = text ? text : "";
  // Turns the byte count into pointer-sized words, plus one to cover a remainder. With 8-byte
  // pointers, 12 bytes give 2 words and 0 bytes still give 1.
  w->words.assign(cls->second.windowWords / sizeof(std::uintptr_t) + 1, 0);
  w->createParams = controlData;
  QWidget* parentWidget = p->widget;
  auto* widget = new WindowWidget(w->handle, parentWidget);
  w->widget = widget;
  // A parent without a widget, such as the desktop, makes this a top-level window, placed by the
  // screen's height. On a screen 1080 high, y 100 with cy 300 puts its top at 680.
  if (parentWidget) {
    widget->setGeometry(ToQtRect(p, RECTL{x, y, x + cx, y + cy}));
  } else {
    int screenHeight = WindowHeight(Desktop());
    widget->setGeometry(x, screenHeight - (y + cy), cx, cy);
  }
  ResizeBacking(w, widget->size());
  // WM_CREATE goes out when record, widget and geometry are in place, so its handler can use the
  // window. Any result but 0 refuses the creation; the window is then taken down the usual way,
  // WM_DESTROY included.
  if (WinSendMsg(w->handle, WM_CREATE, MPFROMP(controlData), MPFROMP(presParams)) != 0) {
    WinDestroyWindow(w->handle);
    return nullptr;
  }
  // The handler may have destroyed the window and still returned 0. alive is false then, and the
  // widget, already due for deletion, is not shown.
  if (w->alive && w->visible) widget->show();
  if (LaidOutByFrame(w)) LayoutFrame(p);
  return w->handle;
}

BOOL WinDestroyWindow(HWND hwnd) {
  WindowRecord* w = Resolve(hwnd);
  if (!w || hwnd == HWND_DESKTOP || !w->alive) return FALSE;
  // A second destroy from inside WM_DESTROY finds the window on its way out.
  w->alive = false;
  // The handle, the widget and the children are all still usable while WM_DESTROY is handled. A
  // parent therefore hears of its end before its children hear of theirs.
  WinSendMsg(hwnd, WM_DESTROY, 0, 0);
  // A copy, because each child strikes itself from w->children as it is destroyed, which would
  // upset a loop over the original.
  std::vector<HWND> children = w->children;
  for (HWND c : children) WinDestroyWindow(c);
  ForgetCursor(hwnd);
  ForgetTimers(hwnd);
  if (WindowRecord* p = Resolve(w->parent)) std::erase(p->children, hwnd);
  // Cleared without a message: the window gets no WM_SETFOCUS for losing the focus this way.
  if (focusWindow == hwnd) focusWindow = nullptr;
  // This has to come before the record is retired, as NoteActivation tells only a live frame. An
  // active frame thus receives a last WM_ACTIVATE after its WM_DESTROY.
  if (w->kind == WindowKind::Frame) NoteActivation(hwnd, false);
  if (w->widget) {
    w->widget->hide();
    // Deletion is put off because the call may come from one of the widget's own event handlers.
    // The pointer is cleared at once, so code that tests it leaves the dying widget alone.
    w->widget->deleteLater();
    w->widget = nullptr;
  }
  ReleasePainter(hwnd);
  w->backing = QImage();
  w->invalid = QRegion();
  w->menuItems.clear();
  // Retiring comes last, since the steps above still need the handle to resolve. The record itself
  // stays allocated for callers that hold it, until FreeDestroyedRecords.
  RetireRecord(w);
  return TRUE;
}

BOOL WinIsWindow(HAB hab, HWND hwnd) {
  return IsLive(hwnd) ? TRUE : FALSE;
}

// children runs from bottom to top, so QW_NEXT, the window below, is the element before. With
// children A, B, C the top is C, the next after C is B, and C has no previous one. Null stands
// both for no such window and for a stale handle.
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
  if (index == QWS_ID) return w->id;
  if (!w->widget || w->kind == WindowKind::Desktop) return 0;
  // A maximized window keeps the place it goes back to; a minimized one is
  // still where it stood.
  QRect r = w->widget->isWindow() && w->widget->normalGeometry().isValid()
                ? w->widget->normalGeometry()
                : w->widget->geometry();
  int parentHeight = WindowHeight(Resolve(w->parent));
  switch (index) {
    case QWS_XRESTORE:
      // The results are cut to 16 bits without a sign, so a window at x -8 reports 65528.
      return static_cast<USHORT>(r.x());
    case QWS_YRESTORE:
      // Qt's y is the upper edge from the top; the result is the lower edge from the bottom. A
      // window at y 100 and 200 high in a parent 600 high gives 300.
      return static_cast<USHORT>(parentHeight - (r.y() + r.height()));
    case QWS_CXRESTORE:
      return static_cast<USHORT>(r.width());
    case QWS_CYRESTORE:
      return static_cast<USHORT>(r.height());
  }
  return 0;
}

// The index counts pointer-sized words, not bytes. The store grows to fit, with zeros in between,
// so an index beyond the class's windowWords works as well; a word not yet written reads as null.
BOOL WinSetWindowPtr(HWND hwnd, LONG index, PVOID pointer) {
  WindowRecord* w = Resolve(hwnd);
  if (!w || index < 0) return FALSE;
  if (w->words.size() <= static_cast<std::size_t>(index)) w->words.resize(index + 1, 0);
  w->words[index] = reinterpret_cast<std::uintptr_t>(pointer);
  return TRUE;
}

PVOID WinQueryWindowPtr(HWND hwnd, LONG index) {
  WindowRecord* w = Resolve(hwnd);
  if (!w || index < 0 || w->words.size() <= static_cast<std::size_t>(index)) return nullptr;
  return reinterpret_cast<PVOID>(w->words[index]);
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
  // An estimate of the decoration for a window not yet shown: with the values above, 8 across and
  // 32 down.
  int across = 2 * WinQuerySysValue(HWND_DESKTOP, SV_CXSIZEBORDER);
  int down = WinQuerySysValue(HWND_DESKTOP, SV_CYTITLEBAR) +
             2 * WinQuerySysValue(HWND_DESKTOP, SV_CYSIZEBORDER);
  // Once the window manager has decorated the window, the outer and inner geometry differ and
  // their difference replaces the estimate.
  if (widget->isVisible() && widget->frameGeometry() != widget->geometry()) {
    across = widget->frameGeometry().width() - widget->geometry().width();
    down = widget->frameGeometry().height() - widget->geometry().height();
  }
  // With 1920 by 1040 free and the estimated decoration, the limit is 1912 by 1008. A side is left
  // alone if the decoration would use up all the room.
  if (free.width() - across > 0) *width = std::min(*width, free.width() - across);
  if (free.height() - down > 0) *height = std::min(*height, free.height() - down);
}

}  // namespace

// What the flags do not name keeps its present value. Geometry is set first and visibility after
// it, so a window appears at its final place and size.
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
  // The lower edge is what stays when only the size changes. In a parent 600 high, a child at Qt's
  // y 100 and 200 high has its lower edge at 300; made 250 high, it moves to y 50 and grows
  // upwards.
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
  // A hidden window keeps the state for when it is shown: a frame behind the logo
  // stays hidden until the logo's time is over.
  if ((flags & SWP_MAXIMIZE) && !widget->isVisible())
    widget->setWindowState(widget->windowState() | Qt::WindowMaximized);
  else if (flags & SWP_MAXIMIZE)
    widget->showMaximized();
  if (flags & SWP_RESTORE) widget->showNormal();
  // Activation follows showing because WinSetActiveWindow raises and activates only a window that
  // is visible.
  if (flags & SWP_ACTIVATE) WinSetActiveWindow(HWND_DESKTOP, hwnd);
  // The frame's layout has the last word: the size set above for a client or status line may be
  // replaced here.
  if ((flags & (SWP_SIZE | SWP_SHOW | SWP_HIDE)) && LaidOutByFrame(w)) LayoutFrame(p);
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
  // A window without a widget still counts as a success, with place and size left at zero.
  if (!w->widget) return TRUE;
  QRect g = w->widget->geometry();
  int parentHeight = WindowHeight(Resolve(w->parent));
  swp->x = g.x();
  swp->y = parentHeight - (g.y() + g.height());
  swp->cx = g.width();
  swp->cy = g.height();
  if (w->widget->isMinimized()) swp->fl |= SWP_MINIMIZE;
  if (w->widget->isMaximized()) swp->fl |= SWP_MAXIMIZE;
  // This reflects the window's own flag; a hidden parent does not set it.
  if (!w->visible) swp->fl |= SWP_HIDE;
  return TRUE;
}

BOOL WinQueryWindowRect(HWND hwnd, RECTL* rect) {
  // The rectangle is in the window's own coordinates, so its lower left corner is always 0, 0.
  // rect is untouched on failure.
  SWP swp;
  if (!rect || !WinQueryWindowPos(hwnd, &swp)) return FALSE;
  *rect = RECTL{0, 0, swp.cx, swp.cy};
  return TRUE;
}

BOOL WinShowWindow(HWND hwnd, BOOL show) {
  WindowRecord* w = Resolve(hwnd);
  if (!w || w->kind == WindowKind::Desktop) return FALSE;
  bool want = show != FALSE;
  // Compared before the flag is overwritten. Showing a visible window again still passes through
  // to the widget, but sends no WM_SHOW and causes no new layout.
  bool changed = w->visible != want;
  w->visible = want;
  if (want)
    w->style |= WS_VISIBLE;
  else
    w->style &= ~WS_VISIBLE;
  if (want && w->widget && w->widget->isWindow()) NoteTopLevelShown();
  // A window shown under an open modal window does not take the keyboard from it.
  if (want && w->widget && w->widget->isWindow())
    w->widget->setAttribute(Qt::WA_ShowWithoutActivating, BlockedByModal(w->widget));
  if (w->widget) w->widget->setVisible(want);
  // This follows setVisible, so that open modal windows are put back above a window that has just
  // appeared.
  if (want && w->widget && w->widget->isWindow()) KeepModalsOnTop(w->widget);
  // Showing a window whose drawing was frozen draws it again, once.
  if (want && w->widget && w->widget->testAttribute(Qt::WA_ForceUpdatesDisabled))
    WinEnableWindowUpdate(hwnd, TRUE);
  if (changed) WinSendMsg(hwnd, WM_SHOW, want ? TRUE : FALSE, 0);
  if (changed && LaidOutByFrame(w)) LayoutFrame(Resolve(w->parent));
  return TRUE;
}

// A window counts as visible only if it and each of its ancestors have the flag set. The desktop
// itself is visible; a stale handle is not.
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
  // WM_ENABLE is sent only for a real change, and after the record, the style bit and the widget
  // agree, so its handler finds the new state.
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

// Unlike WinIsWindowVisible, this asks only about the window's own flag and does not look at its
// parents.
BOOL WinIsWindowEnabled(HWND hwnd) {
  WindowRecord* w = Resolve(hwnd);
  return w && w->enabled ? TRUE : FALSE;
}

BOOL WinSetActiveWindow(HWND desktop, HWND hwnd) {
  HWND frame = FrameOf(hwnd);
  // A window outside any frame is activated in its own right; the desktop and stale handles are
  // refused.
  if (!frame) frame = IsLive(hwnd) && hwnd != HWND_DESKTOP ? hwnd : nullptr;
  if (!frame || !Resolve(frame)->widget) return FALSE;
  QWidget* top = Resolve(frame)->widget->window();
  if (top->isVisible()) {
    // The headless desktop of the tests has no stacking order to change.
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) top->raise();
    // Under an open modal window the window comes up to it and no further; the
    // keyboard stays where it is.
    if (BlockedByModal(top))
      KeepModalsOnTop(top);
    else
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
    // The frame is activated before the focus moves, so the program gets WM_ACTIVATE ahead of
    // WM_SETFOCUS.
    if (frame && frame != activeFrame) NoteActivation(frame, true);
    if (Resolve(hwnd)->widget) Resolve(hwnd)->widget->setFocus(Qt::OtherFocusReason);
  }
  // Reported here as well as asked of Qt, so the program sees the change even if the desktop does
  // not grant the focus. If the window is already noted, nothing is sent twice. The desktop as
  // target means that no window has the focus.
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
  // A frame and its title bar share one text: setting either updates both records and the title
  // the desktop shows. Other windows are told by message, with the new text already in the record.
  if (w->kind == WindowKind::TitleBar || w->kind == WindowKind::Frame) {
    HWND frame = FrameOf(hwnd);
    Resolve(frame)->text = w->text;
    if (HWND title = ChildById(frame, FID_TITLEBAR)) Resolve(title)->text = w->text;
    if (Resolve(frame)->widget) Resolve(frame)->widget->setWindowTitle(FromUtf8(w->text));
  } else {
    WinSendMsg(hwnd, WM_SETWINDOWPARAMS, 0, 0);
  }
  return TRUE;
}

LONG WinQueryWindowText(HWND hwnd, LONG bufferSize, PSZ buffer) {
  WindowRecord* w = Resolve(hwnd);
  if (!w || !buffer || bufferSize <= 0) return 0;
  // One byte is kept for the terminating zero, and the result does not count it. Seven bytes of
  // text and a buffer of 6 give 5 bytes, a zero and the result 5. The cut is made by bytes, so it
  // can fall inside a UTF-8 character.
  LONG n = std::min<LONG>(bufferSize - 1, static_cast<LONG>(w->text.size()));
  std::memcpy(buffer, w->text.data(), n);
  buffer[n] = 0;
  return n;
}

LONG WinQueryWindowTextLength(HWND hwnd) {
  WindowRecord* w = Resolve(hwnd);
  return w ? static_cast<LONG>(w->text.size()) : 0;
}

// Handles what a window procedure leaves over; a message without a case here gives 0.
MRESULT WinDefWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  WindowRecord* w = Resolve(hwnd);
  if (!w) return 0;
  switch (msg) {
    case WM_PAINT: {
      RECTL update;
      // The update rectangle that WinBeginPaint fills in limits the background to the part that
      // needs drawing.
      HPS hps = WinBeginPaint(hwnd, nullptr, &update);
      WinFillRect(hps, &update, WinQuerySysColor(HWND_DESKTOP, SYSCLR_WINDOW, 0));
      WinEndPaint(hps);
      return 0;
    }
    case WM_CLOSE:
      // Closing does not destroy the window: it posts WM_QUIT, which is handled after the current
      // message has returned.
      WinPostMsg(hwnd, WM_QUIT, 0, 0);
      return 0;
    case WM_MOUSEMOVE:
      // A window that sets no pointer gets the arrow back, which ends the shape left by the window
      // the mouse came from.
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

// Includes destroyed records still waiting to be freed, so the count falls only after
// FreeDestroyedRecords has run.
std::size_t PlatformWindowRecordCount() {
  return RecordCount();
}

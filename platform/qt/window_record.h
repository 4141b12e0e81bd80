// The layer's own record of a window and the Qt widgets behind it. Included only
// by platform sources: it is the one place where our handles meet Qt objects.
#pragma once

#include <QImage>
#include <QPointer>
#include <QRect>
#include <QRegion>
#include <QWidget>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/resources.h"
#include "platform/window.h"

class QMenu;
class QMenuBar;
class QScrollBar;
class QAction;

enum class WindowKind {
  Desktop,
  Plain,  // a window of a registered class
  Frame,
  TitleBar,  // the native title of the frame
  SysMenu,   // native: the window manager's menu
  MinMax,    // native: the window manager's buttons
  Menu,
  ScrollBar,
  Control,  // dialog controls (static text, buttons, ...)
};

struct MenuItemState {
  QAction* action = nullptr;
  QMenu* submenu = nullptr;
  USHORT attribute = 0;
  USHORT pulldown = 0;  // the pull-down that holds the item; 0 for a pull-down itself
};

// Invariants: a live record is in the table under its handle; widget is null only
// for the desktop and for the pseudo controls of a frame (title bar, system menu,
// min/max buttons), whose state lives in the frame's native window. A destroyed
// window's handle goes stale at once (its slot's generation moves on); the record
// itself is freed once no window procedure and no modal loop runs, so that code
// still holding it on the way out of a destroy never reads freed memory.
struct WindowRecord {
  HWND handle = nullptr;  // the record's own handle; HWND_DESKTOP for the desktop
  WindowKind kind = WindowKind::Plain;
  std::string className;
  PFNWP proc = nullptr;
  HWND parent = nullptr;
  HWND owner = nullptr;
  USHORT id = 0;
  ULONG style = 0;
  std::string text;  // UTF-8, or a name's bytes as the host spells it
  std::vector<HWND> children;
  bool alive = true;
  bool visible = false;
  bool enabled = true;
  QPointer<QWidget> widget;

  // Painting: the backing image, in device pixels, and the region still to be
  // painted, in window pixels with the origin at the top left (Qt's orientation).
  QImage backing;
  QRegion invalid;

  // Frames.
  QPointer<QMenuBar> menuBar;
  std::map<USHORT, MenuItemState> menuItems;  // by item id, submenus searched
  bool minimized = false;
  QSize minimumClient;  // WinSetMinimumClientSize's; the frame adds its controls

  // Scroll bars.
  QPointer<QScrollBar> scrollBar;
  bool vertical = false;

  // Window words and control data of dialogs.
  std::vector<std::uintptr_t> words;
  PVOID createParams = nullptr;
};

namespace platform {

// Registry and lookups.
bool IsLive(HWND hwnd);
WindowRecord* Desktop();
// Resolves HWND_DESKTOP to the desktop record; null for dead or null handles.
WindowRecord* Resolve(HWND hwnd);
HWND FrameOf(HWND hwnd);
HWND ChildById(HWND parent, USHORT id);
const std::vector<HWND>& AllWindows();

// Height of the window in pixels, for flipping y between Qt and our coordinates.
int WindowHeight(const WindowRecord* w);
// Qt rectangle (top-left origin) of a rectangle in window coordinates, and back.
QRect ToQtRect(const WindowRecord* w, const RECTL& r);
RECTL FromQtRect(const WindowRecord* w, const QRect& r);

// The program's texts <-> the desktop's, which are UTF-8.
QString FromUtf8(const std::string& text);
std::string ToUtf8(const QString& text);
// The program's bytes where the desktop shows exactly their decoding, so that a
// name that is not UTF-8 (shown with replacement marks) still comes back whole.
std::string ToUtf8Keeping(const QString& text, const std::string& bytes);

// The queue.
void PostQueued(const QMSG& msg);
// Queues a message of the desktop's pointer, made at global (Qt's screen
// coordinates) at the event's time: it carries that place (ptl, desktop
// coordinates) and a time above 0. Dispatching it makes that place the one
// WinQueryPointerPos gives, so that a press handled after the pointer has moved
// on still reads the place where it was made.
void PostPointerInput(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2, QPoint global, ULONG time);
// Called for every message dispatched; notes the place of pointer input.
void NoteDispatched(const QMSG& msg);
void RunModalLoop(const std::function<bool()>& done);
bool IsMainThread();
void EnsureApplication();

// Painting hooks used by the widgets.
void ResizeBacking(WindowRecord* w, QSize size);
void InvalidateQtRegion(WindowRecord* w, const QRegion& region);
bool HasPendingPaint();

// Focus and activation bookkeeping.
void NoteFocus(HWND hwnd);
void NoteActivation(HWND frame, bool active);

// The modal windows open now (message boxes, dialogs in their modal run), the
// innermost last. Without a window manager nothing keeps them above the windows
// they belong to: whenever the program shows or activates another of its windows,
// KeepModalsOnTop puts them back on top. A window leaves the stack before it hands
// the keyboard back.
void PushModal(QWidget* window);
void PopModal(QWidget* window);
void KeepModalsOnTop(QWidget* shown);
// Whether a modal window that window does not belong to is open and shown.
bool BlockedByModal(QWidget* window);
// Asks the desktop to give window the keyboard while the modal window above it is
// still there: without a window manager the focus of a window that goes away goes
// to the root window.
void HandKeyboardTo(QWidget* window);

// Frames.
HWND CreateFrameRecord(HWND parent, ULONG frameStyle, ULONG createFlags, PCSZ title, HMODULE module,
                       USHORT id);
void LayoutFrame(WindowRecord* frame);
MRESULT FrameProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT MenuProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT ScrollBarProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT PseudoControlProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// A picture of the resources as an image (premultiplied ARGB for a PNG); null
// when it has neither pixels nor an encoding that decodes.
QImage ImageOf(const BitmapResource& bitmap);

// Creates a record and links it under parent.
WindowRecord* NewRecord(WindowKind kind, HWND parent, HWND owner, USHORT id, ULONG style);

// While one lives, destroyed records are kept: a window procedure or a modal
// loop runs, and whoever called it may still hold a record.
class RecordsInUse {
 public:
  RecordsInUse();
  ~RecordsInUse();
  RecordsInUse(const RecordsInUse&) = delete;
  RecordsInUse& operator=(const RecordsInUse&) = delete;
};
// Frees the records of destroyed windows, their widgets with them, unless a
// RecordsInUse lives. The message loops call it between messages.
void FreeDestroyedRecords();
// Records allocated: the live ones and the destroyed ones not yet freed.
std::size_t RecordCount();

// Text cursor drawn over a window's widget.
void PaintCursor(WindowRecord* w, class QPainter& painter);
// Whether the cursor is over the window's widget (drawn or between flashes):
// pixels scrolled on screen would carry it along.
bool CursorShownIn(const WindowRecord* w);
void ForgetCursor(HWND hwnd);
void ForgetTimers(HWND hwnd);

// The program's first picture (first_picture.cpp): due from the moment its first
// top-level window is shown until that window has been painted (or a short time
// passed). Work the first picture does not show runs after it, on the main thread.
void NoteTopLevelShown();
void NotePainted();
void AfterFirstPicture(std::function<void()> work);

}  // namespace platform

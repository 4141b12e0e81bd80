// Standard frames and their controls: title bar, system menu, min/max buttons,
// the menu bar built from a menu resource, accelerators, the two scroll bars
// and the client window.
#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScrollBar>
#include <QShortcut>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTimer>
#include <algorithm>
#include <chrono>

#include "platform/qt/window_record.h"
#include "platform/qt/window_widgets.h"
#include "platform/resources.h"
#include "platform/testing.h"

namespace platform {
namespace {

// Menu texts: "~" marks the mnemonic ("&" on this desktop) and the text after
// "\t" is shown in the key column.
QString MenuText(const char* text) {
  // A null text becomes an empty label. The order of the two replacements matters: real ampersands
  // are doubled before any mnemonic ampersand is put in. "~Cut & Paste" becomes "~Cut && Paste"
  // and then "&Cut && Paste"; the other way round, the mnemonic itself would be doubled and shown
  // as a plain character.
  QString s = FromUtf8(text ? text : "");
  s.replace("&", "&&");
  s.replace("~", "&");
  return s;
}

// Returns only after the owner has handled the message, so a caller can read state that the owner
// changed in reply. The message is dropped when either the control or its owner is gone.
void SendToOwner(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  HWND owner = IsLive(hwnd) ? Resolve(hwnd)->owner : nullptr;
  if (IsLive(owner)) WinSendMsg(owner, msg, mp1, mp2);
}

// Queues the message instead, so a Qt signal handler finishes before the program reacts, and the
// program may destroy the sending control in its reply.
void PostToOwner(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  HWND owner = IsLive(hwnd) ? Resolve(hwnd)->owner : nullptr;
  if (IsLive(owner)) WinPostMsg(owner, msg, mp1, mp2);
}

// An item is checkable only while checked: the desktop draws an empty box for
// an unchecked checkable item, where this menu shows nothing.
void ShowCheckMark(QAction* action, USHORT attribute) {
  bool checked = attribute & MIA_CHECKED;
  action->setCheckable(checked);
  action->setChecked(checked);
}

// Separators get no record, so menu messages cannot address them. The id of the enclosing
// pull-down is stored with each item so that MenuItemEnabledNow knows which WM_INITMENU to send.
// The records are keyed by id: when two items share one, the later item's action is the one that
// messages reach.
void AddMenuItems(HWND menu, QMenu* target, USHORT pulldown, const MenuItemTemplate* items,
                  std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const MenuItemTemplate& item = items[i];
    if (item.style & MIS_SEPARATOR) {
      target->addSeparator();
      continue;
    }
    QAction* action = target->addAction(MenuText(item.text));
    USHORT id = item.id;
    MenuItemState& state = Resolve(menu)->menuItems[id];
    state.action = action;
    state.attribute = item.attribute;
    state.pulldown = pulldown;
    action->setEnabled(!(item.attribute & MIA_DISABLED));
    ShowCheckMark(action, item.attribute);
    QObject::connect(action, &QAction::triggered, [menu, id, action] {
      // Qt flips a checkable item itself; the program owns the check mark.
      if (IsLive(menu)) ShowCheckMark(action, Resolve(menu)->menuItems[id].attribute);
      PostToOwner(menu, WM_COMMAND, MPFROMSHORT(id), MPFROM2SHORT(CMDSRC_MENU, FALSE));
    });
  }
}

// The frame's widget must exist already, as it becomes the parent of the bar. The one QMenuBar is
// recorded three times for different readers: as the menu's widget for LayoutFrame, as the menu's
// bar for MM_SELECTITEM, and on the frame for ApplyMinimumSize.
void BuildMenuBar(HWND frame, HWND menu, const MenuTemplate* tpl) {
  auto* bar = new QMenuBar(Resolve(frame)->widget);
  Resolve(menu)->widget = bar;
  Resolve(menu)->menuBar = bar;
  Resolve(frame)->menuBar = bar;
  for (std::size_t i = 0; i < tpl->count; ++i) {
    const MenuItemTemplate& pull = tpl->items[i];
    auto* sub = new QMenu(MenuText(pull.text), bar);
    bar->addMenu(sub);
    // Pull-downs share the map with their items, so their ids must differ from item ids. A set
    // submenu is what tells a pull-down from an item in MenuProc.
    MenuItemState& state = Resolve(menu)->menuItems[pull.id];
    state.action = sub->menuAction();
    state.submenu = sub;
    state.attribute = pull.attribute;
    USHORT id = pull.id;
    // Qt emits aboutToShow before the pull-down is drawn. The message is sent, not posted, so the
    // check marks and greying that the owner sets in reply are already in the picture.
    QObject::connect(sub, &QMenu::aboutToShow, [menu, id] {
      SendToOwner(menu, WM_INITMENU, MPFROMSHORT(id), MPFROMHWND(menu));
    });
    AddMenuItems(menu, sub, id, pull.submenu, pull.submenuCount);
  }
}

// A scroll bar drawn again only when what it shows changes, and while it keeps
// changing (the range of a document that grows changes at every step) at most
// every DRAW_INTERVAL: drawing the bar costs as much as the lines of the step.
class ScrollBarWidget : public QScrollBar {
 public:
  ScrollBarWidget(Qt::Orientation orientation, QWidget* parent) : QScrollBar(orientation, parent) {
    due_.setSingleShot(true);
    QObject::connect(&due_, &QTimer::timeout, this, [this] { update(); });
  }

 protected:
  // Passing the change to the base class causes the redraw, so returning early skips it. With the
  // last paint 30 ms ago, the timer is set to 100 - 30 + 1 = 71 ms; further changes in that time
  // find it active and return, and its single update() draws whatever is current by then. The
  // extra millisecond makes up for the cast, which rounds down. A change of orientation is never
  // held back.
  void sliderChange(SliderChange change) override {
    if (change == SliderOrientationChange) return QScrollBar::sliderChange(change);
    if (Shown() == painted_ || due_.isActive()) return;
    auto since = std::chrono::steady_clock::now() - paintedAt_;
    if (since >= DRAW_INTERVAL)
      QScrollBar::sliderChange(change);
    else
      due_.start(std::chrono::duration_cast<std::chrono::milliseconds>(DRAW_INTERVAL - since) +
                 std::chrono::milliseconds(1));
  }
  // Paints from other causes, such as resizing or uncovering, come through here as well. They show
  // the current state, so the look and time are recorded and a pending delayed redraw is cancelled
  // as no longer needed.
  void paintEvent(QPaintEvent* event) override {
    painted_ = Shown();
    paintedAt_ = std::chrono::steady_clock::now();
    due_.stop();
    QScrollBar::paintEvent(event);
  }

 private:
  static constexpr auto DRAW_INTERVAL = std::chrono::milliseconds(100);
  // What a picture of the bar depends on beyond its size and state: the
  // thumb's place, and whether either end is reached (an arrow may show it).
  struct Look {
    QRect thumb;
    bool atMinimum = false;
    bool atMaximum = false;
    friend bool operator==(const Look&, const Look&) = default;
  };
  // The thumb is compared as the rectangle the style would draw, in pixels. A range growing from
  // 10000 to 10001 usually leaves that rectangle as it was, and then no redraw is needed.
  Look Shown() const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    return {
        style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this),
        sliderPosition() == minimum(), sliderPosition() == maximum()};
  }
  Look painted_;
  std::chrono::steady_clock::time_point paintedAt_{};
  QTimer due_;
};

// The record of the bar must exist with its id set, since the id is copied into the handlers here.
// The direction is stored too, because ScrollBarKey uses it to choose the message and to decide
// which arrow keys apply.
void BuildScrollBar(HWND frame, HWND bar, bool vertical) {
  auto* sb = new ScrollBarWidget(vertical ? Qt::Vertical : Qt::Horizontal, Resolve(frame)->widget);
  Resolve(bar)->widget = sb;
  Resolve(bar)->scrollBar = sb;
  Resolve(bar)->vertical = vertical;
  // Without tracking, value() stays put during a drag and only sliderPosition() follows the mouse.
  // The handlers below depend on that difference.
  sb->setTracking(false);
  sb->setContextMenuPolicy(Qt::NoContextMenu);
  // An empty range leaves nothing to scroll until the program sends SBM_SETSCROLLBAR.
  sb->setRange(0, 0);
  // A click on the bar must not take the keyboard away from the window being scrolled.
  sb->setFocusPolicy(Qt::NoFocus);
  ULONG msg = vertical ? WM_VSCROLL : WM_HSCROLL;
  USHORT id = Resolve(bar)->id;
  // The program owns the position: every action goes to it as a command, and
  // the slider stays where the program last put it.
  QObject::connect(sb, &QAbstractSlider::actionTriggered, [bar, sb, msg, id](int action) {
    USHORT cmd = 0;
    switch (action) {
      case QAbstractSlider::SliderSingleStepSub:
        cmd = SB_LINEUP;
        break;
      case QAbstractSlider::SliderSingleStepAdd:
        cmd = SB_LINEDOWN;
        break;
      case QAbstractSlider::SliderPageStepSub:
        cmd = SB_PAGEUP;
        break;
      case QAbstractSlider::SliderPageStepAdd:
        cmd = SB_PAGEDOWN;
        break;
      // Slider moves also arrive as actions and end here; the sliderMoved and sliderReleased
      // handlers report them.
      default:
        return;
    }
    // Qt emits actionTriggered after moving the slider position but before copying it to the
    // value, so putting the position back cancels the step. With value 10 and a page step of 5,
    // the position is 15 here and returns to 10; the owner gets SB_PAGEDOWN with position 10 and
    // decides where to go.
    sb->setSliderPosition(sb->value());
    PostToOwner(bar, msg, MPFROMSHORT(id), MPFROM2SHORT(static_cast<USHORT>(sb->value()), cmd));
  });
  QObject::connect(sb, &QAbstractSlider::sliderMoved, [bar, msg, id](int pos) {
    PostToOwner(bar, msg, MPFROMSHORT(id), MPFROM2SHORT(static_cast<USHORT>(pos), SB_SLIDERTRACK));
  });
  // The final position goes out before the end of the scroll, so the owner knows where the slider
  // stopped when it hears that scrolling is over. sliderPosition() is read because the value has
  // not yet caught up when this signal comes.
  QObject::connect(sb, &QAbstractSlider::sliderReleased, [bar, sb, msg, id] {
    PostToOwner(bar, msg, MPFROMSHORT(id),
                MPFROM2SHORT(static_cast<USHORT>(sb->sliderPosition()), SB_SLIDERPOSITION));
    PostToOwner(bar, msg, MPFROMSHORT(id),
                MPFROM2SHORT(static_cast<USHORT>(sb->sliderPosition()), SB_ENDSCROLL));
  });
}

// The function keys are mapped by offset, as both sets of codes run in sequence: VK_F3 gives
// Key_F1 + 2, which is Key_F3. Keys not listed give Key_unknown, which makes InstallAccelerators
// skip the entry.
Qt::Key QtKeyOf(USHORT vk) {
  if (vk >= VK_F1 && vk <= VK_F12) return static_cast<Qt::Key>(Qt::Key_F1 + (vk - VK_F1));
  switch (vk) {
    case VK_INSERT:
      return Qt::Key_Insert;
    case VK_DELETE:
      return Qt::Key_Delete;
    case VK_HOME:
      return Qt::Key_Home;
    case VK_END:
      return Qt::Key_End;
    case VK_PAGEUP:
      return Qt::Key_PageUp;
    case VK_PAGEDOWN:
      return Qt::Key_PageDown;
    case VK_ESC:
      return Qt::Key_Escape;
    case VK_BACKSPACE:
      return Qt::Key_Backspace;
    case VK_ENTER:
      return Qt::Key_Enter;
    case VK_NEWLINE:
      return Qt::Key_Return;
  }
  return Qt::Key_unknown;
}

// A key reaches a command only while its menu item could be chosen: the owner
// first brings the item's pull-down up to date, as it does before the pull-down
// opens. A command that no menu item carries always gets through.
bool MenuItemEnabledNow(HWND frame, USHORT command) {
  HWND menu = WinWindowFromID(frame, FID_MENU);
  if (!IsLive(menu)) return true;
  auto it = Resolve(menu)->menuItems.find(command);
  if (it == Resolve(menu)->menuItems.end()) return true;
  // A pull-down's own record is not given an enclosing pull-down, so only items inside one cause
  // the message.
  if (it->second.pulldown)
    SendToOwner(menu, WM_INITMENU, MPFROMSHORT(it->second.pulldown), MPFROMHWND(menu));
  // The owner's code has run since the first lookup and may have changed the menu, so the old
  // iterator is not reused. An item that has vanished meanwhile counts as disabled.
  it = Resolve(menu)->menuItems.find(command);
  return it != Resolve(menu)->menuItems.end() && !(it->second.attribute & MIA_DISABLED);
}

// One shortcut per table entry: a key bound to a menu action would fire nothing
// while the item is greyed, and the same key twice would be ambiguous.
void InstallAccelerators(HWND frame, const AcceleratorTable* table) {
  for (std::size_t i = 0; i < table->count; ++i) {
    const AcceleratorEntry& e = table->entries[i];
    // An entry without AF_VIRTUALKEY holds a character code, which is used directly because Qt's
    // codes for digits and capital letters equal ASCII: 'S' is 0x53 in both. The modifiers are
    // separate high bits, so they can be combined with the key by OR, giving for example Ctrl+S.
    int key = (e.flags & AF_VIRTUALKEY) ? static_cast<int>(QtKeyOf(e.key)) : e.key;
    if (key == Qt::Key_unknown) continue;
    if (e.flags & AF_CONTROL) key |= Qt::ControlModifier;
    if (e.flags & AF_SHIFT) key |= Qt::ShiftModifier;
    if (e.flags & AF_ALT) key |= Qt::AltModifier;
    auto* shortcut = new QShortcut(QKeySequence(key), Resolve(frame)->widget);
    // The shortcut works whichever child of the frame's window has the focus.
    shortcut->setContext(Qt::WindowShortcut);
    USHORT command = e.command;
    // The item's state is checked when the key is pressed, not when the table is installed, so
    // later greying counts. The command is posted to the frame, and FrameProc passes it on to the
    // client.
    QObject::connect(shortcut, &QShortcut::activated, [frame, command] {
      if (IsLive(frame) && MenuItemEnabledNow(frame, command))
        WinPostMsg(frame, WM_COMMAND, MPFROMSHORT(command),
                   MPFROM2SHORT(CMDSRC_ACCELERATOR, FALSE));
    });
  }
}

// Every size of the icon, so that the desktop picks the one it shows rather than
// scaling one picture.
QIcon IconOf(const BitmapResource* bitmaps, std::size_t count) {
  QIcon icon;
  // A count of 0 is treated as one picture, so the pointer must lead to at least one entry.
  // Pictures that cannot be decoded are left out; if none can be, the result is an empty icon.
  for (std::size_t i = 0; i < std::max<std::size_t>(count, 1); ++i) {
    QImage image = ImageOf(bitmaps[i]);
    if (!image.isNull()) icon.addPixmap(QPixmap::fromImage(image));
  }
  return icon;
}

}  // namespace

HWND CreateFrameRecord(HWND parent, ULONG frameStyle, ULONG flags, PCSZ title, HMODULE module,
                       USHORT id) {
  Qt::WindowFlags wf = Qt::Window;
  if (flags & FCF_TITLEBAR) wf |= Qt::WindowTitleHint;
  if (flags & FCF_SYSMENU) wf |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (flags & FCF_MINBUTTON) wf |= Qt::WindowMinimizeButtonHint;
  if (flags & FCF_MAXBUTTON) wf |= Qt::WindowMaximizeButtonHint;
  if (flags & (FCF_DLGBORDER | FCF_BORDER) || frameStyle & FS_DLGBORDER)
    wf |= Qt::MSWindowsFixedSizeDialogHint;
  // A frame without title bar, system menu and size buttons gets a fresh set of flags, which also
  // drops the fixed-size hint. CustomizeWindowHint is needed because Qt gives a plain Qt::Window
  // the default title bar and buttons.
  if (!(flags & (FCF_TITLEBAR | FCF_SYSMENU | FCF_MINMAX)))
    wf = Qt::Window | Qt::CustomizeWindowHint;

  // The record comes before the widget because FrameWidget is constructed with its handle. The
  // frame has no owner, while the controls created below have the frame as theirs, which is how
  // their commands reach FrameProc.
  WindowRecord* frame = NewRecord(WindowKind::Frame, parent, nullptr, id, frameStyle);
  frame->className = "#1";
  frame->proc = FrameProc;
  frame->text = title ? title : "";
  auto* widget = new FrameWidget(frame->handle, wf);
  frame->widget = widget;
  widget->setWindowTitle(FromUtf8(frame->text));
  // Closing must not delete the widget, since the record still points to it.
  widget->setAttribute(Qt::WA_DeleteOnClose, false);

  // These parts are drawn by the desktop, so their records get no widget here. They give the
  // program a handle to find by id.
  auto pseudo = [&](WindowKind kind, USHORT cid) {
    WindowRecord* c = NewRecord(kind, frame->handle, frame->handle, cid, WS_VISIBLE);
    c->proc = PseudoControlProc;
    return c;
  };
  if (flags & FCF_TITLEBAR) pseudo(WindowKind::TitleBar, FID_TITLEBAR)->text = frame->text;
  if (flags & FCF_SYSMENU) pseudo(WindowKind::SysMenu, FID_SYSMENU);
  if (flags & FCF_MINMAX) pseudo(WindowKind::MinMax, FID_MINMAX);
  if (flags & FCF_MENU) {
    // Without a template for this id no menu record is made, and MenuItemEnabledNow then lets
    // every accelerator through.
    if (const MenuTemplate* tpl = DosFindMenu(id)) {
      WindowRecord* menu =
          NewRecord(WindowKind::Menu, frame->handle, frame->handle, FID_MENU, WS_VISIBLE);
      menu->className = "#4";
      menu->proc = MenuProc;
      BuildMenuBar(frame->handle, menu->handle, tpl);
    }
  }
  if (flags & FCF_VERTSCROLL) {
    WindowRecord* bar =
        NewRecord(WindowKind::ScrollBar, frame->handle, frame->handle, FID_VERTSCROLL, WS_VISIBLE);
    bar->className = "#8";
    bar->proc = ScrollBarProc;
    BuildScrollBar(frame->handle, bar->handle, true);
  }
  if (flags & FCF_HORZSCROLL) {
    WindowRecord* bar =
        NewRecord(WindowKind::ScrollBar, frame->handle, frame->handle, FID_HORZSCROLL, WS_VISIBLE);
    bar->className = "#8";
    bar->proc = ScrollBarProc;
    BuildScrollBar(frame->handle, bar->handle, false);
  }
  if ((flags & FCF_ICON) || (frameStyle & FS_ICON)) {
    const ResourceModule* res = DosQueryResources();
    if (res && res->icon) {
      // Every size decoded and handed to the desktop takes longer than the rest
      // of the frame, and the first picture does not show it: it follows.
      HWND handle = frame->handle;
      // The callback runs later, so it takes copies of the handle, pointer and count; the pictures
      // must still exist then. The frame may have been destroyed meanwhile, hence the check of the
      // handle inside.
      const BitmapResource* icons = res->icon;
      std::size_t count = res->iconCount;
      AfterFirstPicture([handle, icons, count] {
        if (!IsLive(handle) || !Resolve(handle)->widget) return;
        QIcon icon = IconOf(icons, count);
        Resolve(handle)->widget->setWindowIcon(icon);
        // The program's other windows (help, logo, dialogs) show the same icon.
        QApplication::setWindowIcon(icon);
      });
    }
  }
  if ((flags & FCF_ACCELTABLE) || (frameStyle & FS_ACCELTABLE)) {
    if (const AcceleratorTable* table = DosFindAccelTable(id))
      InstallAccelerators(frame->handle, table);
  }
  widget->resize(640, 480);
  return frame->handle;
}

namespace {

// The visible status line's height, 0 without one.
int StatusLineHeight(const WindowRecord* frame) {
  HWND status = ChildById(frame->handle, FID_STATUSLINE);
  return status && Resolve(status)->visible && Resolve(status)->widget
             ? Resolve(status)->widget->height()
             : 0;
}

// The frame may not shrink below its menu bar, its controls and the client's minimum.
void ApplyMinimumSize(WindowRecord* f) {
  // A minimum of 0 by 0 counts as none and leaves the widget's present limits alone.
  if (f->minimumClient.isNull()) return;
  int menuHeight = f->menuBar ? f->menuBar->sizeHint().height() : 0;
  int menuWidth = f->menuBar ? f->menuBar->sizeHint().width() : 0;
  int bars = WinQuerySysValue(HWND_DESKTOP, SV_CYHSCROLL) + StatusLineHeight(f);
  // Room for both scroll bars is added even if the frame lacks them. For a 400 by 300 client, a
  // menu bar 250 wide and 20 high, bars 17 thick and no status line, the width is max(250, 400 +
  // 17) = 417 and the height 20 + 300 + 17 = 337.
  int width = std::max<int>(
      menuWidth, f->minimumClient.width() + WinQuerySysValue(HWND_DESKTOP, SV_CXVSCROLL));
  f->widget->setMinimumSize(width, menuHeight + f->minimumClient.height() + bars);
}

}  // namespace

// Space is handed out from the edges inward: menu bar, status line, scroll bars, and the rest to
// the client. In a 640 by 480 frame with a menu 20 high, a status line of 25 and bars 17 thick,
// the client gets 623 by 418 at (0, 20). The minimum size is worked out again each time because
// the status line may have come or gone.
void LayoutFrame(WindowRecord* frame) {
  QWidget* widget = frame->widget;
  if (!widget) return;
  ApplyMinimumSize(frame);
  int top = 0;
  int width = widget->width();
  int height = widget->height();
  if (HWND menu = ChildById(frame->handle, FID_MENU); menu && Resolve(menu)->widget) {
    int h = Resolve(menu)->widget->sizeHint().height();
    Resolve(menu)->widget->setGeometry(0, 0, width, h);
    top = h;
  }
  int right = width;
  int bottom = height;
  // In a very low frame the status line is cut rather than laid over the menu: with height 30 and
  // a menu of 20 it gets 10.
  if (int h = std::min(StatusLineHeight(frame), std::max(0, height - top))) {
    bottom -= h;
    Resolve(ChildById(frame->handle, FID_STATUSLINE))->widget->setGeometry(0, bottom, width, h);
  }
  HWND vbar = ChildById(frame->handle, FID_VERTSCROLL);
  HWND hbar = ChildById(frame->handle, FID_HORZSCROLL);
  int vw = vbar && Resolve(vbar)->widget ? Resolve(vbar)->widget->sizeHint().width() : 0;
  int hh = hbar && Resolve(hbar)->widget ? Resolve(hbar)->widget->sizeHint().height() : 0;
  right -= vw;
  bottom -= hh;
  // The remaining space can be negative in a tiny frame, so sizes are held at 0 or above here and
  // below.
  if (vw) Resolve(vbar)->widget->setGeometry(right, top, vw, std::max(0, bottom - top));
  if (hh) Resolve(hbar)->widget->setGeometry(0, bottom, std::max(0, right), hh);
  if (HWND client = ChildById(frame->handle, FID_CLIENT); client && Resolve(client)->widget)
    Resolve(client)->widget->setGeometry(0, top, std::max(0, right), std::max(0, bottom - top));
}

MRESULT FrameProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  // The controls send to their owner, the frame, but the program's code sits in the client. The
  // frame therefore passes these messages on and returns the client's answer, or 0 without a
  // client.
  HWND client = ChildById(hwnd, FID_CLIENT);
  switch (msg) {
    case WM_COMMAND:
    case WM_INITMENU:
    case WM_VSCROLL:
    case WM_HSCROLL:
    case WM_CONTROL:
    case WM_HELP:
    case WM_SYSCOLORCHANGE:
    case WM_MINMAXFRAME:
      return client ? WinSendMsg(client, msg, mp1, mp2) : 0;
    case WM_CLOSE:
      // The client decides whether closing goes ahead; only a frame without one quits by itself.
      if (client) return WinSendMsg(client, WM_CLOSE, mp1, mp2);
      WinPostMsg(hwnd, WM_QUIT, 0, 0);
      return 0;
    case WM_ACTIVATE:
      if (client) WinSendMsg(client, WM_ACTIVATE, mp1, mp2);
      return 0;
    case WM_SYSCOMMAND:
      // Posting WM_CLOSE brings this request through the same case above as any other close.
      if (SHORT1FROMMP(mp1) == SC_CLOSE) WinPostMsg(hwnd, WM_CLOSE, 0, 0);
      if (SHORT1FROMMP(mp1) == SC_MINIMIZE && Resolve(hwnd)->widget)
        Resolve(hwnd)->widget->showMinimized();
      if (SHORT1FROMMP(mp1) == SC_RESTORE && Resolve(hwnd)->widget)
        Resolve(hwnd)->widget->showNormal();
      return 0;
    case WM_PAINT:
      // The frame draws nothing here, so the region is just marked as done.
      Resolve(hwnd)->invalid = QRegion();
      return 0;
  }
  return 0;
}

MRESULT MenuProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  // Looked up before the message is known, so each case must compare it with end() before use.
  auto it = Resolve(hwnd)->menuItems.find(SHORT1FROMMP(mp1));
  switch (msg) {
    case MM_SETITEMATTR: {
      if (it == Resolve(hwnd)->menuItems.end()) return FALSE;
      USHORT mask = SHORT1FROMMP(mp2);
      USHORT value = SHORT2FROMMP(mp2);
      MenuItemState& item = it->second;
      // Only the bits in the mask change. With attribute 5, mask 4 and value 0, 5 & ~4 leaves 1,
      // and the other bits keep their state.
      item.attribute = static_cast<USHORT>((item.attribute & ~mask) | (value & mask));
      item.action->setEnabled(!(item.attribute & MIA_DISABLED));
      // A pull-down's title in the bar carries no check mark.
      if (!item.submenu) ShowCheckMark(item.action, item.attribute);
      return TRUE;
    }
    case MM_QUERYITEMATTR:
      if (it == Resolve(hwnd)->menuItems.end()) return 0;
      return it->second.attribute & SHORT1FROMMP(mp2);
    case MM_QUERYITEMTEXT: {
      if (it == Resolve(hwnd)->menuItems.end() || !mp2) return 0;
      std::string text = ToUtf8(it->second.action->text());
      // The high half of mp1 is the buffer size including the closing zero. A buffer of 10 and a
      // text of 15 bytes give a length of 9, with the zero at index 9; the length returned leaves
      // the zero out.
      std::size_t len =
          std::min<std::size_t>(SHORT2FROMMP(mp1) ? SHORT2FROMMP(mp1) - 1 : 0, text.size());
      std::memcpy(PVOIDFROMMP(mp2), text.data(), len);
      static_cast<char*>(PVOIDFROMMP(mp2))[len] = 0;
      return len;
    }
    case MM_SETITEMTEXT:
      if (it == Resolve(hwnd)->menuItems.end() || !mp2) return FALSE;
      it->second.action->setText(MenuText(static_cast<const char*>(PVOIDFROMMP(mp2))));
      return TRUE;
    case MM_SELECTITEM:
      // Opening a pull-down from the program, as the user's Alt+letter does.
      if (it != Resolve(hwnd)->menuItems.end() && it->second.submenu && Resolve(hwnd)->menuBar) {
        Resolve(hwnd)->menuBar->setActiveAction(it->second.action);
        return TRUE;
      }
      return FALSE;
  }
  return 0;
}

namespace {

// A key sent to a scroll bar scrolls as a click on its arrows or its shaft does:
// the owner hears the command at once.
MRESULT ScrollBarKey(HWND hwnd, MPARAM mp1, MPARAM mp2) {
  USHORT flags = SHORT1FROMMP(mp1);
  // Key releases and plain characters are reported as not handled.
  if ((flags & KC_KEYUP) || !(flags & KC_VIRTUALKEY)) return FALSE;
  // Zero means no command, which is also the outcome for arrow keys that run across the bar's
  // direction.
  USHORT cmd = 0;
  switch (SHORT2FROMMP(mp2)) {
    case VK_PAGEUP:
      cmd = SB_PAGEUP;
      break;
    case VK_PAGEDOWN:
      cmd = SB_PAGEDOWN;
      break;
    case VK_UP:
      cmd = Resolve(hwnd)->vertical ? SB_LINEUP : 0;
      break;
    case VK_DOWN:
      cmd = Resolve(hwnd)->vertical ? SB_LINEDOWN : 0;
      break;
    case VK_LEFT:
      cmd = Resolve(hwnd)->vertical ? 0 : SB_LINELEFT;
      break;
    case VK_RIGHT:
      cmd = Resolve(hwnd)->vertical ? 0 : SB_LINERIGHT;
      break;
  }
  if (!cmd) return FALSE;
  // The present position goes along unchanged, and the thumb is not moved here. The owner sets the
  // new place with SBM_SETPOS or SBM_SETSCROLLBAR.
  USHORT position = static_cast<USHORT>(Resolve(hwnd)->scrollBar->value());
  SendToOwner(hwnd, Resolve(hwnd)->vertical ? WM_VSCROLL : WM_HSCROLL,
              MPFROMSHORT(Resolve(hwnd)->id), MPFROM2SHORT(position, cmd));
  return TRUE;
}

}  // namespace

MRESULT ScrollBarProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  QScrollBar* sb = Resolve(hwnd)->scrollBar;
  if (!sb) return 0;
  switch (msg) {
    case SBM_SETSCROLLBAR: {
      // Moving the bar during a drag would emit sliderMoved and return to the program as a command
      // of its user. Blocking signals stops that, while the redraw still happens because
      // sliderChange is a virtual call.
      QSignalBlocker block(sb);
      // The range is set before the value, as Qt limits a value to the current range: 50 set under
      // the initial range 0 to 0 would become 0. The casts to SHORT keep negative numbers, so
      // 65535 is read as -1.
      sb->setRange(static_cast<SHORT>(SHORT1FROMMP(mp2)), static_cast<SHORT>(SHORT2FROMMP(mp2)));
      sb->setValue(static_cast<SHORT>(SHORT1FROMMP(mp1)));
      sb->setSliderPosition(sb->value());
      return TRUE;
    }
    case SBM_SETPOS: {
      QSignalBlocker block(sb);
      sb->setValue(static_cast<SHORT>(SHORT1FROMMP(mp1)));
      sb->setSliderPosition(sb->value());
      return TRUE;
    }
    case SBM_QUERYPOS:
      return static_cast<USHORT>(sb->value());
    case SBM_QUERYRANGE:
      // Minimum in the low half and maximum in the high half, the same layout as mp2 of
      // SBM_SETSCROLLBAR.
      return MRFROM2SHORT(static_cast<USHORT>(sb->minimum()), static_cast<USHORT>(sb->maximum()));
    case WM_CHAR:
      return ScrollBarKey(hwnd, mp1, mp2);
  }
  return 0;
}

// Answers 0 to every message, as these controls are only handles for parts the desktop draws.
MRESULT PseudoControlProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  return 0;
}

}  // namespace platform

using namespace platform;

// The application object must exist before the first widget. WS_VISIBLE is held back from the
// frame record so that the window appears only once its client exists and is laid out. The client
// starts at size 0, because LayoutFrame gives it its place.
HWND WinCreateStdWindow(HWND parent, ULONG frameStyle, ULONG* createFlags, PCSZ clientClass,
                        PCSZ title, ULONG clientStyle, HMODULE module, USHORT id, HWND* client) {
  EnsureApplication();
  ULONG flags = createFlags ? *createFlags : 0;
  HWND frame = CreateFrameRecord(parent, frameStyle & ~WS_VISIBLE, flags, title, module, id);
  if (client) *client = nullptr;
  if (clientClass) {
    HWND c = WinCreateWindow(frame, clientClass, nullptr, clientStyle | WS_VISIBLE, 0, 0, 0, 0,
                             frame, HWND_TOP, FID_CLIENT, nullptr, nullptr);
    // A frame whose client could not be created is destroyed again, and the caller gets null for
    // both handles.
    if (!c) {
      WinDestroyWindow(frame);
      return nullptr;
    }
    if (client) *client = c;
  }
  LayoutFrame(Resolve(frame));
  if (frameStyle & WS_VISIBLE) WinShowWindow(frame, TRUE);
  return frame;
}

// Stores the limit as well as applying it, so that LayoutFrame can work it out again when the
// controls around the client change.
BOOL WinSetMinimumClientSize(HWND frame, LONG cx, LONG cy) {
  WindowRecord* f = Resolve(frame);
  if (!f || f->kind != WindowKind::Frame || !f->widget) return FALSE;
  f->minimumClient = QSize(cx, cy);
  ApplyMinimumSize(f);
  return TRUE;
}

// A null frame asks for the application's icon, and a frame without a widget gives an empty list.
// Only widths are returned, smallest first. The icon is set after the first picture, so its sizes
// are missing until then.
std::vector<int> PlatformWindowIconSizes(HWND frame) {
  QIcon icon = QApplication::windowIcon();
  if (frame) {
    WindowRecord* f = Resolve(frame);
    if (!f || !f->widget) return {};
    icon = f->widget->windowIcon();
  }
  std::vector<int> sizes;
  for (QSize size : icon.availableSizes()) sizes.push_back(size.width());
  std::sort(sizes.begin(), sizes.end());
  return sizes;
}

// Dialogs: templates in dialog units turned into a frame with its controls, the
// modal loop of WinDlgBox, the default dialog procedure and the dialog-item
// helpers.
#include "platform/dialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QKeyEvent>
#include <QPointer>
#include <QResizeEvent>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <utility>

#include "platform/dialog_testing.h"
#include "platform/qt/dialog_record.h"
#include "platform/qt/window_record.h"
#include "platform/qt/window_widgets.h"
#include "platform/resources.h"

namespace platform {
namespace {

// WinLoadDlg makes an entry for each dialog, and DialogOf finds none for other windows.
// WinDismissDlg only records the answer here; WinProcessDlg polls it and returns the result, so a
// dismissal also counts when it comes before the modal loop starts.
struct DialogState {
  bool dismissed = false;
  ULONG result = DID_ERROR;
  HWND focusOnShow = nullptr;  // the control to get the focus when the dialog is shown
  HWND returnTo = nullptr;     // the window active before a modal run, activated at its end
};

// Records are never freed, so an entry never meets a reused handle.
std::unordered_map<HWND, DialogState>& Dialogs() {
  static std::unordered_map<HWND, DialogState> dialogs;
  return dialogs;
}

// The liveness check comes first because an entry outlives its window. The returned pointer stays
// good while nested dialogs add entries, since an unordered_map does not move its elements on a
// rehash; WinProcessDlg relies on this across its loop.
DialogState* DialogOf(HWND hwnd) {
  if (!IsLive(hwnd)) return nullptr;
  auto it = Dialogs().find(hwnd);
  return it == Dialogs().end() ? nullptr : &it->second;
}

// The dialog counts as inside itself. The walk follows parents, not owners, so a second dialog
// merely owned by this one is outside it.
bool IsInside(HWND hwnd, HWND dlg) {
  for (HWND w = hwnd; w && w != HWND_DESKTOP && IsLive(w); w = Resolve(w)->parent)
    if (w == dlg) return true;
  return false;
}

// Keys the focused control does not use arrive here and go to the dialog
// procedure, which leaves Escape and Enter to WinDefDlgProc.
class DialogWidget : public QFrame {
 public:
  DialogWidget(HWND hwnd, QWidget* parent, Qt::WindowFlags flags)
      : QFrame(parent, flags), hwnd_(hwnd) {}

 protected:
  void keyPressEvent(QKeyEvent* event) override { PostKey(event, false); }
  void keyReleaseEvent(QKeyEvent* event) override { PostKey(event, true); }
  // Ignoring the event keeps Qt from hiding the window by itself. The posted WM_CLOSE leaves the
  // decision to the dialog procedure.
  void closeEvent(QCloseEvent* event) override {
    event->ignore();
    if (IsLive(hwnd_)) WinPostMsg(hwnd_, WM_CLOSE, 0, 0);
  }
  void changeEvent(QEvent* event) override {
    QFrame::changeEvent(event);
    if (isWindow() && event->type() == QEvent::ActivationChange && IsLive(hwnd_))
      NoteActivation(hwnd_, isActiveWindow());
  }
  void resizeEvent(QResizeEvent* event) override {
    QFrame::resizeEvent(event);
    // The first resize has no valid old size, so it is reported as growing from 0 by 0.
    QSize old = event->oldSize().isValid() ? event->oldSize() : QSize(0, 0);
    if (IsLive(hwnd_))
      WinSendMsg(hwnd_, WM_SIZE, MPFROM2SHORT(old.width(), old.height()),
                 MPFROM2SHORT(event->size().width(), event->size().height()));
  }

 private:
  // An ignored event goes on to the parent widget, as Qt does with unused keys. A translated key
  // is posted rather than sent, so the procedure handles it after this handler has returned, when
  // it may destroy the dialog.
  void PostKey(QKeyEvent* event, bool up) {
    MPARAM mp1, mp2;
    if (!IsLive(hwnd_) || !TranslateKey(event, up, &mp1, &mp2)) {
      event->ignore();
      return;
    }
    WinPostMsg(hwnd_, WM_CHAR, mp1, mp2);
    event->accept();
  }
  HWND hwnd_;
};

// The pixel size that dialog units are scaled by: a horizontal unit is a quarter of charWidth, a
// vertical one an eighth of charHeight.
struct FontUnits {
  int charWidth;
  int charHeight;
};

// Both values are at least 1 because WinMapDlgPoints divides by them.
FontUnits DialogFontUnits() {
  QFontMetrics metrics(QApplication::font());
  return FontUnits{std::max(1, metrics.averageCharWidth()), std::max(1, metrics.height())};
}

// Rounds halves away from zero, for a positive divisor. 10 / 4 gives (10 + 2) / 4 = 3 and -10 / 4
// gives -3; without the negative branch, truncation would turn -10 / 4 into -2.
LONG RoundedDivide(LONG value, LONG divisor) {
  return value >= 0 ? (value + divisor / 2) / divisor : -((-value + divisor / 2) / divisor);
}

LONG UnitsToX(LONG units, const FontUnits& f) {
  return RoundedDivide(units * f.charWidth, 4);
}
LONG UnitsToY(LONG units, const FontUnits& f) {
  return RoundedDivide(units * f.charHeight, 8);
}

// A rectangle in dialog units, in pixels: both edges are converted, so that
// controls that touch in the template still touch on the screen.
RECTL UnitsToPixels(LONG x, LONG y, LONG cx, LONG cy, const FontUnits& f) {
  // With charWidth 7, a control at x 1 and cx 2 spans pixels 2 to 5, and its neighbour at x 3
  // starts at 5. Converting cx alone would give 4 pixels and reach 6, over the neighbour.
  return RECTL{UnitsToX(x, f), UnitsToY(y, f), UnitsToX(x + cx, f), UnitsToY(y + cy, f)};
}

// Returns the window class and writes the final style through the pointer. Zero primary style bits
// count as unset and get the default of the kind; bits the template did set are kept, except that
// a group box has its primary style replaced.
PCSZ ClassOf(const DialogItemTemplate& item, ULONG* style) {
  *style = item.style;
  switch (item.kind) {
    case ControlKind::Static:
      if ((item.style & SS_PRIMARYSTYLES) == 0) *style |= SS_TEXT;
      return WC_STATIC;
    case ControlKind::GroupBox:
      *style = (item.style & ~SS_PRIMARYSTYLES) | SS_GROUPBOX;
      return WC_STATIC;
    case ControlKind::Button:
      return WC_BUTTON;
    case ControlKind::CheckBox:
      if ((item.style & BS_PRIMARYSTYLES) == 0) *style |= BS_AUTOCHECKBOX;
      return WC_BUTTON;
    case ControlKind::RadioButton:
      if ((item.style & BS_PRIMARYSTYLES) == 0) *style |= BS_AUTORADIOBUTTON;
      return WC_BUTTON;
    case ControlKind::EntryField:
      return WC_ENTRYFIELD;
    case ControlKind::ListBox:
      return WC_LISTBOX;
  }
  return WC_STATIC;
}

// The control that gets the focus unless the procedure decides otherwise: the
// first tab stop, or else the first control that can take the focus at all.
HWND FirstFocusControl(HWND dlg) {
  // Remembers the first control that takes the focus without being a tab stop; it is used only
  // when the loop finds no tab stop.
  HWND fallback = nullptr;
  for (HWND c : Resolve(dlg)->children) {
    if (!TakesFocus(c)) continue;
    if (Resolve(c)->style & WS_TABSTOP) return c;
    if (!fallback) fallback = c;
  }
  return fallback;
}

// A focused, enabled push button inside the dialog beats the one marked as default, so Enter
// presses the button the user is on. The marked one must be a direct child, enabled and visible.
HWND DefaultPushButton(HWND dlg) {
  HWND focus = WinQueryFocus(HWND_DESKTOP);
  if (IsPushButton(focus) && IsInside(focus, dlg) && Resolve(focus)->enabled) return focus;
  for (HWND c : Resolve(dlg)->children)
    if (IsDefaultPushButton(c) && Resolve(c)->enabled && Resolve(c)->visible) return c;
  return nullptr;
}

// Answers TRUE only for a key it turned into a command. Escape posts DID_CANCEL even when the
// dialog has no such button; Enter posts the id of the button from DefaultPushButton, and without
// one the key stays unused.
MRESULT DialogKey(HWND dlg, MPARAM mp1, MPARAM mp2) {
  USHORT flags = SHORT1FROMMP(mp1);
  USHORT vk = SHORT2FROMMP(mp2);
  if ((flags & KC_KEYUP) || !(flags & KC_VIRTUALKEY)) return FALSE;
  if (vk == VK_ESC) {
    WinPostMsg(dlg, WM_COMMAND, MPFROMSHORT(DID_CANCEL), MPFROM2SHORT(CMDSRC_OTHER, FALSE));
    return TRUE;
  }
  if (vk == VK_NEWLINE || vk == VK_ENTER) {
    if (HWND button = DefaultPushButton(dlg)) {
      WinPostMsg(dlg, WM_COMMAND, MPFROMSHORT(Resolve(button)->id),
                 MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
      return TRUE;
    }
  }
  return FALSE;
}

// The application's focus widget counts only if it lies in the same top-level window. Otherwise
// the window's own remembered focus widget is taken, which works while the window is inactive, and
// last the widget itself.
QWidget* FocusTarget(HWND hwnd) {
  WindowRecord* w = Resolve(hwnd);
  if (!w || !w->widget) return nullptr;
  QWidget* top = w->widget->window();
  QWidget* target = QApplication::focusWidget();
  if (!target || target->window() != top) target = top->focusWidget();
  return target ? target : w->widget.data();
}

void SendKey(QWidget* target, int key, const QString& text) {
  // The key press may destroy its target, as when it closes a dialog; the guard then turns null
  // and no release is sent.
  QPointer<QWidget> guard = target;
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
  QApplication::sendEvent(target, &press);
  if (!guard) return;
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
  QApplication::sendEvent(target, &release);
}

}  // namespace
}  // namespace platform

using namespace platform;

// Builds the dialog and runs WM_INITDLG, but no modal loop. It returns null for an unknown parent,
// a missing procedure or template, or a module other than NULLHANDLE, and also when the procedure
// destroys the dialog during WM_INITDLG.
HWND WinLoadDlg(HWND parent, HWND owner, PFNWP dlgProc, HMODULE module, USHORT id,
                PVOID createParams) {
  EnsureApplication();
  WindowRecord* p = Resolve(parent);
  const DialogTemplate* tpl = module == NULLHANDLE ? DosFindDialog(id) : nullptr;
  if (!p || !dlgProc || !tpl) return nullptr;
  FontUnits units = DialogFontUnits();
  RECTL area = UnitsToPixels(tpl->x, tpl->y, tpl->cx, tpl->cy, units);
  LONG width = area.xRight - area.xLeft;
  LONG height = area.yTop - area.yBottom;

  // WS_VISIBLE is held back so that the dialog appears only after its controls exist and
  // WM_INITDLG has run; the end of this function reads it from the template again.
  WindowRecord* dlg = NewRecord(WindowKind::Frame, parent, owner, id, tpl->style & ~WS_VISIBLE);
  dlg->className = "#1";
  dlg->proc = dlgProc;
  dlg->text = tpl->title ? tpl->title : "";
  dlg->createParams = createParams;
  // The entry must exist before WM_INITDLG is sent, or a WinDismissDlg from the procedure would
  // find no dialog and fail.
  Dialogs()[dlg->handle] = DialogState{};

  DialogWidget* widget;
  if (p->kind == WindowKind::Desktop || !p->widget) {
    // The template's height counts the title bar, which the desktop draws
    // outside the window here; the window still holds its topmost control and
    // a margin above it.
    LONG top = 0;
    for (std::size_t i = 0; i < tpl->count; ++i)
      top = std::max<LONG>(top, tpl->items[i].y + tpl->items[i].cy);
    // With charHeight 16, a template 100 units high at y 0 gives 200 pixels. If the topmost
    // control ends at 90, needed is 186; with a title bar of 20 pixels the height becomes max(186,
    // 180) = 186.
    LONG needed = std::min(height, UnitsToY(top + 3, units));
    height = std::max(needed, height - WinQuerySysValue(HWND_DESKTOP, SV_CYTITLEBAR));
    QWidget* ownerWindow = IsLive(owner) && owner != HWND_DESKTOP && Resolve(owner)->widget
                               ? Resolve(owner)->widget->window()
                               : nullptr;
    Qt::WindowFlags flags = Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
    if (!(tpl->style & FS_SIZEBORDER)) flags |= Qt::MSWindowsFixedSizeDialogHint;
    widget = new DialogWidget(dlg->handle, ownerWindow, flags);
    widget->setWindowTitle(FromUtf8(dlg->text));
    // Template positions count from the bottom, Qt's from the top. On a desktop 1000 pixels high,
    // a bottom edge of 100 and a height of 186 give a Qt top of 714. The bottom edge stays put
    // when the height was reduced above.
    widget->setGeometry(area.xLeft, WindowHeight(Desktop()) - (area.yBottom + height), width,
                        height);
    if (tpl->style & FS_SIZEBORDER) widget->setMinimumSize(width, height);
  } else {
    widget = new DialogWidget(dlg->handle, p->widget, Qt::Widget);
    if (tpl->style & FS_DLGBORDER)
      widget->setFrameStyle(QFrame::Panel | QFrame::Raised);
    else if (tpl->style & FS_BORDER)
      widget->setFrameStyle(QFrame::Box | QFrame::Plain);
    widget->setAutoFillBackground(true);
    widget->setGeometry(area.xLeft, WindowHeight(p) - (area.yBottom + height), width, height);
    // Without an explicit hide, Qt would show this child along with its parent, before
    // WinShowWindow is called for it.
    widget->hide();
  }
  dlg->widget = widget;

  for (std::size_t i = 0; i < tpl->count; ++i) {
    const DialogItemTemplate& item = tpl->items[i];
    ULONG style;
    PCSZ cls = ClassOf(item, &style);
    RECTL r = UnitsToPixels(item.x, item.y, item.cx, item.cy, units);
    CreateControl(dlg->handle, cls, item.text, style | WS_VISIBLE, r.xLeft, r.yBottom,
                  r.xRight - r.xLeft, r.yTop - r.yBottom, dlg->handle, item.id);
  }

  HWND focus = FirstFocusControl(dlg->handle);
  // The procedure gets the suggested focus control in mp1. A nonzero answer with the focus still
  // outside the dialog leaves focusOnShow null, so showing the dialog sets no focus to a control.
  MRESULT answer = WinSendMsg(dlg->handle, WM_INITDLG, MPFROMHWND(focus), MPFROMP(createParams));
  DialogState* state = DialogOf(dlg->handle);
  if (!state) return nullptr;  // the procedure destroyed its dialog
  HWND now = WinQueryFocus(HWND_DESKTOP);
  // A procedure that moved the focus into its dialog meant it, whatever it answered.
  if (IsInside(now, dlg->handle))
    state->focusOnShow = now;
  else if (!answer)
    state->focusOnShow = focus;
  // A dialog dismissed during WM_INITDLG is not shown, but its handle is still returned so that
  // WinProcessDlg can deliver the result.
  if ((tpl->style & WS_VISIBLE) && !state->dismissed) {
    WinShowWindow(dlg->handle, TRUE);
    if (widget->isWindow()) WinSetActiveWindow(HWND_DESKTOP, dlg->handle);
    if (IsLive(state->focusOnShow)) WinSetFocus(HWND_DESKTOP, state->focusOnShow);
  }
  return dlg->handle;
}

// Shows a loaded dialog and blocks until it is dismissed or destroyed. It does not destroy the
// dialog; WinDlgBox does that afterwards. One dismissed beforehand skips the loop and yields its
// result at once.
ULONG WinProcessDlg(HWND dlg) {
  DialogState* state = DialogOf(dlg);
  if (!state || !Resolve(dlg)->widget) return DID_ERROR;
  // Both are read before the dialog is shown, since showing and activating it changes them.
  HWND previousFocus = WinQueryFocus(HWND_DESKTOP);
  HWND previousActive = WinQueryActiveWindow(HWND_DESKTOP);
  bool topLevel = Resolve(dlg)->widget->isWindow();
  if (!state->dismissed) {
    // Only a dialog with a window of its own blocks the rest of the application; one embedded in a
    // parent widget does not.
    if (topLevel) {
      Resolve(dlg)->widget->setWindowModality(Qt::ApplicationModal);
      PushModal(Resolve(dlg)->widget);
    }
    // The window before, or else the one the dialog belongs to.
    HWND returnTo = IsLive(previousActive) && previousActive != dlg ? previousActive
                                                                    : FrameOf(Resolve(dlg)->owner);
    if (topLevel && returnTo != dlg) state->returnTo = returnTo;
    WinShowWindow(dlg, TRUE);
    WinSetActiveWindow(HWND_DESKTOP, dlg);
    if (IsLive(state->focusOnShow)) WinSetFocus(HWND_DESKTOP, state->focusOnShow);
    RunModalLoop([dlg, state] { return !IsLive(dlg) || state->dismissed; });
  }
  // The state is still readable if the window is gone. A dialog destroyed without a dismissal
  // yields DID_ERROR, while one dismissed first keeps its result.
  ULONG result = state->dismissed ? state->result : DID_ERROR;
  // After a dismissal in the loop this repeats the pop and the hide of WinDismissDlg; it also
  // covers a loop that ended with the dialog neither dismissed nor destroyed.
  if (IsLive(dlg)) {
    PopModal(Resolve(dlg)->widget);
    WinShowWindow(dlg, FALSE);
    if (topLevel && Resolve(dlg)->widget) Resolve(dlg)->widget->setWindowModality(Qt::NonModal);
  }
  // Without a window manager nobody hands the focus back when a window goes.
  HWND focusNow = WinQueryFocus(HWND_DESKTOP);
  // The focus is handed back only if nobody has it or it is still in the dialog, so a window that
  // was given the focus meanwhile keeps it.
  if (!focusNow || IsInside(focusNow, dlg)) {
    if (IsLive(previousActive) && previousActive != dlg)
      WinSetActiveWindow(HWND_DESKTOP, previousActive);
    if (IsLive(previousFocus) && !IsInside(previousFocus, dlg))
      WinSetFocus(HWND_DESKTOP, previousFocus);
  }
  return result;
}

ULONG WinDlgBox(HWND parent, HWND owner, PFNWP dlgProc, HMODULE module, USHORT id,
                PVOID createParams) {
  HWND dlg = WinLoadDlg(parent, owner, dlgProc, module, id, createParams);
  if (!dlg) return DID_ERROR;
  ULONG result = WinProcessDlg(dlg);
  WinDestroyWindow(dlg);
  return result;
}

// Records the result and hides the dialog without destroying it; the loop in WinProcessDlg ends
// when it next tests the state. A further call overwrites the result.
BOOL WinDismissDlg(HWND dlg, ULONG result) {
  DialogState* state = DialogOf(dlg);
  if (!state) return FALSE;
  state->dismissed = true;
  state->result = result;
  // Without a window manager the keyboard focus of a window that goes away goes
  // nowhere, so the window before takes it while the dialog is still there.
  PopModal(Resolve(dlg)->widget);
  // Clearing the field makes the hand-back happen once, even if the dialog is dismissed again.
  HWND returnTo = std::exchange(state->returnTo, nullptr);
  if (IsLive(returnTo) && Resolve(returnTo)->widget && Resolve(dlg)->widget &&
      Resolve(dlg)->widget->isVisible()) {
    HandKeyboardTo(Resolve(returnTo)->widget);
    WinSetActiveWindow(HWND_DESKTOP, returnTo);
  }
  WinShowWindow(dlg, FALSE);
  return TRUE;
}

MRESULT WinDefDlgProc(HWND dlg, ULONG msg, MPARAM mp1, MPARAM mp2) {
  WindowRecord* w = Resolve(dlg);
  if (!w || w->kind == WindowKind::Desktop) return 0;
  switch (msg) {
    case WM_INITDLG:
      return FALSE;
    case WM_COMMAND:
      // A command the procedure passes on ends the dialog with the command id as result. Escape
      // thus travels from DialogKey as a posted WM_COMMAND to here, and WinProcessDlg returns
      // DID_CANCEL. A procedure that wants to stay open must handle the command itself.
      WinDismissDlg(dlg, SHORT1FROMMP(mp1));
      return 0;
    case WM_CLOSE:
      // Closing from the desktop is a Cancel, never the end of the program.
      WinPostMsg(dlg, WM_COMMAND, MPFROMSHORT(DID_CANCEL), MPFROM2SHORT(CMDSRC_OTHER, FALSE));
      return 0;
    case WM_CHAR:
      return DialogKey(dlg, mp1, mp2);
    case WM_PAINT:
      w->invalid = QRegion();
      return 0;
  }
  return 0;
}

// Converts the points in place, to pixels if toWindow is set and back to units otherwise. Rounding
// can make a round trip inexact: with charWidth 3, 2 units become 2 pixels, which become 3 units.
BOOL WinMapDlgPoints(HWND dlg, POINTL* points, ULONG count, BOOL toWindow) {
  if (!Resolve(dlg) || (!points && count)) return FALSE;
  EnsureApplication();
  FontUnits units = DialogFontUnits();
  for (ULONG i = 0; i < count; ++i) {
    POINTL& p = points[i];
    if (toWindow) {
      p = POINTL{UnitsToX(p.x, units), UnitsToY(p.y, units)};
    } else {
      p = POINTL{RoundedDivide(p.x * 4, units.charWidth), RoundedDivide(p.y * 8, units.charHeight)};
    }
  }
  return TRUE;
}

MRESULT WinSendDlgItemMsg(HWND dlg, USHORT id, ULONG msg, MPARAM mp1, MPARAM mp2) {
  HWND item = WinWindowFromID(dlg, id);
  return item ? WinSendMsg(item, msg, mp1, mp2) : 0;
}

BOOL WinSetDlgItemText(HWND dlg, USHORT id, PCSZ text) {
  HWND item = WinWindowFromID(dlg, id);
  return item ? WinSetWindowText(item, text) : FALSE;
}

LONG WinQueryDlgItemText(HWND dlg, USHORT id, LONG bufferSize, PSZ buffer) {
  // A missing item leaves an empty text, not whatever the buffer held.
  if (buffer && bufferSize > 0) buffer[0] = '\0';
  HWND item = WinWindowFromID(dlg, id);
  return item ? WinQueryWindowText(item, bufferSize, buffer) : 0;
}

LONG WinQueryDlgItemTextLength(HWND dlg, USHORT id) {
  HWND item = WinWindowFromID(dlg, id);
  return item ? WinQueryWindowTextLength(item) : 0;
}

BOOL WinSetDlgItemShort(HWND dlg, USHORT id, USHORT value, BOOL isSigned) {
  // The longest text, "-32768", needs 7 bytes with its terminator. A value of 65535 is written as
  // "-1" when signed and "65535" when not.
  char text[8];
  if (isSigned)
    std::snprintf(text, sizeof text, "%d", static_cast<int>(static_cast<SHORT>(value)));
  else
    std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(value));
  return WinSetDlgItemText(dlg, id, text);
}

// Accepts blanks, an optional sign, decimal digits and blanks, and nothing else. On failure the
// result is 0 if the pointer is given, so only the return value tells a bad text from a real zero.
BOOL WinQueryDlgItemShort(HWND dlg, USHORT id, SHORT* result, BOOL isSigned) {
  if (!result) return FALSE;
  *result = 0;
  char text[80];
  HWND item = WinWindowFromID(dlg, id);
  if (!item) return FALSE;
  WinQueryWindowText(item, sizeof text, text);
  const char* p = text;
  while (*p == ' ' || *p == '\t') ++p;
  bool negative = false;
  if (*p == '-' || *p == '+') {
    negative = *p == '-';
    if (negative && !isSigned) return FALSE;
    ++p;
  }
  if (*p < '0' || *p > '9') return FALSE;
  long value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + (*p - '0');
    // Testing after each digit keeps value from overflowing however many digits follow: it never
    // exceeds 655359 before the loop gives up.
    if (value > 65535) return FALSE;
  }
  while (*p == ' ' || *p == '\t') ++p;
  if (*p) return FALSE;
  if (negative) value = -value;
  // An unsigned value above 32767 comes back as the same 16 bits in a SHORT: "40000" is stored as
  // -25536, and the caller casts it to USHORT to get 40000.
  if (isSigned ? (value < -32768 || value > 32767) : value > 65535) return FALSE;
  *result = static_cast<SHORT>(static_cast<USHORT>(value & 0xFFFF));
  return TRUE;
}

// ---- Test seams -------------------------------------------------------------

BOOL PlatformPressKey(HWND hwnd, USHORT virtualKey) {
  QWidget* target = FocusTarget(hwnd);
  if (!target) return FALSE;
  static const struct {
    USHORT vk;
    int key;
    const char* text;
  } keys[] = {
      {VK_ESC, Qt::Key_Escape, "\x1b"}, {VK_NEWLINE, Qt::Key_Return, "\r"},
      {VK_ENTER, Qt::Key_Enter, "\r"},  {VK_TAB, Qt::Key_Tab, "\t"},
      {VK_SPACE, Qt::Key_Space, " "},   {VK_UP, Qt::Key_Up, ""},
      {VK_DOWN, Qt::Key_Down, ""},
  };
  // A key missing from the table sends nothing and answers FALSE.
  for (const auto& k : keys) {
    if (k.vk != virtualKey) continue;
    SendKey(target, k.key, QString::fromLatin1(k.text));
    return TRUE;
  }
  return FALSE;
}

BOOL PlatformTypeText(HWND hwnd, PCSZ text) {
  if (!text || !FocusTarget(hwnd)) return FALSE;
  for (QChar c : FromUtf8(text)) {
    // The target is looked up again for each character because a keystroke may move the focus or
    // close the window. In the latter case the characters already sent stay typed and the answer
    // is FALSE.
    QWidget* target = FocusTarget(hwnd);
    if (!target) return FALSE;
    // Qt numbers its Latin letter keys by the upper-case character, so "a" is sent as Key_A with
    // the text "a".
    SendKey(target, c.toUpper().unicode(), QString(c));
  }
  return TRUE;
}

BOOL PlatformIsTopLevelWindow(HWND hwnd) {
  WindowRecord* w = Resolve(hwnd);
  return w && w->widget && w->widget->isWindow() ? TRUE : FALSE;
}

// Keys and the wheel as the desktop delivers them, for tests: the shortcut map (accelerators,
// menu mnemonics) is asked first, as for a key from the keyboard.
#include <QApplication>
#include <QKeyEvent>
#include <QWheelEvent>
#include <QPointer>

#include "platform/qt/window_record.h"
#include "platform/testing.h"

// Qt's own entry for a key's shortcut pass, exported for its test library.
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k,
                                               Qt::KeyboardModifiers mods, const QString& text,
                                               bool autorep, ushort count);

namespace {

// Gives 0 for a key that is neither F1 to F12 nor in the table; PlatformPressKeyWith then returns
// FALSE and sends nothing.
int QtKeyOfVirtual(USHORT vk) {
  // Both sets of function keys run in sequence, so an offset is enough: VK_F1 + 4 becomes
  // Qt::Key_F5.
  if (vk >= VK_F1 && vk <= VK_F12) return Qt::Key_F1 + (vk - VK_F1);
  static const std::pair<USHORT, int> keys[] = {
      {VK_INSERT, Qt::Key_Insert}, {VK_DELETE, Qt::Key_Delete},
      {VK_HOME, Qt::Key_Home},     {VK_END, Qt::Key_End},
      {VK_PAGEUP, Qt::Key_PageUp}, {VK_PAGEDOWN, Qt::Key_PageDown},
      {VK_LEFT, Qt::Key_Left},     {VK_RIGHT, Qt::Key_Right},
      {VK_UP, Qt::Key_Up},         {VK_DOWN, Qt::Key_Down},
      {VK_ESC, Qt::Key_Escape},    {VK_NEWLINE, Qt::Key_Return},
      {VK_ENTER, Qt::Key_Enter},   {VK_TAB, Qt::Key_Tab},
      {VK_SPACE, Qt::Key_Space},   {VK_BACKSPACE, Qt::Key_Backspace},
  };
  for (auto [v, k] : keys)
    if (v == vk) return k;
  return 0;
}

}  // namespace

using namespace platform;

// A non-zero virtualKey decides the key, and character then only supplies the event's text. TRUE
// means the key was delivered, not that a widget made use of it.
BOOL PlatformPressKeyWith(HWND hwnd, USHORT virtualKey, USHORT kcFlags, char character) {
  WindowRecord* w = Resolve(hwnd);
  if (!w || !w->widget) return FALSE;
  QWidget* top = w->widget->window();
  QWidget* target = QApplication::focusWidget();
  // Focus may lie in another window or nowhere; the key must stay in hwnd's window, so that
  // window's own remembered focus widget is taken, and failing that hwnd's widget.
  if (!target || target->window() != top) target = top->focusWidget();
  if (!target) target = w->widget;
  // Qt numbers letter keys by their capitals: 'a' gives 0x41, Qt::Key_A, while the text stays "a"
  // and Shift comes from kcFlags alone.
  int key = virtualKey ? QtKeyOfVirtual(virtualKey) : QChar(character).toUpper().unicode();
  if (!key) return FALSE;
  Qt::KeyboardModifiers mods;
  if (kcFlags & KC_SHIFT) mods |= Qt::ShiftModifier;
  if (kcFlags & KC_CTRL) mods |= Qt::ControlModifier;
  if (kcFlags & KC_ALT) mods |= Qt::AltModifier;
  QString text = character ? QString(QChar(character)) : QString();
  // A key taken by a shortcut ends here, with no press or release for the widget.
  if (qt_sendShortcutOverrideEvent(target, 0, key, mods, text, false, 1)) return TRUE;
  // Handling the press may delete the target, as when a key closes its window; the guard then
  // turns null and the release is skipped.
  QPointer<QWidget> guard = target;
  QKeyEvent press(QEvent::KeyPress, key, mods, text);
  QApplication::sendEvent(target, &press);
  if (!guard) return TRUE;
  QKeyEvent release(QEvent::KeyRelease, key, mods, text);
  QApplication::sendEvent(target, &release);
  return TRUE;
}

BOOL PlatformTurnWheel(HWND hwnd, int dx, int dy, USHORT kcFlags) {
  WindowRecord* w = Resolve(hwnd);
  if (!w || !w->widget) return FALSE;
  Qt::KeyboardModifiers mods;
  if (kcFlags & KC_SHIFT) mods |= Qt::ShiftModifier;
  if (kcFlags & KC_CTRL) mods |= Qt::ControlModifier;
  QPointF centre = QRectF(w->widget->rect()).center();
  // The steps go in as the angle delta, in eighths of a degree, so 120 is one notch of a common
  // wheel; the pixel delta stays null.
  QWheelEvent wheel(centre, w->widget->mapToGlobal(centre), QPoint(), QPoint(dx, dy),
                    Qt::NoButton, mods, Qt::NoScrollPhase, false);
  QApplication::sendEvent(w->widget, &wheel);
  return TRUE;
}

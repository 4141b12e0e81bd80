// Message boxes: the desktop's dialog, or the test responder when one is set.
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include "platform/qt/window_record.h"
#include "platform/testing.h"

namespace {

std::function<ULONG(const MessageBoxRequest&)>& Responder() {
  static std::function<ULONG(const MessageBoxRequest&)> responder;
  return responder;
}

struct ButtonSpec {
  QMessageBox::StandardButton button;
  ULONG id;
};

std::vector<ButtonSpec> ButtonsOf(ULONG style) {
  using B = QMessageBox;
  switch (style & 0x000F) {
    case MB_OKCANCEL:
      return {{B::Ok, MBID_OK}, {B::Cancel, MBID_CANCEL}};
    case MB_RETRYCANCEL:
      return {{B::Retry, MBID_RETRY}, {B::Cancel, MBID_CANCEL}};
    case MB_ABORTRETRYIGNORE:
      return {{B::Abort, MBID_ABORT}, {B::Retry, MBID_RETRY}, {B::Ignore, MBID_IGNORE}};
    case MB_YESNO:
      return {{B::Yes, MBID_YES}, {B::No, MBID_NO}};
    case MB_YESNOCANCEL:
      return {{B::Yes, MBID_YES}, {B::No, MBID_NO}, {B::Cancel, MBID_CANCEL}};
    case MB_CANCEL:
      return {{B::Cancel, MBID_CANCEL}};
    case MB_ENTER:
      return {{B::Ok, MBID_ENTER}};
  }
  return {{B::Ok, MBID_OK}};
}

}  // namespace

void PlatformSetMessageBoxResponder(std::function<ULONG(const MessageBoxRequest&)> responder) {
  Responder() = std::move(responder);
}

using namespace platform;

ULONG WinMessageBox(HWND parent, HWND owner, PCSZ text, PCSZ caption, USHORT id, ULONG style) {
  if (Responder())
    return Responder()(MessageBoxRequest{owner, text ? text : "", caption ? caption : "", style});
  EnsureApplication();
  // A box of no window belongs to the window that was active.
  WindowRecord* o =
      Resolve(IsLive(owner) && owner != HWND_DESKTOP ? owner : WinQueryActiveWindow(HWND_DESKTOP));
  QWidget* ownerWidget = o && o->widget ? o->widget->window() : nullptr;
  QMessageBox box(ownerWidget);
  box.setWindowTitle(FromUtf8(caption ? caption : ""));
  box.setText(FromUtf8(text ? text : ""));
  switch (style & 0x00F0) {
    case MB_ICONQUESTION:
      box.setIcon(QMessageBox::Question);
      break;
    case MB_ICONEXCLAMATION:
      box.setIcon(QMessageBox::Warning);
      break;
    case MB_ICONASTERISK:
      box.setIcon(QMessageBox::Information);
      break;
    case MB_ICONHAND:
      box.setIcon(QMessageBox::Critical);
      break;
  }
  std::vector<ButtonSpec> buttons = ButtonsOf(style);
  for (const ButtonSpec& b : buttons) box.addButton(b.button);
  std::size_t def = (style & MB_DEFBUTTON3) ? 2 : (style & MB_DEFBUTTON2) ? 1 : 0;
  if (def < buttons.size()) box.setDefaultButton(buttons[def].button);
  box.setWindowModality(Qt::ApplicationModal);
  bool finished = false;
  QObject::connect(&box, &QDialog::finished, [&finished] { finished = true; });
  HWND focus = WinQueryFocus(HWND_DESKTOP);
  // The box hands the keyboard back while it is still there (the toolkit hides it
  // before anyone hears it is done): to its owner, or while that is hidden
  // (behind the start-up logo) to the window that had it before.
  WindowRecord* active = Resolve(WinQueryActiveWindow(HWND_DESKTOP));
  QPointer<QWidget> owned = ownerWidget;
  QPointer<QWidget> before = active && active->widget ? active->widget->window() : nullptr;
  QObject::connect(&box, &QMessageBox::buttonClicked, [&box, owned, before] {
    PopModal(&box);
    if (owned && owned->isVisible())
      HandKeyboardTo(owned);
    else if (before && before->isVisible())
      HandKeyboardTo(before);
  });
  PushModal(&box);
  box.open();
  RunModalLoop([&finished] { return finished; });
  PopModal(&box);
  if (IsLive(focus)) WinSetFocus(HWND_DESKTOP, focus);
  QAbstractButton* clicked = box.clickedButton();
  for (const ButtonSpec& b : buttons)
    if (clicked == box.button(b.button)) return b.id;
  // Escape or the close button: the box's cancel answer where it has one.
  for (const ButtonSpec& b : buttons)
    if (b.id == MBID_CANCEL || b.id == MBID_NO) return b.id;
  return buttons.front().id;
}

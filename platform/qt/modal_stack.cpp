// The modal windows open now, kept above the program's other windows whether or
// not a window manager does it for them, and the keyboard handed back from them.
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <vector>

#include "platform/qt/window_record.h"

namespace platform {
namespace {

std::vector<QPointer<QWidget>>& Modals() {
  static std::vector<QPointer<QWidget>> modals;
  return modals;
}

bool Headless() {
  // The headless desktop of the tests has no stacking order to change.
  return QGuiApplication::platformName() == QLatin1String("offscreen");
}

}  // namespace

void PushModal(QWidget* window) {
  if (window) Modals().push_back(window);
}

void PopModal(QWidget* window) {
  auto& modals = Modals();
  modals.erase(std::remove_if(modals.begin(), modals.end(),
                              [window](const QPointer<QWidget>& m) { return !m || m == window; }),
               modals.end());
}

bool BlockedByModal(QWidget* window) {
  auto& modals = Modals();
  if (!window || std::none_of(modals.begin(), modals.end(),
                              [](const QPointer<QWidget>& m) { return m && m->isVisible(); }))
    return false;
  return std::find(modals.begin(), modals.end(), window->window()) == modals.end();
}

void KeepModalsOnTop(QWidget* shown) {
  if (!BlockedByModal(shown) || Headless()) return;
  // A Wayland compositor takes no raise from a client; it keeps a window above
  // the one named as its parent when the window is mapped. A modal window mapped
  // while this one was hidden (behind the start-up logo) is mapped again over it.
  QWindow* under = shown->window()->windowHandle();
  bool wayland = QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
  for (const QPointer<QWidget>& m : Modals()) {
    if (!m || !m->isVisible()) continue;
    QWindow* modal = m->windowHandle();
    if (!wayland || !modal || !under) {
      m->raise();
    } else if (modal->transientParent() != under || !under->isExposed()) {
      modal->setVisible(false);
      modal->setTransientParent(under);
      modal->setVisible(true);
    }
  }
}

void HandKeyboardTo(QWidget* window) {
  if (!window) return;
  // The toolkit may count the window active already (a modal window stands for
  // the one it belongs to), so the desktop is asked directly.
  if (QWindow* handle = window->window()->windowHandle()) handle->requestActivate();
  window->activateWindow();
}

}  // namespace platform

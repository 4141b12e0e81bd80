// WinMsgSemWait: the main thread waits for a RAM semaphore inside a nested event
// loop, so that the desktop's events and the messages sent to its windows are
// still handled while it waits.
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/threads.h"
#include "platform/threads_testing.h"

namespace {

// One wait in progress on the main thread. Lives on the waiter's stack; it is in
// the registry exactly as long as its loop exists.
struct PendingWait {
  HSEM sem;
  std::uint64_t clearCountSeen;
  QEventLoop* loop;
};

bool Satisfied(const PendingWait& wait) {
  return wait.sem->ClearCount() != wait.clearCountSeen || !wait.sem->IsSet();
}

const QEvent::Type WAKE_EVENT = static_cast<QEvent::Type>(QEvent::registerEventType());

class WaitDispatcher;

// registryLock guards waits and dispatcher. Only the main thread adds or removes
// waits; the clearing threads only look whether there is anything to wake.
std::mutex registryLock;
std::vector<PendingWait*> waits;
WaitDispatcher* dispatcher = nullptr;
std::atomic<bool> wakePosted{false};

// The long-lived receiver of wake-ups: a clearing thread never posts to a loop
// that may already be gone, only to this object, which quits the loops whose
// semaphore has been cleared.
class WaitDispatcher : public QObject {
 public:
  explicit WaitDispatcher(QObject* parent) : QObject(parent) {}

  ~WaitDispatcher() override {
    std::lock_guard<std::mutex> held(registryLock);
    if (dispatcher == this) dispatcher = nullptr;
  }

  bool event(QEvent* event) override {
    if (event->type() != WAKE_EVENT) return QObject::event(event);
    // Reset before looking, so that a clear after the look posts a new wake-up.
    wakePosted.store(false);
    std::lock_guard<std::mutex> held(registryLock);
    for (PendingWait* wait : waits) {
      if (Satisfied(*wait)) wait->loop->quit();
    }
    return true;
  }
};

void WakeWaits() {
  std::lock_guard<std::mutex> held(registryLock);
  if (waits.empty() || !dispatcher) return;
  if (wakePosted.exchange(true)) return;
  QCoreApplication::postEvent(dispatcher, new QEvent(WAKE_EVENT), Qt::HighEventPriority);
}

void EnsureDispatcher(QCoreApplication* app) {
  std::lock_guard<std::mutex> held(registryLock);
  if (dispatcher) return;
  // Parented to the application, so it goes when the application goes.
  dispatcher = new WaitDispatcher(app);
  wakePosted.store(false);
  DosSetSemClearedHook(WakeWaits);
}

void Register(PendingWait* wait) {
  std::lock_guard<std::mutex> held(registryLock);
  waits.push_back(wait);
}

void Unregister(PendingWait* wait) {
  std::lock_guard<std::mutex> held(registryLock);
  waits.erase(std::remove(waits.begin(), waits.end(), wait), waits.end());
}

}  // namespace

BOOL WinMsgSemWait(HSEM sem, LONG timeoutMs) {
  if (!sem) return FALSE;
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || QThread::currentThread() != app->thread()) return DosSemWait(sem, timeoutMs);

  QEventLoop loop;
  PendingWait wait{sem, sem->ClearCount(), &loop};
  if (Satisfied(wait)) return TRUE;
  if (timeoutMs == SEM_IMMEDIATE_RETURN) return FALSE;

  EnsureDispatcher(app);
  Register(&wait);
  // A clear between the first look and the registration posted no wake-up for
  // this wait, so look again now that any later clear will.
  if (!Satisfied(wait)) {
    QTimer timer;
    if (timeoutMs > 0) {
      timer.setSingleShot(true);
      timer.setTimerType(Qt::PreciseTimer);  // a coarse timer may fire early
      QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
      timer.start(timeoutMs);
    }
    // Keyboard and mouse input is held back until the wait is over, so that the
    // user cannot start a second command while the first one is still waiting.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
  }
  Unregister(&wait);
  return Satisfied(wait) ? TRUE : FALSE;
}

BOOL PlatformCallOnMainThread(void (*function)(void* argument), void* argument) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || !function) return FALSE;
  return QMetaObject::invokeMethod(
             app, [function, argument] { function(argument); }, Qt::QueuedConnection)
             ? TRUE
             : FALSE;
}

// The anchor block, the main thread's message queue, the message loop, timers and
// the end of the desktop session.
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QSessionManager>
#include <QThread>
#include <QTimer>
#include <fontconfig/fontconfig.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "platform/qt/window_record.h"
#include "platform/testing.h"
#include "platform/threads.h"
#include "platform/threads_testing.h"

namespace platform {
namespace {

std::mutex queueLock;
std::deque<QMSG> queue;  // guarded by queueLock
std::atomic<bool> refuseShutdown{false};
std::atomic<bool> refuseAlways{false};
std::thread::id mainThread;
int argcStore = 1;
char argv0[] = "scanlet";
char* argvStore[] = {argv0, nullptr};

bool timersHeld = false;  // PlatformHoldTimers

std::map<std::pair<HWND, ULONG>, QTimer*>& Timers() {
  static std::map<std::pair<HWND, ULONG>, QTimer*> timers;
  return timers;
}

void Wake() {
  if (auto* app = QCoreApplication::instance())
    if (auto* dispatcher = QAbstractEventDispatcher::instance(app->thread())) dispatcher->wakeUp();
}

bool PopQueued(QMSG* msg) {
  std::lock_guard<std::mutex> lock(queueLock);
  if (queue.empty()) return false;
  *msg = queue.front();
  queue.pop_front();
  return true;
}

// A window whose region is invalid gets WM_PAINT when nothing else is waiting.
bool NextPaint(QMSG* msg) {
  for (HWND hwnd : AllWindows()) {
    const WindowRecord* w = Resolve(hwnd);
    if (w->alive && !w->invalid.isEmpty() && w->widget && w->proc) {
      *msg = QMSG{hwnd, WM_PAINT, 0, 0, 0, {0, 0}};
      return true;
    }
  }
  return false;
}

// The next message of the thread: a queued one, else WM_PAINT for a window that
// needs it. Every loop takes its messages here, so that all see the same order.
// Between two messages the records of destroyed windows are freed.
bool NextMessage(QMSG* msg) {
  FreeDestroyedRecords();
  return PopQueued(msg) || NextPaint(msg);
}

void OnSessionEnd(QSessionManager& manager) {
  if (refuseAlways || refuseShutdown) {
    manager.cancel();
    refuseShutdown = false;
    return;
  }
  PostQueued(QMSG{nullptr, WM_QUIT, 0, 0, 0, {0, 0}});
}

}  // namespace

bool IsMainThread() {
  return std::this_thread::get_id() == mainThread;
}

namespace {

#ifdef NDEBUG
std::atomic<bool> mainThreadChecks{false};
#else
std::atomic<bool> mainThreadChecks{true};
#endif

}  // namespace

void EnsureApplication() {
  if (QCoreApplication::instance()) return;
  mainThread = std::this_thread::get_id();
  // The menu bar stands in the frame under its title bar; asking the desktop for
  // a menu bar of its own would also wait on the session bus.
  QCoreApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
  // Reading the font configuration takes about as long as the toolkit's own
  // start, and the first font waits for it: the two run side by side. The
  // toolkit takes the configuration made current here.
  std::thread fontConfiguration([] { FcInit(); });
  auto* app = new QApplication(argcStore, argvStore);
  fontConfiguration.join();
  app->setQuitOnLastWindowClosed(false);
  app->setApplicationName("Scanlet");
  QObject::connect(app, &QGuiApplication::commitDataRequest, app, &OnSessionEnd,
                   Qt::DirectConnection);
}

void PostQueued(const QMSG& msg) {
  {
    std::lock_guard<std::mutex> lock(queueLock);
    queue.push_back(msg);
  }
  Wake();
}

bool HasPendingPaint() {
  QMSG msg;
  return NextPaint(&msg);
}

void ForgetTimers(HWND hwnd) {
  auto& timers = Timers();
  for (auto it = timers.begin(); it != timers.end();) {
    if (it->first.first == hwnd) {
      it->second->deleteLater();
      it = timers.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace platform

using namespace platform;

HAB WinInitialize(ULONG options) {
  // Worker threads register only to post messages; the first thread to register
  // becomes the thread of the windows.
  if (QCoreApplication::instance()) return 1;
  const char* platformName = std::getenv("QT_QPA_PLATFORM");
  bool chosen = platformName && *platformName;
  if (!chosen && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) return 0;
  if (!chosen && std::getenv("DISPLAY")) setenv("QT_QPA_PLATFORM", "xcb", 0);
  // Scrolled pixels line up only at whole scale factors.
  setenv("QT_SCALE_FACTOR_ROUNDING_POLICY", "Round", 0);
  EnsureApplication();
  return 1;
}

BOOL WinTerminate(HAB hab) {
  return hab ? TRUE : FALSE;
}

// The thread has one queue; a queue created again is a new one, which takes
// shutdown requests whatever the last one refused.
HMQ WinCreateMsgQueue(HAB hab, LONG queueSize) {
  if (!hab) return 0;
  refuseShutdown = false;
  refuseAlways = false;
  return 1;
}

BOOL WinDestroyMsgQueue(HMQ hmq) {
  std::lock_guard<std::mutex> lock(queueLock);
  queue.clear();
  refuseShutdown = false;
  refuseAlways = false;
  return TRUE;
}

BOOL WinCancelShutdown(HMQ hmq, BOOL always) {
  refuseShutdown = true;
  if (always) refuseAlways = true;
  return TRUE;
}

void CheckMainThread(const char* entry) {
  if (!mainThreadChecks.load(std::memory_order_relaxed)) return;
  if (mainThread == std::thread::id() || IsMainThread()) return;
  std::fprintf(stderr, "%s called on a thread other than the main thread\n", entry);
  std::abort();
}

void PlatformSetMainThreadChecks(bool on) {
  mainThreadChecks.store(on, std::memory_order_relaxed);
}

MRESULT WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  CheckMainThread("WinSendMsg");
  WindowRecord* w = Resolve(hwnd);
  if (!w || !w->proc) return 0;
  RecordsInUse inUse;
  return w->proc(hwnd, msg, mp1, mp2);
}

BOOL WinPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (hwnd == nullptr && msg != WM_QUIT) return FALSE;
  PostQueued(QMSG{hwnd, msg, mp1, mp2, 0, {0, 0}});
  return TRUE;
}

BOOL WinGetMsg(HAB hab, QMSG* qmsg, HWND filter, ULONG first, ULONG last) {
  for (;;) {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (NextMessage(qmsg)) return qmsg->msg == WM_QUIT ? FALSE : TRUE;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
}

MRESULT WinDispatchMsg(HAB hab, const QMSG* qmsg) {
  if (!qmsg || qmsg->msg == WM_QUIT) return 0;
  NoteDispatched(*qmsg);
  return WinSendMsg(qmsg->hwnd, qmsg->msg, qmsg->mp1, qmsg->mp2);
}

ULONG WinStartTimer(HAB hab, HWND hwnd, ULONG id, ULONG timeout) {
  if (!IsLive(hwnd)) return 0;
  auto& timers = Timers();
  QTimer*& timer = timers[{hwnd, id}];
  if (!timer) {
    timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [hwnd, id] {
      if (timersHeld) return;
      // Like WM_PAINT, WM_TIMER never piles up: one waits at a time.
      {
        std::lock_guard<std::mutex> lock(queueLock);
        for (const QMSG& m : queue)
          if (m.hwnd == hwnd && m.msg == WM_TIMER && m.mp1 == id) return;
      }
      WinPostMsg(hwnd, WM_TIMER, id, 0);
    });
  }
  timer->start(static_cast<int>(timeout));
  return id;
}

BOOL WinStopTimer(HAB hab, HWND hwnd, ULONG id) {
  auto& timers = Timers();
  auto it = timers.find({hwnd, id});
  if (it == timers.end()) return FALSE;
  it->second->stop();
  it->second->deleteLater();
  timers.erase(it);
  std::lock_guard<std::mutex> lock(queueLock);
  std::erase_if(queue,
                [&](const QMSG& m) { return m.hwnd == hwnd && m.msg == WM_TIMER && m.mp1 == id; });
  return TRUE;
}

// ---- Test seams -------------------------------------------------------------

ULONG PlatformTimerInterval(HWND hwnd, ULONG id) {
  auto it = Timers().find({hwnd, id});
  return it != Timers().end() && it->second->isActive() ? static_cast<ULONG>(it->second->interval())
                                                       : 0;
}

void PlatformHoldTimers(bool hold) {
  timersHeld = hold;
}

namespace {
bool quitSeen = false;

// One step of a test's loop: the next queued or paint message is dispatched;
// WM_QUIT is noted instead. False when nothing was waiting.
bool DispatchOne() {
  QMSG msg;
  if (!NextMessage(&msg)) return false;
  if (msg.msg == WM_QUIT)
    quitSeen = true;
  else
    WinDispatchMsg(1, &msg);
  return true;
}

}  // namespace

void PlatformRunUntilIdle(int limitMs) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < limitMs) {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (DispatchOne()) continue;
    // Deleted widgets and events they posted may still bring messages.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (!DispatchOne()) return;
  }
}

bool PlatformRunUntil(const std::function<bool()>& predicate, int limitMs) {
  QElapsedTimer clock;
  clock.start();
  while (!predicate()) {
    if (clock.elapsed() > limitMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    while (DispatchOne())
      if (predicate()) return true;
    if (!predicate()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

bool PlatformQuitSeen(bool reset) {
  bool seen = quitSeen;
  if (reset) quitSeen = false;
  return seen;
}

void PlatformEndSession() {
  if (refuseAlways || refuseShutdown) {
    refuseShutdown = false;
    return;
  }
  PostQueued(QMSG{nullptr, WM_QUIT, 0, 0, 0, {0, 0}});
}

namespace platform {

// A modal loop: dispatches the thread's messages until done() holds. WM_QUIT
// ends no modal loop; it is put back for the outer loop to see.
void RunModalLoop(const std::function<bool()>& done) {
  // Whoever runs the loop may hold a record of the window it waits for.
  RecordsInUse inUse;
  bool quit = false;
  while (!done()) {
    QMSG msg;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (done()) break;
    if (NextMessage(&msg)) {
      if (msg.msg == WM_QUIT)
        quit = true;
      else
        WinDispatchMsg(1, &msg);
      continue;
    }
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  if (quit) PostQueued(QMSG{nullptr, WM_QUIT, 0, 0, 0, {0, 0}});
}

}  // namespace platform

// The program's first picture on the screen, and the work that waits for it: a
// window's icon, the reading of the rest of a file. Both would otherwise compete
// with the first screen for the main thread, the processors and the memory.
#include <QTimer>
#include <utility>
#include <vector>

#include "platform/qt/window_record.h"
#include "platform/testing.h"
#include "platform/threads.h"

namespace platform {
namespace {

// A window that is never painted (shown on another desktop, minimized) holds
// nothing back longer than this.
constexpr int FIRST_PICTURE_LIMIT_MS = 200;
int firstPictureLimitMs = FIRST_PICTURE_LIMIT_MS;
int firstPictureRound = 0;

enum class FirstPicture { NOT_SHOWN, DUE, OUT };
FirstPicture firstPicture = FirstPicture::NOT_SHOWN;  // main thread only
// Set while the first picture is due, for other threads to wait on.
RamSemaphore firstPictureDue;

std::vector<std::function<void()>>& Deferred() {
  static std::vector<std::function<void()>> work;
  return work;
}

void FirstPictureOut() {
  if (firstPicture == FirstPicture::OUT) return;
  firstPicture = FirstPicture::OUT;
  DosSemClear(&firstPictureDue);
  std::vector<std::function<void()>> work = std::move(Deferred());
  Deferred().clear();
  for (const std::function<void()>& w : work) w();
}

}  // namespace

void NoteTopLevelShown() {
  if (firstPicture != FirstPicture::NOT_SHOWN) return;
  firstPicture = FirstPicture::DUE;
  DosSemSet(&firstPictureDue);
  // The limit of this first picture only (a test seam may begin another).
  int round = ++firstPictureRound;
  QTimer::singleShot(firstPictureLimitMs, [round] {
    if (round == firstPictureRound) FirstPictureOut();
  });
}

void NotePainted() {
  // The picture reaches the screen once the paint that calls this is over.
  if (firstPicture == FirstPicture::DUE) QTimer::singleShot(0, [] { FirstPictureOut(); });
}

void AfterFirstPicture(std::function<void()> work) {
  if (firstPicture == FirstPicture::OUT)
    work();
  else
    Deferred().push_back(std::move(work));
}

}  // namespace platform

BOOL WinWaitFirstPicture(LONG timeoutMs) {
  return DosSemWait(&platform::firstPictureDue, timeoutMs);
}

void PlatformForgetFirstPicture(int limitMs) {
  platform::firstPicture = platform::FirstPicture::NOT_SHOWN;
  platform::firstPictureLimitMs = limitMs;
  DosSemClear(&platform::firstPictureDue);
}

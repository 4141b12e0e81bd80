// The task list: each entry is its frame's entry in the desktop's window list,
// which shows the entry's title as the window's icon text.
#include <QWidget>
#include <cstring>
#include <map>

#include "platform/qt/window_record.h"
#include "platform/testing.h"

namespace {

std::map<HSWITCH, SWCNTRL>& Entries() {
  static std::map<HSWITCH, SWCNTRL> entries;
  return entries;
}

HSWITCH nextHandle = 1;

// A stale window handle or a record without a widget is passed over, and the stored entry still
// stands. The length is bounded by strnlen because a title may fill szSwtitle to its last byte and
// leave no terminating zero.
void Apply(const SWCNTRL& entry) {
  using namespace platform;
  if (!IsLive(entry.hwnd) || !Resolve(entry.hwnd)->widget) return;
  std::string title(entry.szSwtitle, strnlen(entry.szSwtitle, sizeof entry.szSwtitle));
  Resolve(entry.hwnd)->widget->setWindowIconText(FromUtf8(title));
}

}  // namespace

HSWITCH WinAddSwitchEntry(const SWCNTRL* entry) {
  if (!entry) return 0;
  // Handles count up from 1 and a removed one is not handed out again, which leaves 0 free to
  // report failure.
  HSWITCH handle = nextHandle++;
  Entries()[handle] = *entry;
  Apply(*entry);
  return handle;
}

ULONG WinChangeSwitchEntry(HSWITCH handle, const SWCNTRL* entry) {
  auto it = Entries().find(handle);
  if (it == Entries().end() || !entry) return 1;
  it->second = *entry;
  Apply(*entry);
  return 0;
}

ULONG WinRemoveSwitchEntry(HSWITCH handle) {
  return Entries().erase(handle) ? 0 : 1;
}

std::string PlatformSwitchEntryTitle(HSWITCH handle) {
  auto it = Entries().find(handle);
  if (it == Entries().end()) return std::string();
  // While the window has a widget the title is read back from it, so the answer is what the
  // desktop holds, not the stored copy.
  const SWCNTRL& entry = it->second;
  if (platform::IsLive(entry.hwnd) && platform::Resolve(entry.hwnd)->widget)
    return platform::ToUtf8(platform::Resolve(entry.hwnd)->widget->windowIconText());
  return std::string(entry.szSwtitle, strnlen(entry.szSwtitle, sizeof entry.szSwtitle));
}

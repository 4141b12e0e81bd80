// Watching an open file and its name for changes: the kernel's notification
// where it works, a look once a second where it does not (network and user-space
// file systems, which take a watch but never report another machine's writes).
#pragma once

#include "platform/files.h"
#include "platform/types.h"

struct FileWatch;

enum class WatchKind {
  NOTIFY,  // the kernel tells of every change; an unchanged file costs nothing
  POLL     // the file and its name are looked at once a second
};

// What a wait ended on.
enum class WatchEvent {
  CHANGED,  // the file or what its name refers to may have changed
  WOKEN,    // DosWakeFileWatch was called
  TIMEOUT   // the time given passed first
};

// Starts watching the open file and the name hostPath it was opened by, which
// may be given to another file (a log rotated by rename and a new file). Null
// only when there is no memory.
FileWatch* DosStartFileWatch(const char* hostPath, HFILE file);

// Frees the watch; no thread may wait on it any more.
void DosEndFileWatch(FileWatch* watch);

WatchKind DosQueryWatchKind(const FileWatch* watch);

// Waits until the file or its name may have changed, the watch is woken, or
// timeoutMs passes (SEM_INDEFINITE_WAIT: no limit). A wake-up given while
// nobody waited ends the next wait at once. Changes made while nobody waited are
// not lost: the next wait returns CHANGED at once. One thread waits at a time.
WatchEvent DosWaitFileWatch(FileWatch* watch, LONG timeoutMs);

// Waits only for a wake-up, for at most timeoutMs; changes meanwhile stay for
// the next DosWaitFileWatch. Lets a watcher gather the changes of a short
// while into one.
WatchEvent DosPauseFileWatch(FileWatch* watch, LONG timeoutMs);

// Ends the current or next wait with WOKEN; any thread.
void DosWakeFileWatch(FileWatch* watch);

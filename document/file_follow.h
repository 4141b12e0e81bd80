// Following the file once it is read: the reader stays on, watching the file,
// reads only what is appended and tells the window; a file cut shorter, written
// over or a name given to another file is told once, and nothing is read from it
// any more.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "document/file_buffer.h"
#include "platform/file_watch.h"
#include "platform/positions.h"
#include "platform/window.h"

struct Document;

// UM_FILECHANGED's mp1.
enum class FileChange : ULONG {
  TRUNCATED = 1,  // the file is shorter than what was read
  REPLACED = 2,   // its name names another file now
  DELETED = 3,    // its name names nothing (for now: a rotation may be under way)
  REWRITTEN = 4   // written over in place: bytes held differ from the file's, or
                  // it was modified without growing
};

// How long the follower gathers the changes of a file that changes all the time
// before it reads them: a moment for a file that grows by a few lines, so that
// each shows at once, longer for one that grows by much, whose every step costs
// a whole window drawn.
struct FollowSettings {
  LONG gatherMs = 20;
  LONG busyGatherMs = 100;
  std::uint64_t busyStepBytes = std::uint64_t{64} << 10;  // a step this large makes the file busy
  // A file modified without growing whose bytes held are still its own may be
  // an append under way: it counts as written over once it stays so this long.
  LONG quietMs = 200;
};
extern FollowSettings followSettings;

// Shared by the follower and the main thread.
struct FileFollow {
  std::mutex lock;
  std::condition_variable tailTaken;
  FileWatch* watch = nullptr;  // the follower's while it follows
  std::atomic<bool> stopping{false};
  // The last block read again with what was appended, for the main thread to
  // put in its place.
  Chunk tail[2] = {};
  int tailChunks = 0;
  bool tailPending = false;
  // Set while a UM_FILEGREW waits in the queue, so that at most one does.
  std::atomic<bool> growthPosted{false};
  // Tells this document's reader's messages from those of a reader before it.
  std::atomic<std::uint32_t> generation{0};
};

// Made ready for the next reader before it starts; main thread.
void ResetFollow(FileFollow& follow);

// The reader's last step, once the file has been read to its end: waits for
// changes and reads what is appended through file, posting UM_FILEGREW and
// UM_FILECHANGED to client, until StopFollowing or a change that ends it.
void FollowFile(Document& document, HFILE file, HWND client, std::size_t blocks, LineCount lines);

// Ends the follower's waits; it then returns from FollowFile. Any thread.
void StopFollowing(Document& document);

// UM_FILEGREW reached the window: puts a last block read again in place and
// returns the lines now in memory. Main thread.
LineCount TakeFileGrowth(Document& document);

// Whether the follower watches the file, having looked at it as the document
// holds it: any change from now on is seen. Any thread.
bool FollowerWatches(Document& document);

// Whether a UM_FILECHANGED or UM_FILEGREW with this mp2 comes from the
// document's present reader.
bool FromPresentReader(const Document& document, MPARAM mp2);

// The follower: the reader's thread once the file is read. It waits on the
// layer's watch, and on each change looks at the file through its own handle and
// at what the name now names: bytes appended are read into new blocks (the last
// block read again first where its last line may go on); a shorter file, one
// written over in place or another file under the name is told to the window
// once.
#include "document/file_follow.h"

#include <algorithm>
#include <chrono>

#include "document/block_reader.h"
#include "document/document.h"
#include "document/line_index_cache.h"
#include "document/messages.h"
#include "platform/clock.h"
#include "platform/threads.h"

FollowSettings followSettings;

namespace {

constexpr BYTE LF = 10;

// While a large append is read, the window hears of it this often at most.
constexpr auto GROWTH_NOTICE_INTERVAL = std::chrono::milliseconds(40);

MPARAM GenerationOf(const FileFollow& follow) {
  return MPFROMLONG(static_cast<LONG>(follow.generation.load()));
}

void PostGrowth(FileFollow& follow, HWND client) {
  if (!follow.growthPosted.exchange(true)) WinPostMsg(client, UM_FILEGREW, 0, GenerationOf(follow));
}

void PostChange(FileFollow& follow, HWND client, FileChange change) {
  WinPostMsg(client, UM_FILECHANGED, MPFROMLONG(static_cast<LONG>(change)), GenerationOf(follow));
}

// The first and last bytes of what the document holds, read from the file
// after each step: a file written over in place, rather than appended to, has
// other bytes there.
constexpr ULONG SAMPLE_BYTES = 4096;

struct Sample {
  FileOffset tailAt{};
  ULONG headBytes = 0;
  ULONG tailBytes = 0;
  BYTE head[SAMPLE_BYTES];
  BYTE tail[SAMPLE_BYTES];
};

bool ReadSample(HFILE file, FileOffset end, Sample* sample) {
  sample->headBytes = static_cast<ULONG>(std::min<std::uint64_t>(end.value(), SAMPLE_BYTES));
  sample->tailAt = end - std::min<std::uint64_t>(end.value(), SAMPLE_BYTES);
  sample->tailBytes = static_cast<ULONG>(end - sample->tailAt);
  ULONG got = 0;
  return DosReadAt(file, FileOffset{}, sample->head, sample->headBytes, &got) &&
         got == sample->headBytes &&
         DosReadAt(file, sample->tailAt, sample->tail, sample->tailBytes, &got) &&
         got == sample->tailBytes;
}

// Whether the file still has the sampled bytes; a read that fails says nothing.
bool SampleHolds(HFILE file, const Sample& sample) {
  Sample now;
  if (!ReadSample(file, sample.tailAt + sample.tailBytes, &now)) return true;
  return std::equal(sample.head, sample.head + sample.headBytes, now.head) &&
         std::equal(sample.tail, sample.tail + sample.tailBytes, now.tail);
}

bool SameModification(const FileIdentity& a, const FileIdentity& b) {
  return a.modifiedSeconds == b.modifiedSeconds && a.modifiedNanoseconds == b.modifiedNanoseconds;
}

// Where the follower stands: the blocks built and the lines they hold, and the
// file as it was when they were.
struct Followed {
  Document& document;
  HFILE file;
  HWND client;
  std::size_t blocks;
  LineCount lines;
  bool nameGone = false;
  Sample sample{};
  FileIdentity seen{};
  // Modified without growing, its sampled bytes unchanged: as the file was
  // then, until it grows or stays so for quietMs.
  bool modifiedInPlace = false;
  FileIdentity modifiedAs{};
};

// After a step: the file as the document now holds it.
void NoteFile(Followed& at) {
  FileOffset end = NextBlockOffset(at.document.fileBuffer, at.blocks);
  if (!ReadSample(at.file, end, &at.sample)) at.sample = Sample{};
  if (!DosQueryFileIdentity(at.file, &at.seen)) at.seen = FileIdentity{};
}

// Whether the file has been written over where the document holds its bytes.
// A modification time changed with no growth may be an append whose bytes are
// not in yet: it counts once the file has stayed so for a while.
bool WrittenOver(Followed& at, const FileIdentity& own, std::uint64_t end) {
  bool grew = own.size > end;
  bool modified = !grew && at.seen.size == end && !SameModification(own, at.seen);
  if (!grew && !modified) return false;
  if (!SampleHolds(at.file, at.sample)) return true;
  if (!modified) {
    at.modifiedInPlace = false;
    return false;
  }
  if (at.modifiedInPlace && own == at.modifiedAs) return true;
  at.modifiedInPlace = true;
  at.modifiedAs = own;
  return false;
}

// Whether lines of the last block may go on in bytes appended after it: any
// last byte but an LF may be followed by the rest of its line (a CR by the LF
// that pairs with it).
bool LastBlockOpen(const Followed& at) {
  if (at.blocks == 0) return false;
  const BlockDescriptor* last = BlockEntry(at.document.fileBuffer, at.blocks - 1);
  BYTE byte = 0;
  ULONG got = 0;
  FileOffset end = last->fileOffset + last->byteCount;
  return last->byteCount > 0 &&
         (!DosReadAt(at.file, end - 1, &byte, 1, &got) || got != 1 || byte != LF);
}

// Reads the last block again with what follows it and hands it to the main
// thread, which puts it in place. Returns the result of the last chunk read, or
// BuildResult::END when nothing was put in place (a stop, a failure, a file that
// shrank meanwhile).
BuildResult RereadLastBlock(Followed& at) {
  FileBuffer& fb = at.document.fileBuffer;
  FileFollow& follow = at.document.follow;
  const BlockDescriptor* last = BlockEntry(fb, at.blocks - 1);
  FileOffset oldEnd = last->fileOffset + last->byteCount;
  Chunk chunks[2] = {ReadChunk(at.file, last->fileOffset), {}};
  int count = 1;
  BuildResult result = SplitChunk(&chunks[0]);
  // A full chunk loses its unfinished last line; where that began before the
  // old end, the next chunk holds it, so that no line shown goes missing.
  if (result == BuildResult::BLOCK && chunks[0].offset + chunks[0].byteCount < oldEnd) {
    chunks[1] = ReadChunk(at.file, chunks[0].offset + chunks[0].byteCount);
    result = SplitChunk(&chunks[1]);
    count = 2;
  }
  if (result != BuildResult::BLOCK && result != BuildResult::LAST) {
    for (Chunk& c : chunks) DropChunk(&c);
    if (result == BuildResult::NOMEMORY) ReportReadFailure(fb, UM_READNOMEMORY);
    if (result == BuildResult::READERROR) ReportReadFailure(fb, UM_READERROR);
    return BuildResult::END;
  }
  std::unique_lock<std::mutex> hold(follow.lock);
  std::copy(chunks, chunks + 2, follow.tail);
  follow.tailChunks = count;
  follow.tailPending = true;
  PostGrowth(follow, at.client);
  follow.tailTaken.wait(hold, [&] { return !follow.tailPending || follow.stopping; });
  if (follow.tailPending) {
    for (Chunk& c : follow.tail) DropChunk(&c);
    follow.tailPending = false;
    return BuildResult::END;
  }
  at.blocks = fb.availableBlocks.load(std::memory_order_acquire);
  at.lines = fb.linesAvailable.load(std::memory_order_acquire);
  return result;
}

// Reads what was appended up to the file's end.
void ReadAppended(Followed& at, std::uint64_t fileSize) {
  FileBuffer& fb = at.document.fileBuffer;
  FileFollow& follow = at.document.follow;
  // The bytes beyond the blocks count from now on, so that the dump shows them
  // as they come.
  if (fileSize > fb.fileSize.load().value()) fb.fileSize.store(FileOffset{fileSize});
  // A last block read again up to the end of the file as it then was ends this
  // step: bytes appended since may go on with its last line, which the next
  // step reads it again for.
  bool more = !LastBlockOpen(at) || RereadLastBlock(at) == BuildResult::BLOCK;
  FileSource source(at.file);
  BlockReader reader(fb, source, NextBlockOffset(fb, at.blocks));
  auto lastNotice = DosQueryMonotonicTime();
  while (more) {
    if (follow.stopping) break;
    BuildResult result = reader.ReadNextBlock(&at.blocks, &at.lines);
    if (result == BuildResult::NOMEMORY) ReportReadFailure(fb, UM_READNOMEMORY);
    if (result == BuildResult::READERROR) ReportReadFailure(fb, UM_READERROR);
    if (result != BuildResult::BLOCK) break;
    if (DosQueryMonotonicTime() - lastNotice >= GROWTH_NOTICE_INTERVAL) {
      lastNotice = DosQueryMonotonicTime();
      PostGrowth(follow, at.client);
    }
  }
  reader.Stop();
  {
    CriticalSection guard;
    FinishFileBuffer(fb, at.blocks, at.lines);
  }
  PostGrowth(follow, at.client);
}

// One look at the file after a change; false once following has ended.
bool CatchUp(Followed& at) {
  FileFollow& follow = at.document.follow;
  FileIdentity own;
  if (!DosQueryFileIdentity(at.file, &own)) return false;
  FileIdentity named;
  bool hasName = DosQueryPathIdentity(at.document.fileBuffer.hostPath, &named);
  bool sameFile = hasName && named.device == own.device && named.inode == own.inode;
  std::uint64_t end = NextBlockOffset(at.document.fileBuffer, at.blocks).value();
  if (own.size < end || WrittenOver(at, own, end)) {
    DropLineIndex(own);
    PostChange(follow, at.client, own.size < end ? FileChange::TRUNCATED : FileChange::REWRITTEN);
    return false;
  }
  if (own.size > end) {
    ReadAppended(at, own.size);
    NoteFile(at);
  }
  if (follow.stopping) return false;
  if (hasName && !sameFile) {
    // The lines written to the old file before the writer moved on are in.
    PostChange(follow, at.client, FileChange::REPLACED);
    return false;
  }
  if (!hasName && !at.nameGone) PostChange(follow, at.client, FileChange::DELETED);
  at.nameGone = !hasName;
  return true;
}

}  // namespace

void ResetFollow(FileFollow& follow) {
  std::lock_guard<std::mutex> hold(follow.lock);
  follow.stopping = false;
  follow.growthPosted = false;
  follow.tailPending = false;
  follow.tailChunks = 0;
  ++follow.generation;
}

void FollowFile(Document& document, HFILE file, HWND client, std::size_t blocks, LineCount lines) {
  FileFollow& follow = document.follow;
  // A compressed file's content ends where its stream does, not with the file.
  if (document.compressed) return;
  FileWatch* watch = DosStartFileWatch(document.fileBuffer.hostPath, file);
  if (!watch) return;
  // What the follower compares with from now on: a file written over before
  // it looked is seen only where it was modified without growing.
  Followed at{document, file, client, blocks, lines};
  NoteFile(at);
  // A file that had all its bytes when it was opened was read as it was then.
  const FileIdentity& opened = document.openedFile;
  if (opened.size == NextBlockOffset(document.fileBuffer, at.blocks).value() &&
      opened.device == at.seen.device && opened.inode == at.seen.inode)
    at.seen = opened;
  {
    std::lock_guard<std::mutex> hold(follow.lock);
    if (!follow.stopping) follow.watch = watch;
  }
  // The file may have changed between the end of reading and the watch's start.
  // A change is read at once; then the follower gathers the changes of a while,
  // so that a file written all the time is read in a few steps a second.
  auto gather = [&](FileOffset before) {
    std::uint64_t step = NextBlockOffset(document.fileBuffer, at.blocks) - before;
    return step >= followSettings.busyStepBytes ? followSettings.busyGatherMs
                                                : followSettings.gatherMs;
  };
  for (;;) {
    FileOffset before = NextBlockOffset(document.fileBuffer, at.blocks);
    if (!follow.watch || !CatchUp(at) ||
        DosPauseFileWatch(watch, gather(before)) == WatchEvent::WOKEN ||
        DosWaitFileWatch(watch, at.modifiedInPlace ? followSettings.quietMs
                                                   : SEM_INDEFINITE_WAIT) == WatchEvent::WOKEN)
      break;
  }
  {
    std::lock_guard<std::mutex> hold(follow.lock);
    follow.watch = nullptr;
  }
  DosEndFileWatch(watch);
}

void StopFollowing(Document& document) {
  FileFollow& follow = document.follow;
  std::lock_guard<std::mutex> hold(follow.lock);
  follow.stopping = true;
  if (follow.watch) DosWakeFileWatch(follow.watch);
  follow.tailTaken.notify_all();
}

LineCount TakeFileGrowth(Document& document) {
  FileFollow& follow = document.follow;
  {
    std::lock_guard<std::mutex> hold(follow.lock);
    follow.growthPosted = false;
    if (follow.tailPending && !follow.stopping) {
      ReplaceLastBlock(document.fileBuffer, follow.tail, follow.tailChunks);
      follow.tail[0] = follow.tail[1] = Chunk{};
      follow.tailPending = false;
      follow.tailTaken.notify_all();
    }
  }
  return document.fileBuffer.linesAvailable.load(std::memory_order_acquire);
}

bool FollowerWatches(Document& document) {
  std::lock_guard<std::mutex> hold(document.follow.lock);
  return document.follow.watch != nullptr;
}

bool FromPresentReader(const Document& document, MPARAM mp2) {
  return static_cast<std::uint32_t>(LONGFROMMP(mp2)) == document.follow.generation.load();
}

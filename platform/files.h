// Files: open, read, position, write and close through handles of the layer; only
// regular files are opened for reading, and offsets are 64-bit.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/positions.h"
#include "platform/types.h"

// A file handle; 0 is no file.
using HFILE = ULONG;

// Open actions: what to do when the file exists, and when it does not.
inline constexpr ULONG OPEN_ACTION_FAIL_IF_EXISTS = 0x0000;
inline constexpr ULONG OPEN_ACTION_OPEN_IF_EXISTS = 0x0001;
inline constexpr ULONG OPEN_ACTION_REPLACE_IF_EXISTS = 0x0002;
inline constexpr ULONG OPEN_ACTION_FAIL_IF_NEW = 0x0000;
inline constexpr ULONG OPEN_ACTION_CREATE_IF_NEW = 0x0010;

// Open modes.
inline constexpr ULONG OPEN_ACCESS_READONLY = 0x0000;
inline constexpr ULONG OPEN_ACCESS_WRITEONLY = 0x0001;
inline constexpr ULONG OPEN_ACCESS_READWRITE = 0x0002;
inline constexpr ULONG OPEN_SHARE_DENYREADWRITE = 0x0010;
inline constexpr ULONG OPEN_SHARE_DENYWRITE = 0x0020;
inline constexpr ULONG OPEN_SHARE_DENYREAD = 0x0030;
inline constexpr ULONG OPEN_SHARE_DENYNONE = 0x0040;
inline constexpr ULONG OPEN_FLAGS_FAIL_ON_ERROR = 0x2000;

// What DosOpen did.
inline constexpr ULONG FILE_EXISTED = 0x0001;
inline constexpr ULONG FILE_CREATED = 0x0002;
inline constexpr ULONG FILE_TRUNCATED = 0x0003;

// DosChgFilePtr methods.
inline constexpr ULONG FILE_BEGIN = 0;
inline constexpr ULONG FILE_CURRENT = 1;
inline constexpr ULONG FILE_END = 2;

// Opens name. A read-only open accepts only a regular file: a directory, FIFO,
// socket or device fails at once, without blocking. A writing open (printer
// ports) also accepts devices and pipes. size and attribute are accepted for
// the call's shape and ignored. *action (may be null) receives FILE_*. The names
// LPT1..LPT3 opened for writing are the printer ports of printer_ports.h.
BOOL DosOpen(PCSZ name, HFILE* file, ULONG* action, std::uint64_t size, ULONG attribute,
             ULONG openFlags, ULONG openMode);

// Reads up to count bytes at the file position; *bytesRead is below count only at
// the end of the file. FALSE on a read error.
BOOL DosRead(HFILE file, PVOID buffer, ULONG count, ULONG* bytesRead);

// Reads up to count bytes at offset without moving the file position, so that
// two users of one file never disturb each other.
BOOL DosReadAt(HFILE file, FileOffset offset, PVOID buffer, ULONG count, ULONG* bytesRead);

// Writes all count bytes unless an error occurs; *written tells how many went out.
BOOL DosWrite(HFILE file, const void* buffer, ULONG count, ULONG* written);

// Moves the file position by distance from FILE_BEGIN, FILE_CURRENT or FILE_END;
// *newPosition (may be null) receives the position from the start.
BOOL DosChgFilePtr(HFILE file, std::int64_t distance, ULONG method, FileOffset* newPosition);

BOOL DosClose(HFILE file);

// A second handle of the same open file, closed on its own: a reader of the file
// already open that must not reopen it by name (which may mean another file now).
BOOL DosDupHandle(HFILE file, HFILE* copy);

// Where the reads of a content handle come from: bytes other than the file's own,
// such as a compressed file's content. A source reads for one thread at a time:
// threads that read one handle at once each get a source of their own.
class ContentSource {
 public:
  virtual ~ContentSource() = default;
  // As DosReadAt: fewer than count bytes only at the content's end.
  virtual BOOL ReadAt(FileOffset offset, PVOID buffer, ULONG count, ULONG* bytesRead) = 0;
  // A source of the same content, for a second handle or thread; null when there
  // is no memory. May be called while another thread reads through this one.
  virtual std::unique_ptr<ContentSource> Duplicate() = 0;
  // Whether a read at offset goes on from where this source is, without starting
  // over: of the idle sources, such a one is taken.
  virtual bool Near(FileOffset offset) const = 0;
};

// A handle of file's file whose reads (DosRead, DosReadAt) come from source, while
// everything else (size, identity, statistics) is about the file itself. file
// stays the caller's; DosDupHandle of the new handle duplicates its source.
BOOL DosOpenContent(HFILE file, std::unique_ptr<ContentSource> source, HFILE* content);

// What tells one file from another and one state of it from the next: the file's
// device and inode, its size, and the times of its last change of content and of
// its last change of any kind (which no program can set back), to the nanosecond.
struct FileIdentity {
  std::uint64_t device;
  std::uint64_t inode;
  std::uint64_t size;
  std::int64_t modifiedSeconds;
  std::int64_t modifiedNanoseconds;
  std::int64_t changedSeconds;
  std::int64_t changedNanoseconds;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};
BOOL DosQueryFileIdentity(HFILE file, FileIdentity* identity);
// The identity of the file hostPath names now (links followed); FALSE when the
// name names nothing.
BOOL DosQueryPathIdentity(const char* hostPath, FileIdentity* identity);

// Asks the system to drop the file's pages from its cache, so that the next read
// comes from the disk (the benchmarks of a cold open). FALSE when it cannot.
BOOL DosDropFileCache(HFILE file);

// Drives, the current directory and directory searches, with the host file
// system shown as drive C: and paths written with backslashes.
#pragma once

#include <cstdint>

#include "platform/files.h"
#include "platform/types.h"

// The host's limits: a path (with its terminating zero) and one name component.
inline constexpr int CCHMAXPATH = 4096;
inline constexpr int CCHMAXCOMP = 255;

// In the program's form "\" and "/" separate components, so a host name's own
// backslash is written there as HOST_BACKSLASH, and comes back when the path is
// turned into the host's form. Names are listed and shown as the host has them; a
// name that holds HOST_BACKSLASH itself cannot be reached and is not listed.
inline constexpr char HOST_BACKSLASH = '\x01';

// Drive numbers count from 1 = A:. The host file system is drive C:, whose root
// is "/"; no other drive exists.
inline constexpr USHORT HOST_DRIVE = 3;

// Reports the current drive number and the map of existing drives (bit 0 = A:).
BOOL DosQCurDisk(USHORT* drive, ULONG* driveMap);
// TRUE only for drive C:.
BOOL DosSelectDisk(USHORT drive);
// The current directory of the drive (0 = the current drive) without a leading
// backslash, components separated by backslashes; "" at the root. When the
// buffer is too small, FALSE with *bufferLength set to the length needed (the
// terminating zero counted). Also FALSE when the directory cannot be written in
// this form (a component holds HOST_BACKSLASH).
BOOL DosQCurDir(USHORT drive, PSZ buffer, ULONG* bufferLength);
// Changes the current directory. "\" and "/" both separate; a leading one starts
// from the root; an optional "C:" in front is allowed (any other drive fails).
BOOL DosChDir(PCSZ path);

// Converts a path in the program's form ("C:\tmp\notes.txt", "sub\a.txt") into
// the host's ("/tmp/notes.txt", "sub/a.txt"). Both separators become "/" and
// HOST_BACKSLASH a name's "\". FALSE when another drive is named or the result
// does not fit.
BOOL HostPathFromDisplay(PCSZ display, PSZ hostPath, ULONG hostPathSize);
// Writes a host name (one component, as a listing gives it) in the program's form,
// in place: each "\" becomes HOST_BACKSLASH.
void NameToDisplay(PSZ name);
// When text, read as a host path exactly as written (a "\" is part of a name),
// names an entry that exists and holds a "\", rewrites it in place into the
// program's form of that path (NameToDisplay for every name) and returns TRUE.
BOOL ReadAsHostPath(PSZ text);
// Replaces a leading "~/" with the user's home folder and "/", and a lone "~" with
// the folder and "/" (a folder, not a file, is meant), in place; FALSE when text
// does not begin so, or the result would not fit.
BOOL ExpandHomeFolder(PSZ text, ULONG textSize);
// The user's home folder as a host path ($HOME, else the password database's).
BOOL QueryHomeFolder(PSZ folder, ULONG folderSize);
// The form in which a person reads a path on this desktop: the program's form
// ("C:\etc\hosts", "sub\a.txt") turned into the host's ("/etc/hosts", "sub/a.txt");
// a path that does not convert is shown as it stands. Always zero-terminated.
void FormatShownPath(PCSZ path, PSZ out, ULONG outSize);

// TRUE when hostPath, read as a host path exactly as written (a backslash is
// part of a name there), names something that exists; fullPath then receives
// it made absolute against the current directory, links not followed. FALSE
// also when the result does not fit.
BOOL FullHostPath(PCSZ hostPath, PSZ fullPath, ULONG fullPathSize);

// ---- Directory searches ---------------------------------------------------------
inline constexpr USHORT FILE_NORMAL = 0x0000;
inline constexpr USHORT FILE_READONLY = 0x0001;  // the user cannot write it
inline constexpr USHORT FILE_HIDDEN = 0x0002;    // its name begins with "."
inline constexpr USHORT FILE_SYSTEM = 0x0004;    // neither a regular file nor a directory
inline constexpr USHORT FILE_DIRECTORY = 0x0010;
inline constexpr USHORT FILE_ARCHIVED = 0x0020;  // never set on this host

// Packed local date and time. A date outside 1980..2107 is stored as all zero
// (month 0 means "no date").
struct FDATE {
  USHORT day : 5;
  USHORT month : 4;
  USHORT year : 7;  // years since 1980
};

struct FTIME {
  USHORT twosecs : 5;
  USHORT minutes : 6;
  USHORT hours : 5;
};

static_assert(sizeof(FDATE) == 2 && sizeof(FTIME) == 2);

// One entry found. Sizes are 64-bit so that a file over 4 GB shows its real size.
struct FILEFINDBUF {
  FDATE fdateCreation;  // zero when the host keeps no creation time
  FTIME ftimeCreation;
  FDATE fdateLastAccess;
  FTIME ftimeLastAccess;
  FDATE fdateLastWrite;
  FTIME ftimeLastWrite;
  std::uint64_t cbFile;       // size in bytes
  std::uint64_t cbFileAlloc;  // allocated blocks x 512
  USHORT attrFile;            // FILE_*
  BYTE cchName;
  CHAR achName[CCHMAXCOMP + 1];
};

using HDIR = ULONG;
inline constexpr HDIR HDIR_SYSTEM = 1;           // one shared handle, reused by every search
inline constexpr HDIR HDIR_CREATE = 0xFFFFFFFF;  // asks for a handle of its own

// Starts a search for fileSpec (an optional directory part, then a name that may
// hold "*" and "?"; matching ignores case and "*.*" matches every name; a name
// without wildcards finds only that exact name). Normal and read-only entries are
// always found; hidden, system and directory entries only when attributes has
// their bit. With *dir == HDIR_CREATE a new handle is returned in *dir. Fills the
// first entry and returns TRUE; FALSE when nothing matches or the directory
// cannot be read (the handle is then closed).
//
// Entries come in the order of the list boxes (ASCII letters without case, case
// breaking ties). Each is described when it is taken; one that has gone by then
// is passed over. FIL_STANDARD fills every field. FIL_NAMES fills the name and
// the attributes that follow from the kind of entry and its name (directory,
// system, hidden) and leaves sizes, dates and read-only clear; only links and
// entries of unknown kind are looked at, so listing a long directory costs one
// pass over its names.
inline constexpr ULONG FIL_STANDARD = 1;
inline constexpr ULONG FIL_NAMES = 2;
BOOL DosFindFirst(PCSZ fileSpec, HDIR* dir, USHORT attributes, FILEFINDBUF* entry,
                  ULONG infoLevel = FIL_STANDARD);
// The next entry; FALSE at the end.
BOOL DosFindNext(HDIR dir, FILEFINDBUF* entry);
// The entry of the open file itself, as a search would find it under name (a
// host path, whose last component becomes achName): the file the handle holds,
// whatever now has that name, and without a search, so that no pattern in the
// name can match another file.
BOOL DosQueryFileInfo(HFILE file, PCSZ name, FILEFINDBUF* entry);
BOOL DosFindClose(HDIR dir);

// TRUE when name matches pattern as a directory search matches it.
BOOL MatchFileName(PCSZ pattern, PCSZ name);

// The path resolver: turns a name as the user typed it into the full path of a
// file, making its drive and directory current, and the error boxes it shares
// with the Open dialog.
#pragma once

#include "platform/directories.h"
#include "platform/types.h"

enum class ResolveResult {
  ERROR,   // a drive or directory cannot be reached
  NOFILE,  // the name names no file
  FILE     // the out path holds the file's full path
};

// Room for any full path the resolver writes: "C:" and a host path.
inline constexpr ULONG RESOLVE_PATH_SIZE = CCHMAXPATH + 2;

enum class ResolveFaultKind {
  NONE,
  DRIVE,     // ShowDriveError with driveLetter
  DIRECTORY  // ShowDirError with text
};

// Which error box a ResolveResult::ERROR calls for.
struct ResolveFault {
  ResolveFaultKind kind;
  CHAR driveLetter;
  CHAR text[CCHMAXPATH];
};

// The resolver without its error boxes. name may be changed in place: a drive
// letter becomes upper case, and a name with a directory part is cut at its last
// separator. Names keep their case; "\" and "/" both separate, except in a name
// that exists on the host exactly as typed: its backslashes are part of its names
// (ReadAsHostPath). out receives "C:\" and the current directory and name, at most
// outSize bytes.
ResolveResult ResolvePath(PSZ out, ULONG outSize, PSZ name, ResolveFault* fault);

// ResolvePath, showing the error box owned by owner when the result is
// ResolveResult::ERROR. out should hold RESOLVE_PATH_SIZE bytes.
ResolveResult ResolveFileName(HWND owner, PSZ out, ULONG outSize, PSZ name);

// "Cannot access drive " and the letter, in a box of the given style (buttons and
// icon); the answer is not used.
void ShowDriveError(HWND owner, CHAR letter, ULONG style);
// "Cannot access directory " and text, OK and Cancel with the exclamation icon.
void ShowDirError(HWND owner, PCSZ text);

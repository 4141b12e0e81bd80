// The path resolver and the drive and directory error boxes.
#include "dialogs/resolve_file_name.h"

#include <cstring>

#include "platform/directories.h"
#include "platform/window.h"
#include "resources/ids.h"
#include "settings/message_box.h"

namespace {

// The error texts are built in 176 bytes, room for a long directory: the string
// and its argument are cut to 175 characters. Only the shown text is cut, never a path.
inline constexpr ULONG ERROR_TEXT_SIZE = 176;
inline constexpr int DRIVE_PREFIX_LENGTH = 3;

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

char* LastSeparator(char* text) {
  char* last = nullptr;
  for (char* p = text; *p; ++p) {
    if (IsSeparator(*p)) last = p;
  }
  return last;
}

void SetFault(ResolveFault* fault, ResolveFaultKind kind, CHAR letter, PCSZ text) {
  if (!fault) return;
  fault->kind = kind;
  fault->driveLetter = letter;
  std::strncpy(fault->text, text ? text : "", sizeof fault->text - 1);
  fault->text[sizeof fault->text - 1] = '\0';
}

// The current directory after the drive prefix, in the room out has left.
bool ReadCurrentDirectory(PSZ out, ULONG outSize) {
  out[DRIVE_PREFIX_LENGTH] = '\0';
  ULONG length = outSize - DRIVE_PREFIX_LENGTH;
  return DosQCurDir(0, out + DRIVE_PREFIX_LENGTH, &length) != FALSE;
}

// Appends a backslash unless out ends in one, then the name. False when the path
// does not fit: a cut path would name another file.
bool AppendName(PSZ out, ULONG outSize, PCSZ name) {
  std::size_t length = std::strlen(out);
  bool separator = length == 0 || out[length - 1] != '\\';
  std::size_t needed = length + (separator ? 1 : 0) + std::strlen(name) + 1;
  if (needed > outSize) return false;
  if (separator) out[length++] = '\\';
  std::strcpy(out + length, name);
  return true;
}

bool ComponentTooLong(PCSZ name) {
  return std::strlen(name) > static_cast<std::size_t>(CCHMAXCOMP);
}

}  // namespace

ResolveResult ResolvePath(PSZ out, ULONG outSize, PSZ name, ResolveFault* fault) {
  SetFault(fault, ResolveFaultKind::NONE, 0, "");
  if (out && outSize > 0) out[0] = '\0';
  if (!out || outSize <= DRIVE_PREFIX_LENGTH + 1) return ResolveResult::NOFILE;
  if (!name || name[0] == '\0') return ResolveResult::NOFILE;
  // A name that exists on the host exactly as typed is that name, backslashes and
  // all, rather than a directory part and a name.
  if (name[1] != ':') ReadAsHostPath(name);

  USHORT entryDrive = 0;
  DosQCurDisk(&entryDrive, nullptr);

  PSZ rest = name;
  if (name[1] == ':') {
    if (name[0] >= 'a' && name[0] <= 'z') name[0] = static_cast<char>(name[0] - 'a' + 'A');
    int drive = name[0] - 'A' + 1;
    if (drive < 1 || drive > 26 || !DosSelectDisk(static_cast<USHORT>(drive))) {
      SetFault(fault, ResolveFaultKind::DRIVE, name[0], "");
      return ResolveResult::ERROR;
    }
    rest = name + 2;
  }

  USHORT currentDrive = entryDrive;
  DosQCurDisk(&currentDrive, nullptr);
  const CHAR currentLetter = static_cast<CHAR>('A' + currentDrive - 1);
  out[0] = currentLetter;
  out[1] = ':';
  out[2] = '\\';
  out[3] = '\0';
  if (rest[0] == '\0') return ResolveResult::NOFILE;

  PSZ separator = LastSeparator(rest);
  if (!separator) {
    // A bare name: a directory of that name is entered and names no file.
    if (DosChDir(rest)) return ResolveResult::NOFILE;
    if (!ReadCurrentDirectory(out, outSize)) {
      SetFault(fault, ResolveFaultKind::DIRECTORY, 0, out + DRIVE_PREFIX_LENGTH);
      DosSelectDisk(entryDrive);
      return ResolveResult::ERROR;
    }
    if (ComponentTooLong(rest) || !AppendName(out, outSize, rest)) return ResolveResult::NOFILE;
    return ResolveResult::FILE;
  }

  if (separator == rest) {
    // A name in the root.
    if (!DosChDir("\\")) {
      SetFault(fault, ResolveFaultKind::DRIVE, currentLetter, "");
      DosSelectDisk(entryDrive);
      return ResolveResult::ERROR;
    }
    PSZ last = rest + 1;
    if (last[0] == '\0' || ComponentTooLong(last) || !AppendName(out, outSize, last))
      return ResolveResult::NOFILE;
    return ResolveResult::FILE;
  }

  // A directory part and a last component.
  *separator = '\0';
  PSZ last = separator + 1;
  if (!DosChDir(rest)) {
    SetFault(fault, ResolveFaultKind::DIRECTORY, 0, rest);
    DosSelectDisk(entryDrive);
    return ResolveResult::ERROR;
  }
  if (!ReadCurrentDirectory(out, outSize)) {
    SetFault(fault, ResolveFaultKind::DIRECTORY, 0, out + DRIVE_PREFIX_LENGTH);
    DosSelectDisk(entryDrive);
    return ResolveResult::ERROR;
  }
  if (last[0] == '\0' || ComponentTooLong(last) || !AppendName(out, outSize, last))
    return ResolveResult::NOFILE;
  return ResolveResult::FILE;
}

ResolveResult ResolveFileName(HWND owner, PSZ out, ULONG outSize, PSZ name) {
  ResolveFault fault;
  ResolveResult result = ResolvePath(out, outSize, name, &fault);
  if (result == ResolveResult::ERROR) {
    if (fault.kind == ResolveFaultKind::DRIVE) {
      ShowDriveError(owner, fault.driveLetter, MB_OKCANCEL | MB_ICONEXCLAMATION);
    } else if (fault.kind == ResolveFaultKind::DIRECTORY) {
      ShowDirError(owner, fault.text);
    }
  }
  return result;
}

void ShowDriveError(HWND owner, CHAR letter, ULONG style) {
  const char argument[2] = {letter, '\0'};
  ShowFailureBox(owner, IDS_CANNOTACCESSDRIVE, argument, style, ERROR_TEXT_SIZE);
}

void ShowDirError(HWND owner, PCSZ text) {
  char shown[CCHMAXPATH];
  FormatShownPath(text, shown, sizeof shown);
  ShowFailureBox(owner, IDS_CANNOTACCESSDIRECTORY, shown, MB_OKCANCEL | MB_ICONEXCLAMATION,
                 ERROR_TEXT_SIZE);
}

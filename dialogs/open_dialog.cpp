// The Open dialog: moves between drives and directories, keeps the file pattern,
// and opens the file chosen from the list or typed, with or without wildcards.
#include "dialogs/open_dialog.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "document/document_loader.h"
#include "platform/dialog.h"
#include "platform/directories.h"
#include "platform/failure_reason.h"
#include "resources/dialog_templates_open.h"
#include "resources/ids.h"
#include "settings/center_dialog.h"
#include "settings/message_box.h"

char openPattern[OPEN_PATTERN_SIZE] = "*.*";
char openPath[RESOLVE_PATH_SIZE] = "";
LONG driveSel = -1;
LONG dirSel = -1;
LONG fileSel = -1;

namespace {

constexpr int DRIVE_PREFIX_LENGTH = 3;
constexpr int LONG_LIST = 50;  // file lists longer than this show the wait pointer
constexpr USHORT DIRECTORY_SEARCH = FILE_DIRECTORY | FILE_HIDDEN | FILE_SYSTEM | FILE_READONLY;
constexpr USHORT FILE_SEARCH = FILE_HIDDEN | FILE_SYSTEM | FILE_READONLY;

// The entry field's text, or the text of the list item last queried; it also
// receives the path of a listing that must not change openPath.
char entryText[RESOLVE_PATH_SIZE];
// The directory the lists show, to tell whether the file list holds a file opened.
char listedPath[RESOLVE_PATH_SIZE];

void SetPrefix(PSZ path, USHORT drive) {
  path[0] = static_cast<char>('A' + drive - 1);
  path[1] = ':';
  path[2] = '\\';
  path[3] = '\0';
}

bool ReadCurrentDirectory(PSZ path) {
  ULONG length = RESOLVE_PATH_SIZE - DRIVE_PREFIX_LENGTH;
  path[DRIVE_PREFIX_LENGTH] = '\0';
  return DosQCurDir(0, path + DRIVE_PREFIX_LENGTH, &length) != FALSE;
}

bool HasWildcard(PCSZ name) {
  return std::strpbrk(name, "*?") != nullptr;
}

PCSZ LastComponent(PCSZ path) {
  PCSZ last = std::strrchr(path, '\\');
  return last ? last + 1 : path;
}

LONG Selected(HWND dlg, USHORT list) {
  return static_cast<SHORT>(
      SHORT1FROMMR(WinSendDlgItemMsg(dlg, list, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), 0)));
}

void Select(HWND dlg, USHORT list, LONG item, BOOL on) {
  WinSendDlgItemMsg(dlg, list, LM_SELECTITEM, MPFROMSHORT(static_cast<SHORT>(item)),
                    MPFROMLONG(on));
}

void QueryItem(HWND dlg, USHORT list, LONG item) {
  entryText[0] = '\0';
  WinSendDlgItemMsg(dlg, list, LM_QUERYITEMTEXT,
                    MPFROM2SHORT(static_cast<USHORT>(item), CCHMAXPATH), MPFROMP(entryText));
}

void Insert(HWND list, PCSZ name) {
  WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(LIT_SORTASCENDING), MPFROMP(const_cast<char*>(name)));
}

void FocusEntry(HWND dlg) {
  WinSetFocus(HWND_DESKTOP, WinWindowFromID(dlg, IDE_OPENNAME));
}

void PatternToEntry(HWND dlg) {
  char shown[CCHMAXPATH];
  FormatShownPath(openPattern, shown, sizeof shown);
  WinSetDlgItemText(dlg, IDE_OPENNAME, shown);
  FocusEntry(dlg);
}

// "Cannot open " and the name as the resolver left it, in the host's form.
void ShowCannotOpen(HWND dlg, PCSZ name) {
  char shown[CCHMAXPATH];
  // A drive alone is shown as typed: the host has no form for it.
  bool driveOnly = name[0] != '\0' && name[1] == ':' && name[2] == '\0';
  if (driveOnly)
    std::strcpy(shown, name);
  else
    FormatShownPath(name, shown, sizeof shown);
  ShowMessageBox(dlg, IDS_CANNOTOPEN, shown, MB_OK | MB_ICONEXCLAMATION);
}

// Enters the directory listed under that name (relative to the current one) and
// lists it. When it cannot be entered or listed, the directory that was current
// before is current again and the lists stay as they were.
bool EnterDirectory(HWND dlg, PCSZ listed) {
  char name[RESOLVE_PATH_SIZE];
  std::strcpy(name, listed);
  NameToDisplay(name);
  char previous[RESOLVE_PATH_SIZE];
  bool known = ReadCurrentDirectory(previous);
  if (!DosChDir(name)) {
    ShowDirError(dlg, name);
    return false;
  }
  if (ListDrivesAndDirs(dlg, entryText, driveSel, -1, FALSE)) return true;
  if (known) DosChDir(previous);
  return false;
}

// The drive list holds the places this desktop starts from, as the host writes
// them: the root of the one drive and the home folder.
void FillPlaces(HWND dlg, LONG item) {
  HWND drives = WinWindowFromID(dlg, IDL_OPENDRIVES);
  WinSendMsg(drives, LM_DELETEALL, 0, 0);
  WinSendMsg(drives, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP(const_cast<char*>("/")));
  char home[CCHMAXPATH];
  if (QueryHomeFolder(home, sizeof home) && std::strcmp(home, "/") != 0)
    WinSendMsg(drives, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP(home));
  Select(dlg, IDL_OPENDRIVES, item, TRUE);
}

// Goes to the place of the drive list's item (its text in entryText) and lists it.
bool EnterPlace(HWND dlg, LONG item) {
  char place[RESOLVE_PATH_SIZE];
  std::strcpy(place, entryText);
  NameToDisplay(place);
  if (!DosChDir(place)) {
    ShowDirError(dlg, place);
    return false;
  }
  return ListDrivesAndDirs(dlg, entryText, item, dirSel, TRUE) != FALSE;
}

void Refresh(HWND dlg) {
  ListDrivesAndDirs(dlg, openPath, driveSel, dirSel, TRUE);
  ListFiles(dlg, fileSel, openPattern);
  FocusEntry(dlg);
}

// How each control follows the dialog when the user makes it larger: the rows at
// the top stay at the top, the buttons at the bottom, the lists take the height,
// and the width is shared in fifths (the drive list one, the directory and file
// lists two each).
struct Anchor {
  USHORT id;
  int moveFifths;  // of the width gained, to the right
  int growFifths;  // of the width gained, wider
  bool top;        // keeps its distance from the top, else from the bottom
  bool tall;       // takes the height gained
};

constexpr Anchor OPEN_LAYOUT[] = {
    {IDT_OPENHEADING, 0, 0, true, false}, {IDT_OPENDIRLABEL, 0, 0, true, false},
    {IDT_OPENDIR, 0, 5, true, false},     {IDT_OPENNAMELABEL, 0, 0, true, false},
    {IDE_OPENNAME, 0, 5, true, false},    {IDT_OPENDRIVESLABEL, 0, 1, true, false},
    {IDL_OPENDRIVES, 0, 1, false, true},  {IDT_OPENDIRSLABEL, 1, 2, true, false},
    {IDL_OPENDIRS, 1, 2, false, true},    {IDT_OPENFILESLABEL, 3, 2, true, false},
    {IDL_OPENFILES, 3, 2, false, true},   {DID_OK, 0, 0, false, false},
    {DID_CANCEL, 0, 0, false, false},
};

// The dialog's size and its controls' places as the template made them.
SWP designed;
SWP designedControls[std::size(OPEN_LAYOUT)];

void NoteLayout(HWND dlg) {
  WinQueryWindowPos(dlg, &designed);
  for (std::size_t i = 0; i < std::size(OPEN_LAYOUT); ++i)
    WinQueryWindowPos(WinWindowFromID(dlg, OPEN_LAYOUT[i].id), &designedControls[i]);
}

void FollowSize(HWND dlg, LONG cx, LONG cy) {
  if (designed.cx == 0) return;  // sized before it was laid out
  LONG dx = std::max<LONG>(0, cx - designed.cx);
  LONG dy = std::max<LONG>(0, cy - designed.cy);
  for (std::size_t i = 0; i < std::size(OPEN_LAYOUT); ++i) {
    const Anchor& a = OPEN_LAYOUT[i];
    const SWP& was = designedControls[i];
    WinSetWindowPos(WinWindowFromID(dlg, a.id), nullptr, was.x + dx * a.moveFifths / 5,
                    was.y + (a.top ? dy : 0), was.cx + dx * a.growFifths / 5,
                    was.cy + (a.tall ? dy : 0), SWP_MOVE | SWP_SIZE);
  }
}

// The document a file is opened into: the dialog's createParams.
Document& DocumentOf(HWND dlg) {
  return *static_cast<Document*>(WinQueryWindowPtr(dlg, QWL_USER));
}

void InitDialog(HWND dlg, Document& document) {
  WinSetWindowPtr(dlg, QWL_USER, &document);
  NoteLayout(dlg);
  CenterOnOwnerFrame(dlg);
  driveSel = -1;
  dirSel = -1;
  if (ListDrivesAndDirs(dlg, openPath, -1, -1, TRUE)) ListFiles(dlg, fileSel, openPattern);
  WinSendDlgItemMsg(dlg, IDE_OPENNAME, EM_SETTEXTLIMIT, MPFROMSHORT(CCHMAXPATH - 1), 0);
  PatternToEntry(dlg);
}

// A wildcard name was resolved: the pattern changed; list with it where the user
// pointed, a remembered drive or directory first.
void ListWithNewPattern(HWND dlg) {
  if (driveSel == -1 && dirSel == -1) {
    ListDrivesAndDirs(dlg, openPath, -1, -1, TRUE);
    ListFiles(dlg, fileSel, openPattern);
  }
  if (driveSel != -1) {
    fileSel = -1;
    dirSel = -1;
    QueryItem(dlg, IDL_OPENDRIVES, driveSel);
    EnterPlace(dlg, driveSel);
    ListFiles(dlg, -1, openPattern);
    Select(dlg, IDL_OPENDRIVES, driveSel, FALSE);
    driveSel = -1;
  }
  if (dirSel != -1) {
    fileSel = -1;
    QueryItem(dlg, IDL_OPENDIRS, dirSel);
    if (EnterDirectory(dlg, entryText)) ListFiles(dlg, -1, openPattern);
    Select(dlg, IDL_OPENDIRS, dirSel, FALSE);
    dirSel = -1;
  }
  FocusEntry(dlg);
}

void Open(HWND dlg) {
  WinQueryDlgItemText(dlg, IDE_OPENNAME, CCHMAXPATH, entryText);
  ExpandHomeFolder(entryText, sizeof entryText);
  const char* listed = listedPath;
  ResolveResult result = ResolveFileName(dlg, openPath, sizeof openPath, entryText);
  if (result == ResolveResult::NOFILE) {
    fileSel = -1;
    ShowCannotOpen(dlg, entryText);
  }
  if (result != ResolveResult::FILE) {
    Refresh(dlg);
    return;
  }
  PCSZ last = LastComponent(openPath);
  if (HasWildcard(last)) {
    std::strncpy(openPattern, last, sizeof openPattern - 1);
    openPattern[sizeof openPattern - 1] = '\0';
    ListWithNewPattern(dlg);
    return;
  }
  if (OpenDocument(DocumentOf(dlg), dlg, openPath) != 1) {
    FocusEntry(dlg);
    return;
  }
  // The next Open highlights the file again, when the list is of its directory.
  std::size_t directory = static_cast<std::size_t>(last - openPath);
  bool sameDirectory = std::strncmp(listed, openPath, directory - 1) == 0 &&
                       (listed[directory - 1] == '\0' ||
                        (directory == DRIVE_PREFIX_LENGTH && listed[directory] == '\0'));
  fileSel = -1;
  char listedName[CCHMAXPATH];
  if (sameDirectory && HostPathFromDisplay(last, listedName, sizeof listedName))
    fileSel = static_cast<SHORT>(SHORT1FROMMR(WinSendDlgItemMsg(
        dlg, IDL_OPENFILES, LM_SEARCHSTRING,
        MPFROM2SHORT(LSS_CASESENSITIVE, static_cast<USHORT>(LIT_FIRST)), MPFROMP(listedName))));
  WinDismissDlg(dlg, 1);
}

void ListChanged(HWND dlg, USHORT list, USHORT code) {
  LONG sel = Selected(dlg, list);
  if (sel != -1) QueryItem(dlg, list, sel);
  if (code == LN_KILLFOCUS) {
    if (sel != -1) Select(dlg, list, sel, FALSE);
    return;
  }
  switch (list) {
    case IDL_OPENDRIVES:
      if (code == LN_SELECT && sel != -1 && sel != driveSel) {
        fileSel = -1;
        dirSel = -1;
        driveSel = sel;
      } else if (code == LN_ENTER && sel != -1) {
        if (sel != driveSel) {
          fileSel = -1;
          dirSel = -1;
          driveSel = sel;
        }
        if (EnterPlace(dlg, driveSel)) ListFiles(dlg, fileSel, openPattern);
        PatternToEntry(dlg);
      }
      break;
    case IDL_OPENDIRS:
      if (code == LN_SELECT && sel != -1 && sel != dirSel) {
        fileSel = -1;
        dirSel = sel;
      } else if (code == LN_ENTER && sel != -1) {
        // The position entered means nothing in the new list: nothing is
        // remembered there.
        fileSel = -1;
        dirSel = -1;
        if (EnterDirectory(dlg, entryText))
          ListFiles(dlg, fileSel, openPattern);
        else
          Select(dlg, IDL_OPENDIRS, sel, FALSE);
        PatternToEntry(dlg);
      }
      break;
    case IDL_OPENFILES:
      if (code == LN_SELECT && sel != -1 && sel != fileSel) {
        fileSel = sel;
        WinSetDlgItemText(dlg, IDE_OPENNAME, entryText);
      } else if (code == LN_ENTER && sel != -1) {
        fileSel = sel;
        ResolveResult result = ResolveFileName(dlg, openPath, sizeof openPath, entryText);
        if (result == ResolveResult::FILE && OpenDocument(DocumentOf(dlg), dlg, openPath) == 1) {
          WinDismissDlg(dlg, 1);
        } else if (result != ResolveResult::FILE) {
          if (result == ResolveResult::NOFILE) ShowCannotOpen(dlg, entryText);
          Refresh(dlg);
        }
      }
      break;
  }
}

}  // namespace

BOOL ListDrivesAndDirs(HWND dlg, PSZ path, LONG driveItem, LONG dirItem, BOOL refillDrives) {
  USHORT entryDrive = 0;
  DosQCurDisk(&entryDrive, nullptr);
  if (refillDrives && path[0] >= 'A' && path[0] <= 'Z')
    DosSelectDisk(static_cast<USHORT>(path[0] - 'A' + 1));
  USHORT drive = entryDrive;
  DosQCurDisk(&drive, nullptr);
  SetPrefix(path, drive);

  if (refillDrives) FillPlaces(dlg, driveItem);

  if (!ReadCurrentDirectory(path)) {
    char failed = path[0];
    USHORT fallback = entryDrive != drive ? entryDrive : (drive <= 2 ? HOST_DRIVE : drive);
    DosSelectDisk(fallback);
    SetPrefix(path, fallback);
    if (!ReadCurrentDirectory(path)) {
      ShowDriveError(dlg, failed, MB_OK | MB_ICONEXCLAMATION);
      return FALSE;
    }
  }

  HDIR search = HDIR_SYSTEM;
  FILEFINDBUF entry;
  if (!DosFindFirst("*.*", &search, DIRECTORY_SEARCH, &entry, FIL_NAMES)) {
    DosSelectDisk(entryDrive);
    ShowDriveError(dlg, path[0], MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
  }
  char shown[CCHMAXPATH];
  FormatShownPath(path, shown, sizeof shown);
  WinSetDlgItemText(dlg, IDT_OPENDIR, shown);

  HWND dirs = WinWindowFromID(dlg, IDL_OPENDIRS);
  WinEnableWindowUpdate(dirs, FALSE);
  WinSendMsg(dirs, LM_DELETEALL, 0, 0);
  do {
    if ((entry.attrFile & FILE_DIRECTORY) && std::strcmp(entry.achName, ".") != 0)
      Insert(dirs, entry.achName);
  } while (DosFindNext(search, &entry));
  Select(dlg, IDL_OPENDIRS, dirItem, TRUE);
  WinShowWindow(dirs, TRUE);
  std::strcpy(listedPath, path);
  return TRUE;
}

void ListFiles(HWND dlg, LONG fileItem, PCSZ pattern) {
  HPOINTER wait = WinQuerySysPointer(HWND_DESKTOP, SPTR_WAIT, FALSE);
  HPOINTER before = WinQueryPointer(HWND_DESKTOP);
  bool waiting = false;
  HWND files = WinWindowFromID(dlg, IDL_OPENFILES);
  WinEnableWindowUpdate(files, FALSE);
  WinSendMsg(files, LM_DELETEALL, 0, 0);
  HDIR search = HDIR_SYSTEM;
  FILEFINDBUF entry;
  if (DosFindFirst(pattern, &search, FILE_SEARCH, &entry, FIL_NAMES)) {
    int inserted = 0;
    for (;;) {
      Insert(files, entry.achName);
      ++inserted;
      if (!DosFindNext(search, &entry)) break;
      if (inserted == LONG_LIST) {
        WinSetPointer(HWND_DESKTOP, wait);
        waiting = true;
      }
    }
    Select(dlg, IDL_OPENFILES, fileItem, TRUE);
  }
  WinShowWindow(files, TRUE);
  // The pointer the user had comes back at once, not at the next mouse move.
  if (waiting) WinSetPointer(HWND_DESKTOP, before);
}

MRESULT OPENDLG(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_INITDLG:
      InitDialog(hwnd, *static_cast<Document*>(PVOIDFROMMP(mp2)));
      return TRUE;  // the focus stays in the entry field
    case WM_SIZE:
      FollowSize(hwnd, SHORT1FROMMP(mp2), SHORT2FROMMP(mp2));
      return 0;
    case WM_CONTROL: {
      USHORT id = SHORT1FROMMP(mp1);
      if (id == IDL_OPENDRIVES || id == IDL_OPENDIRS || id == IDL_OPENFILES)
        ListChanged(hwnd, id, SHORT2FROMMP(mp1));
      return 0;
    }
    case WM_COMMAND:
      if (SHORT1FROMMP(mp1) == DID_OK) {
        Open(hwnd);
      } else if (SHORT1FROMMP(mp1) == DID_CANCEL) {
        driveSel = -1;
        dirSel = -1;
        fileSel = -1;
        WinDismissDlg(hwnd, 1);
      }
      return 0;
  }
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

// The Open dialog (IDD_OPEN), run modally by the Open command with the main
// client window as its owner, and the listings it fills its lists with.
#pragma once

#include "dialogs/resolve_file_name.h"
#include "platform/window.h"

struct Document;

// State kept for the whole run of the program, from one use of the dialog to the
// next; main thread only.
inline constexpr int OPEN_PATTERN_SIZE = CCHMAXCOMP + 1;
// The file pattern; "*.*" at start. Changes when the user opens a name whose last
// component holds a wildcard.
extern char openPattern[OPEN_PATTERN_SIZE];
// After a listing the current directory's path, after a resolution a file path;
// empty at start. Each opening of the dialog begins on the drive it names.
extern char openPath[RESOLVE_PATH_SIZE];
// The remembered items of the drive, directory and file lists; -1 for none. The
// drive and directory items are chosen and not yet acted on; the file item is the
// file last chosen or opened.
extern LONG driveSel;
extern LONG dirSel;
extern LONG fileSel;

// Makes the drive named by path's first character current (when refillDrives is
// set), writes the current directory's path into path (RESOLVE_PATH_SIZE bytes),
// refills the drive list (when refillDrives is set) and the directory list, shows
// the path and selects the given items again. FALSE after an error box, the
// lists then unchanged.
BOOL ListDrivesAndDirs(HWND dlg, PSZ path, LONG driveItem, LONG dirItem, BOOL refillDrives);
// Refills the file list with the current directory's files that match pattern
// and selects fileItem again; the wait pointer shows while a long list fills.
void ListFiles(HWND dlg, LONG fileItem, PCSZ pattern);

// WinDlgBox's createParams is the Document a file is opened into.
MRESULT OPENDLG(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// The File Statistics dialog (IDD_FILEINFO), run modally by the FileInfo command
// with the main client window as its owner, and the attribute text it shows.
#pragma once

#include "platform/window.h"

// The attribute text of a directory entry's attribute word: "Normal " for 0,
// otherwise "Read Only", "Hidden", "Not Archived" and "System", those whose bit is
// set, joined by "+" in that order; empty when none of the four is set (a plain
// directory). Cut to bufferSize - 1 characters. Returns the length written.
int FormatFileAttributes(HAB hab, USHORT attributes, char* buffer, int bufferSize);

MRESULT FILEINFODLG(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

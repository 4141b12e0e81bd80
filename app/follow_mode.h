// Follow mode and the file's changes as the main window shows them: the view
// kept at the end while the file grows, a notice when the file was cut shorter,
// replaced or deleted, and File > Reload.
#pragma once

#include "app/main_window.h"
#include "platform/window.h"

// The status line's message says Following, and the last notice about the
// file, while there is either; it stands until they change.
void ShowFollowStatus(const MainWindow& w);

// Whether the document can be followed: a compressed file's content cannot.
bool Followable(const MainWindow& w);

// Turns follow mode on (the view goes to the end and stays there) or off.
void SetFollowMode(MainWindow& w, HWND hwnd, bool on);

// The user moved the view away from the end: follow mode ends.
void InterruptFollow(MainWindow& w);

// UM_FILEGREW: the lines appended are shown; in follow mode the view moves on.
void OnFileGrew(MainWindow& w, HWND hwnd);

// UM_FILECHANGED: in follow mode the file under the name is read again from its
// start; otherwise the change is told and File > Reload offered.
void OnFileChanged(MainWindow& w, HWND hwnd, MPARAM mp1, MPARAM mp2);

// File > Reload: the file read again, the view kept at the same line, or at the
// end where it was there.
void ReloadDocument(MainWindow& w, HWND hwnd);

// After more of a reloaded file is in: the view goes back where it was before
// the reload once that line is there.
void RestoreReloadedView(MainWindow& w, HWND hwnd);

// Keys of follow mode: F turns it on; any other key that moves the view turns it
// off, but Ctrl+End, which turns it on, and G, which shows the end. TRUE when
// the key was F or Ctrl+End, which need nothing more.
BOOL FollowKey(MainWindow& w, HWND hwnd, MPARAM mp1, MPARAM mp2);

// A scroll-bar command that takes the view up or to the thumb ends follow mode.
void FollowScrollCommand(MainWindow& w, USHORT command);

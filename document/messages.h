// The program's private window messages, posted between its threads and windows.
#pragma once

#include "platform/window.h"

inline constexpr ULONG UM_EXTENDSELECTION = WM_USER + 0;
inline constexpr ULONG UM_CLEARSELECTION = WM_USER + 1;
inline constexpr ULONG UM_PRINTERERROR = WM_USER + 2;
inline constexpr ULONG UM_CLOSESTATUS = WM_USER + 3;  // mp1 = the status window to destroy
inline constexpr ULONG UM_READDONE = WM_USER + 4;     // mp1 = the final line count
inline constexpr ULONG UM_READNOMEMORY = WM_USER + 5;
inline constexpr ULONG UM_READERROR = WM_USER + 6;
// More blocks are in; posted by the reader at a bounded rate, never while one waits.
inline constexpr ULONG UM_READPROGRESS = WM_USER + 7;
// A compressed file's content ended before the file did; the document's
// compressed content says where and why. Posted once, by the reader at its end.
inline constexpr ULONG UM_DECODESTOPPED = WM_USER + 8;
// More of a followed file is in; at most one waits in the queue. mp2: the reader's generation.
inline constexpr ULONG UM_FILEGREW = WM_USER + 9;
// The followed file changed otherwise: mp1 a FileChange, mp2 the reader's generation.
inline constexpr ULONG UM_FILECHANGED = WM_USER + 10;

// Window services: the anchor block and message queue, window classes and
// procedures, frames with their controls, messages, the message loop, timers,
// the text cursor, pointers, system colours and values, message boxes and the
// task list.
#pragma once

#include "platform/types.h"

// ---- Messages -------------------------------------------------------------
inline constexpr ULONG WM_NULL = 0x0000;
inline constexpr ULONG WM_CREATE = 0x0001;
inline constexpr ULONG WM_DESTROY = 0x0002;
inline constexpr ULONG WM_ENABLE = 0x0004;
inline constexpr ULONG WM_SHOW = 0x0005;
inline constexpr ULONG WM_MOVE = 0x0006;
inline constexpr ULONG WM_SIZE = 0x0007;
inline constexpr ULONG WM_ADJUSTWINDOWPOS = 0x0008;
inline constexpr ULONG WM_CALCVALIDRECTS = 0x0009;
inline constexpr ULONG WM_SETWINDOWPARAMS = 0x000A;
inline constexpr ULONG WM_ACTIVATE = 0x000D;
inline constexpr ULONG WM_SETFOCUS = 0x000F;
inline constexpr ULONG WM_COMMAND = 0x0020;
inline constexpr ULONG WM_SYSCOMMAND = 0x0021;
inline constexpr ULONG WM_HELP = 0x0022;
inline constexpr ULONG WM_PAINT = 0x0023;
inline constexpr ULONG WM_TIMER = 0x0024;
inline constexpr ULONG WM_CLOSE = 0x0029;
inline constexpr ULONG WM_QUIT = 0x002A;
inline constexpr ULONG WM_CONTROL = 0x0030;
inline constexpr ULONG WM_VSCROLL = 0x0031;
inline constexpr ULONG WM_HSCROLL = 0x0032;
inline constexpr ULONG WM_INITMENU = 0x0033;
inline constexpr ULONG WM_INITDLG = 0x003B;
inline constexpr ULONG WM_MINMAXFRAME = 0x0046;
inline constexpr ULONG WM_ERASEBACKGROUND = 0x004F;
inline constexpr ULONG WM_SYSCOLORCHANGE = 0x0051;
inline constexpr ULONG WM_MOUSEMOVE = 0x0070;
inline constexpr ULONG WM_BUTTON1DOWN = 0x0071;
inline constexpr ULONG WM_BUTTON1UP = 0x0072;
inline constexpr ULONG WM_BUTTON1DBLCLK = 0x0073;
inline constexpr ULONG WM_CHAR = 0x007A;
// A file dropped from the desktop on a window that accepts drops (WinAcceptDrops):
// mp1 is the host path of the first item dropped, valid during the call.
inline constexpr ULONG WM_DROPFILE = 0x0FF0;
inline constexpr ULONG WM_USER = 0x1000;

// WM_CALCVALIDRECTS results.
inline constexpr ULONG CVR_ALIGNLEFT = 0x0001;
inline constexpr ULONG CVR_ALIGNBOTTOM = 0x0002;
inline constexpr ULONG CVR_ALIGNRIGHT = 0x0004;
inline constexpr ULONG CVR_ALIGNTOP = 0x0008;

// WM_COMMAND sources (low 16 bits of mp2).
inline constexpr USHORT CMDSRC_PUSHBUTTON = 1;
inline constexpr USHORT CMDSRC_MENU = 2;
inline constexpr USHORT CMDSRC_ACCELERATOR = 3;
inline constexpr USHORT CMDSRC_OTHER = 0;

// WM_SYSCOMMAND commands.
inline constexpr USHORT SC_CLOSE = 0x8004;
inline constexpr USHORT SC_MINIMIZE = 0x8002;
inline constexpr USHORT SC_MAXIMIZE = 0x8003;
inline constexpr USHORT SC_RESTORE = 0x8008;

// ---- Keyboard ---------------------------------------------------------------
// WM_CHAR: mp1 = KC flags (low 16) | repeat (byte 2) | scan code (byte 3);
// mp2 = character (low 16) | virtual key (high 16).
inline constexpr USHORT KC_CHAR = 0x0001;
inline constexpr USHORT KC_VIRTUALKEY = 0x0002;
inline constexpr USHORT KC_SCANCODE = 0x0004;
inline constexpr USHORT KC_SHIFT = 0x0008;
inline constexpr USHORT KC_CTRL = 0x0010;
inline constexpr USHORT KC_ALT = 0x0020;
inline constexpr USHORT KC_KEYUP = 0x0040;
inline constexpr USHORT KC_PREVDOWN = 0x0080;

inline constexpr USHORT VK_BACKSPACE = 0x05;
inline constexpr USHORT VK_TAB = 0x06;
inline constexpr USHORT VK_BACKTAB = 0x07;
inline constexpr USHORT VK_NEWLINE = 0x08;
inline constexpr USHORT VK_SHIFT = 0x09;
inline constexpr USHORT VK_CTRL = 0x0A;
inline constexpr USHORT VK_ALT = 0x0B;
inline constexpr USHORT VK_ESC = 0x0F;
inline constexpr USHORT VK_SPACE = 0x10;
inline constexpr USHORT VK_PAGEUP = 0x11;
inline constexpr USHORT VK_PAGEDOWN = 0x12;
inline constexpr USHORT VK_END = 0x13;
inline constexpr USHORT VK_HOME = 0x14;
inline constexpr USHORT VK_LEFT = 0x15;
inline constexpr USHORT VK_UP = 0x16;
inline constexpr USHORT VK_RIGHT = 0x17;
inline constexpr USHORT VK_DOWN = 0x18;
inline constexpr USHORT VK_PRINTSCRN = 0x19;
inline constexpr USHORT VK_INSERT = 0x1A;
inline constexpr USHORT VK_DELETE = 0x1B;
inline constexpr USHORT VK_ENTER = 0x1E;
inline constexpr USHORT VK_F1 = 0x20;
inline constexpr USHORT VK_F2 = 0x21;
inline constexpr USHORT VK_F3 = 0x22;
inline constexpr USHORT VK_F4 = 0x23;
inline constexpr USHORT VK_F5 = 0x24;
inline constexpr USHORT VK_F6 = 0x25;
inline constexpr USHORT VK_F7 = 0x26;
inline constexpr USHORT VK_F8 = 0x27;
inline constexpr USHORT VK_F9 = 0x28;
inline constexpr USHORT VK_F10 = 0x29;
inline constexpr USHORT VK_F11 = 0x2A;
inline constexpr USHORT VK_F12 = 0x2B;

// ---- Window styles and frames ----------------------------------------------
inline constexpr ULONG WS_VISIBLE = 0x80000000;
inline constexpr ULONG WS_DISABLED = 0x40000000;
inline constexpr ULONG WS_CLIPCHILDREN = 0x20000000;
inline constexpr ULONG WS_CLIPSIBLINGS = 0x10000000;
inline constexpr ULONG WS_SAVEBITS = 0x04000000;
inline constexpr ULONG WS_SYNCPAINT = 0x02000000;
inline constexpr ULONG WS_GROUP = 0x00010000;
inline constexpr ULONG WS_TABSTOP = 0x00020000;

inline constexpr ULONG FS_ICON = 0x00000001;
inline constexpr ULONG FS_ACCELTABLE = 0x00000002;
inline constexpr ULONG FS_DLGBORDER = 0x00000080;
inline constexpr ULONG FS_BORDER = 0x00000100;
// A dialog the user may make larger than its template (never smaller); its
// procedure hears WM_SIZE and moves its controls.
inline constexpr ULONG FS_SIZEBORDER = 0x00000200;

inline constexpr ULONG FCF_TITLEBAR = 0x00000001;
inline constexpr ULONG FCF_SYSMENU = 0x00000002;
inline constexpr ULONG FCF_MENU = 0x00000004;
inline constexpr ULONG FCF_SIZEBORDER = 0x00000008;
inline constexpr ULONG FCF_MINBUTTON = 0x00000010;
inline constexpr ULONG FCF_MAXBUTTON = 0x00000020;
inline constexpr ULONG FCF_MINMAX = FCF_MINBUTTON | FCF_MAXBUTTON;
inline constexpr ULONG FCF_VERTSCROLL = 0x00000040;
inline constexpr ULONG FCF_HORZSCROLL = 0x00000080;
inline constexpr ULONG FCF_DLGBORDER = 0x00000100;
inline constexpr ULONG FCF_BORDER = 0x00000200;
inline constexpr ULONG FCF_SHELLPOSITION = 0x00000400;
inline constexpr ULONG FCF_TASKLIST = 0x00000800;
inline constexpr ULONG FCF_ICON = 0x00004000;
inline constexpr ULONG FCF_ACCELTABLE = 0x00008000;

// Frame control ids.
inline constexpr USHORT FID_SYSMENU = 0x8002;
inline constexpr USHORT FID_TITLEBAR = 0x8003;
inline constexpr USHORT FID_MINMAX = 0x8004;
inline constexpr USHORT FID_MENU = 0x8005;
inline constexpr USHORT FID_VERTSCROLL = 0x8006;
inline constexpr USHORT FID_HORZSCROLL = 0x8007;
inline constexpr USHORT FID_CLIENT = 0x8008;
// The layer's own frame control: a window the program makes as a child of the
// frame, laid out under everything else across the frame's width, as high as
// the program makes it; hiding it gives its room to the client.
inline constexpr USHORT FID_STATUSLINE = 0x8010;

// WinQueryWindow relations.
inline constexpr LONG QW_NEXT = 0;
inline constexpr LONG QW_PREV = 1;
inline constexpr LONG QW_TOP = 2;
inline constexpr LONG QW_BOTTOM = 3;
inline constexpr LONG QW_OWNER = 4;
inline constexpr LONG QW_PARENT = 5;

// WinSetWindowPos flags.
inline constexpr ULONG SWP_SIZE = 0x0001;
inline constexpr ULONG SWP_MOVE = 0x0002;
inline constexpr ULONG SWP_ZORDER = 0x0004;
inline constexpr ULONG SWP_SHOW = 0x0008;
inline constexpr ULONG SWP_HIDE = 0x0010;
inline constexpr ULONG SWP_NOREDRAW = 0x0020;
inline constexpr ULONG SWP_NOADJUST = 0x0040;
inline constexpr ULONG SWP_ACTIVATE = 0x0080;
inline constexpr ULONG SWP_DEACTIVATE = 0x0100;
inline constexpr ULONG SWP_MINIMIZE = 0x0400;
inline constexpr ULONG SWP_MAXIMIZE = 0x0800;
inline constexpr ULONG SWP_RESTORE = 0x1000;

struct SWP {
  ULONG fl;
  LONG cy;
  LONG cx;
  LONG y;
  LONG x;
  HWND hwndInsertBehind;
  HWND hwnd;
};

struct QMSG {
  HWND hwnd;
  ULONG msg;
  MPARAM mp1;
  MPARAM mp2;
  ULONG time;
  POINTL ptl;
};

using PFNWP = MRESULT (*)(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// ---- Scroll bars --------------------------------------------------------------
inline constexpr USHORT SB_LINEUP = 1;
inline constexpr USHORT SB_LINEDOWN = 2;
inline constexpr USHORT SB_LINELEFT = 1;
inline constexpr USHORT SB_LINERIGHT = 2;
inline constexpr USHORT SB_PAGEUP = 3;
inline constexpr USHORT SB_PAGEDOWN = 4;
inline constexpr USHORT SB_PAGELEFT = 3;
inline constexpr USHORT SB_PAGERIGHT = 4;
inline constexpr USHORT SB_SLIDERTRACK = 5;
inline constexpr USHORT SB_SLIDERPOSITION = 6;
inline constexpr USHORT SB_ENDSCROLL = 7;

inline constexpr ULONG SBM_SETSCROLLBAR = 0x01A0;  // mp1 position, mp2 (first, last)
inline constexpr ULONG SBM_SETPOS = 0x01A1;        // mp1 position
inline constexpr ULONG SBM_QUERYPOS = 0x01A2;
inline constexpr ULONG SBM_QUERYRANGE = 0x01A3;  // result (first, last)

// ---- Menus ------------------------------------------------------------------
// MM_SETITEMATTR: mp1 = (item id, TRUE to search submenus), mp2 = (mask, value).
inline constexpr ULONG MM_SETITEMATTR = 0x0192;
inline constexpr ULONG MM_QUERYITEMATTR = 0x0193;  // result: the attributes in mask mp2
inline constexpr ULONG MM_QUERYITEMTEXT = 0x018B;  // mp1 = (id, len), mp2 = buffer
inline constexpr ULONG MM_SETITEMTEXT = 0x018A;    // mp1 = (id, TRUE), mp2 = the text
inline constexpr ULONG MM_SELECTITEM = 0x018E;     // opens a pull-down: mp1 = (id, TRUE)

// ---- Timers, cursor, pointers -----------------------------------------------
inline constexpr ULONG CURSOR_SOLID = 0x0000;
inline constexpr ULONG CURSOR_HALFTONE = 0x0001;
inline constexpr ULONG CURSOR_FRAME = 0x0002;
inline constexpr ULONG CURSOR_FLASH = 0x0004;
inline constexpr ULONG CURSOR_SETPOS = 0x8000;

struct CURSORINFO {
  HWND hwnd;
  LONG x, y, cx, cy;
  ULONG fs;
  RECTL rclClip;
};

inline constexpr LONG SPTR_ARROW = 1;
inline constexpr LONG SPTR_TEXT = 2;
inline constexpr LONG SPTR_WAIT = 3;

// ---- System colours and values ---------------------------------------------
inline constexpr LONG SYSCLR_WINDOWSTATICTEXT = -5;
inline constexpr LONG SYSCLR_HELPBACKGROUND = -4;
inline constexpr LONG SYSCLR_HELPTEXT = -3;
inline constexpr LONG SYSCLR_HELPHILITE = -2;
inline constexpr LONG SYSCLR_WINDOW = -20;
inline constexpr LONG SYSCLR_WINDOWTEXT = -26;
inline constexpr LONG SYSCLR_BACKGROUND = -19;

inline constexpr LONG SV_CXSCREEN = 20;
inline constexpr LONG SV_CYSCREEN = 21;
inline constexpr LONG SV_CXVSCROLL = 22;
inline constexpr LONG SV_CYHSCROLL = 23;
inline constexpr LONG SV_CYTITLEBAR = 24;
inline constexpr LONG SV_CYMENU = 25;
inline constexpr LONG SV_CXBORDER = 26;
inline constexpr LONG SV_CYBORDER = 27;
inline constexpr LONG SV_CXSIZEBORDER = 28;
inline constexpr LONG SV_CYSIZEBORDER = 29;

// The screens present, each as its rectangle in desktop coordinates (the primary
// screen's bottom left is 0,0, y upward), the primary one first. Returns how many
// there are; at most count are written.
ULONG WinQueryScreenRects(RECTL* rects, ULONG count);

// ---- Message boxes -------------------------------------------------------------
inline constexpr ULONG MB_OK = 0x0000;
inline constexpr ULONG MB_OKCANCEL = 0x0001;
inline constexpr ULONG MB_RETRYCANCEL = 0x0002;
inline constexpr ULONG MB_ABORTRETRYIGNORE = 0x0003;
inline constexpr ULONG MB_YESNO = 0x0004;
inline constexpr ULONG MB_YESNOCANCEL = 0x0005;
inline constexpr ULONG MB_CANCEL = 0x0006;
inline constexpr ULONG MB_ENTER = 0x0007;
inline constexpr ULONG MB_ICONQUESTION = 0x0010;
inline constexpr ULONG MB_ICONEXCLAMATION = 0x0020;
inline constexpr ULONG MB_ICONASTERISK = 0x0030;
inline constexpr ULONG MB_ICONHAND = 0x0040;
inline constexpr ULONG MB_DEFBUTTON1 = 0x0000;
inline constexpr ULONG MB_DEFBUTTON2 = 0x0100;
inline constexpr ULONG MB_DEFBUTTON3 = 0x0200;
inline constexpr ULONG MB_APPLMODAL = 0x0000;
inline constexpr ULONG MB_MOVEABLE = 0x4000;

inline constexpr ULONG MBID_OK = 1;
inline constexpr ULONG MBID_CANCEL = 2;
inline constexpr ULONG MBID_ABORT = 3;
inline constexpr ULONG MBID_RETRY = 4;
inline constexpr ULONG MBID_IGNORE = 5;
inline constexpr ULONG MBID_YES = 6;
inline constexpr ULONG MBID_NO = 7;
inline constexpr ULONG MBID_ENTER = 9;
inline constexpr ULONG MBID_ERROR = 0xFFFF;

// ---- Task list --------------------------------------------------------------
inline constexpr USHORT SWL_INVISIBLE = 1;
inline constexpr USHORT SWL_JUMPABLE = 2;
inline constexpr USHORT SWL_VISIBLE = 4;
inline constexpr int MAXNAMEL = 60;

struct SWCNTRL {
  HWND hwnd;
  HWND hwndIcon;
  std::uintptr_t hprog;
  USHORT idProcess;
  USHORT idSession;
  USHORT uchVisibility;
  USHORT fbJump;
  CHAR szSwtitle[MAXNAMEL + 1];
  BYTE bProgType;
};

// ---- Anchor block and queue ------------------------------------------------------
HAB WinInitialize(ULONG options);
BOOL WinTerminate(HAB hab);
HMQ WinCreateMsgQueue(HAB hab, LONG queueSize);
BOOL WinDestroyMsgQueue(HMQ hmq);
// Marks the queue to refuse the current (and with always TRUE, every further)
// end-of-session request.
BOOL WinCancelShutdown(HMQ hmq, BOOL always);

// ---- Classes and windows ---------------------------------------------------------
BOOL WinRegisterClass(HAB hab, PCSZ className, PFNWP proc, ULONG classStyle, USHORT windowWords);
HWND WinCreateWindow(HWND parent, PCSZ className, PCSZ text, ULONG style, LONG x, LONG y, LONG cx,
                     LONG cy, HWND owner, HWND insertBehind, USHORT id, PVOID controlData,
                     PVOID presParams);
// Creates a frame with the controls that *createFlags asks for and a client of
// clientClass (none when it is null); menu, accelerator table and icon come from
// resource id of module.
HWND WinCreateStdWindow(HWND parent, ULONG frameStyle, ULONG* createFlags, PCSZ clientClass,
                        PCSZ title, ULONG clientStyle, HMODULE module, USHORT id, HWND* client);
BOOL WinDestroyWindow(HWND hwnd);
BOOL WinIsWindow(HAB hab, HWND hwnd);
HWND WinQueryWindow(HWND hwnd, LONG relation);
HWND WinWindowFromID(HWND parent, USHORT id);
USHORT WinQueryWindowUShort(HWND hwnd, LONG index);
inline constexpr LONG QWS_ID = -1;
// Where a frame stands and how large it is when neither minimized nor maximized,
// in desktop coordinates (read the values as SHORT: a screen may lie left of or
// below the primary one).
inline constexpr LONG QWS_XRESTORE = -2;
inline constexpr LONG QWS_YRESTORE = -3;
inline constexpr LONG QWS_CXRESTORE = -4;
inline constexpr LONG QWS_CYRESTORE = -5;
// The pointer a window keeps for whoever owns its state: a window procedure finds
// the objects it works on through it, so that two windows of a class can exist.
// Null until set; a destroyed window's handle gives null.
inline constexpr LONG QWL_USER = 0;
BOOL WinSetWindowPtr(HWND hwnd, LONG index, PVOID pointer);
PVOID WinQueryWindowPtr(HWND hwnd, LONG index);
HAB WinQueryAnchorBlock(HWND hwnd);
MRESULT WinDefWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// ---- Messages and the loop ------------------------------------------------------
MRESULT WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// Safe from any thread.
BOOL WinPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// FALSE when the message is WM_QUIT.
BOOL WinGetMsg(HAB hab, QMSG* qmsg, HWND filter, ULONG first, ULONG last);
MRESULT WinDispatchMsg(HAB hab, const QMSG* qmsg);

// ---- Position, size, state ------------------------------------------------------
BOOL WinSetWindowPos(HWND hwnd, HWND insertBehind, LONG x, LONG y, LONG cx, LONG cy, ULONG flags);
BOOL WinQueryWindowPos(HWND hwnd, SWP* swp);
BOOL WinQueryWindowRect(HWND hwnd, RECTL* rect);
BOOL WinShowWindow(HWND hwnd, BOOL show);
// From any thread: waits while the program's first window is shown but not yet
// painted on the screen, at most timeoutMs. TRUE when no first picture is due
// (none shown yet, or it is out), FALSE when the time ran out first. Work that the
// first screen does not need waits on it, so as not to compete with it.
BOOL WinWaitFirstPicture(LONG timeoutMs);
// Lets the desktop drop files on the window's top-level window; each drop of a
// local file sends WM_DROPFILE to hwnd, anything else is refused.
BOOL WinAcceptDrops(HWND hwnd, BOOL accept);
// The smallest size the user can give the frame: its menu bar whole and a client
// of at least cx by cy. Frames larger than the screen's free area are made to fit
// it whenever they are sized or moved.
BOOL WinSetMinimumClientSize(HWND frame, LONG cx, LONG cy);
BOOL WinIsWindowVisible(HWND hwnd);
BOOL WinEnableWindow(HWND hwnd, BOOL enable);
BOOL WinIsWindowEnabled(HWND hwnd);
BOOL WinSetActiveWindow(HWND desktop, HWND hwnd);
HWND WinQueryActiveWindow(HWND desktop);
BOOL WinSetFocus(HWND desktop, HWND hwnd);
HWND WinQueryFocus(HWND desktop);
BOOL WinSetWindowText(HWND hwnd, PCSZ text);
LONG WinQueryWindowText(HWND hwnd, LONG bufferSize, PSZ buffer);
LONG WinQueryWindowTextLength(HWND hwnd);

// ---- Timers ------------------------------------------------------------------
ULONG WinStartTimer(HAB hab, HWND hwnd, ULONG id, ULONG timeout);
BOOL WinStopTimer(HAB hab, HWND hwnd, ULONG id);

// ---- Text cursor ------------------------------------------------------------
BOOL WinCreateCursor(HWND hwnd, LONG x, LONG y, LONG cx, LONG cy, ULONG flags, const RECTL* clip);
BOOL WinDestroyCursor(HWND hwnd);
BOOL WinShowCursor(HWND hwnd, BOOL show);
BOOL WinQueryCursorInfo(HWND desktop, CURSORINFO* info);

// ---- Pointers -----------------------------------------------------------------
HPOINTER WinQuerySysPointer(HWND desktop, LONG id, BOOL copy);
// A null pointer hides the pointer until the next one is set.
BOOL WinSetPointer(HWND desktop, HPOINTER pointer);
HPOINTER WinQueryPointer(HWND desktop);
// The pointer's hotspot in desktop coordinates (origin at the bottom left of the
// screen, y upward), and moving it there. The position is the one of the input
// handled: where the pointer was when the desktop sent the last pointer message
// dispatched (or where WinSetPointerPos put it since), not where it has moved on
// to while that message waited in the queue.
BOOL WinQueryPointerPos(HWND desktop, POINTL* position);
BOOL WinSetPointerPos(HWND desktop, LONG x, LONG y);
// Hides the pointer or shows it again in its last shape.
BOOL WinShowPointer(HWND desktop, BOOL show);

// While a window holds the capture, every pointer message goes to it, also when
// the pointer is outside it. A null window releases the capture.
BOOL WinSetCapture(HWND desktop, HWND hwnd);
HWND WinQueryCapture(HWND desktop);

// Maps count points from the coordinates of one window to another's;
// HWND_DESKTOP stands for the screen.
BOOL WinMapWindowPoints(HWND from, HWND to, POINTL* points, LONG count);

// ---- System colours and values ------------------------------------------------
COLOR WinQuerySysColor(HWND desktop, LONG colorIndex, LONG reserved);
LONG WinQuerySysValue(HWND desktop, LONG valueIndex);

// ---- Message boxes ------------------------------------------------------------
ULONG WinMessageBox(HWND parent, HWND owner, PCSZ text, PCSZ caption, USHORT id, ULONG style);

// ---- Task list ------------------------------------------------------------------
HSWITCH WinAddSwitchEntry(const SWCNTRL* entry);
ULONG WinChangeSwitchEntry(HSWITCH handle, const SWCNTRL* entry);
ULONG WinRemoveSwitchEntry(HSWITCH handle);

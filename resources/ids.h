// Resource ids of the program: the main window's resources, menu pull-downs and
// commands, strings, dialog templates, the logo bitmap and the text resources.
#pragma once

#include "platform/types.h"

// Menu, accelerator table and icon of the main frame window.
inline constexpr USHORT ID_RESOURCE = 1;

// Pull-downs of the menu bar, in the order they appear.
inline constexpr USHORT IDM_FILEMENU = 1;
inline constexpr USHORT IDM_EDITMENU = 2;
// Third on the menu bar, yet numbered 6: a pull-down's id does not give its position, so neither
// can be worked out from the other.
inline constexpr USHORT IDM_VIEWMENU = 6;
inline constexpr USHORT IDM_OPTIONSMENU = 3;
inline constexpr USHORT IDM_SEARCHMENU = 4;
inline constexpr USHORT IDM_HELPMENU = 5;

// Menu commands (WM_COMMAND ids), named after their menu texts.
inline constexpr USHORT IDM_OPEN = 10;
inline constexpr USHORT IDM_CLEAR = 12;
inline constexpr USHORT IDM_RELOAD = 14;
inline constexpr USHORT IDM_FILEINFO = 13;
inline constexpr USHORT IDM_FILEPRINT = 11;
// F3, Ctrl+Q and the File menu's item all carry this one id; the menu and the accelerator table
// both take it from here.
inline constexpr USHORT IDM_EXIT = 15;
inline constexpr USHORT IDM_COPY = 21;
// Both the File and the Edit menu have an item that reads Print. The two ids are what keeps the
// commands apart, so they must stay different.
inline constexpr USHORT IDM_EDITPRINT = 22;
inline constexpr USHORT IDM_MARK = 24;
inline constexpr USHORT IDM_SELECTALL = 23;
inline constexpr USHORT IDM_ASCIIDISPLAY = 32;
inline constexpr USHORT IDM_7BITDISPLAY = 33;
inline constexpr USHORT IDM_HEXDISPLAY = 34;
// Apart from the other three displays, which are 32 to 34: a range test over those numbers misses
// this one.
inline constexpr USHORT IDM_UTF8DISPLAY = 28;
inline constexpr USHORT IDM_LINENUMBERS = 31;
inline constexpr USHORT IDM_STATUSLINE = 35;
inline constexpr USHORT IDM_RAWBYTES = 39;
inline constexpr USHORT IDM_FOLLOW = 26;
// Pull-downs and commands are both ids of menu items and share one set of numbers. The pull-downs
// take 1 to 6, so 7 is free for a command; a new pull-down needs a number no command uses.
inline constexpr USHORT IDM_FONT = 7;
inline constexpr USHORT IDM_TABS = 30;
inline constexpr USHORT IDM_PRINTERSETUP = 37;
inline constexpr USHORT IDM_RESTOREDEFAULTS = 38;
inline constexpr USHORT IDM_SAVE = 36;
inline constexpr USHORT IDM_FIND = 40;
inline constexpr USHORT IDM_NEXT = 41;
// Ctrl+Shift+G gives this and Ctrl+G gives IDM_NEXT; the two entries in the accelerator table
// differ only in AF_SHIFT and the id.
inline constexpr USHORT IDM_REVERSE = 42;
inline constexpr USHORT IDM_GOTO = 43;
inline constexpr USHORT IDM_EXTENDEDHELP = 50;
inline constexpr USHORT IDM_ABOUT = 51;

// The string table (resources/strings.cpp), one name per string.
inline constexpr ULONG IDS_PROGRAMTITLE = 19;
// Strings are numbered apart from menu items, so the same number may occur in both: 30 is
// IDS_RESUME here and IDM_TABS above.
inline constexpr ULONG IDS_OPTIONSKEY = 20;
inline constexpr ULONG IDS_HELPTITLE = 21;
inline constexpr ULONG IDS_UNTITLED = 22;
inline constexpr ULONG IDS_NOMORE = 23;
inline constexpr ULONG IDS_LOGOTITLE = 24;
inline constexpr ULONG IDS_CONTINUE = 25;
inline constexpr ULONG IDS_PAUSE = 27;
inline constexpr ULONG IDS_PRINTEROPTIONSKEY = 28;
inline constexpr ULONG IDS_SUSPEND = 29;
inline constexpr ULONG IDS_RESUME = 30;
inline constexpr ULONG IDS_NORMAL = 32;
inline constexpr ULONG IDS_READONLY = 33;
inline constexpr ULONG IDS_SYSTEM = 34;
inline constexpr ULONG IDS_HIDDEN = 35;
inline constexpr ULONG IDS_NOTARCHIVED = 36;
inline constexpr ULONG IDS_PRINTACTIVE = 37;
inline constexpr ULONG IDS_LINENUMBERING = 40;
inline constexpr ULONG IDS_TABSPACING = 41;
inline constexpr ULONG IDS_ASCIIDISPLAY = 42;
inline constexpr ULONG IDS_7BIT = 43;
inline constexpr ULONG IDS_HEXDISPLAY = 44;
inline constexpr ULONG IDS_ON = 45;
inline constexpr ULONG IDS_OFF = 46;
inline constexpr ULONG IDS_STATUS_LINE = 47;
inline constexpr ULONG IDS_STATUS_PIECE = 48;
inline constexpr ULONG IDS_STATUS_OF = 49;
inline constexpr ULONG IDS_STATUS_READING = 52;
inline constexpr ULONG IDS_STATUS_OFFSET = 53;
inline constexpr ULONG IDS_STATUS_TAB = 54;
inline constexpr ULONG IDS_STATUS_ASCII = 55;
// The status texts run ASCII, hex, 7 bit, while the display names at 42 to 44 run ASCII, 7 bit,
// hex. No fixed distance leads from one set to the other; each display needs its pair named.
inline constexpr ULONG IDS_STATUS_HEX = 56;
inline constexpr ULONG IDS_STATUS_7BIT = 57;
// The other display names are their menu command plus 10, as 32 and 42 for ASCII. This one is 58
// against command 28, so that sum does not hold for UTF-8.
inline constexpr ULONG IDS_UTF8DISPLAY = 58;
inline constexpr ULONG IDS_STATUS_UTF8 = 59;
// From here to 80 the texts come in pairs, the line's first and the offset's one higher, as 71 and
// 72 or 79 and 80. The percent range at 81 has no partner.
inline constexpr ULONG IDS_GOTOLINEITEM = 71;
inline constexpr ULONG IDS_GOTOOFFSETITEM = 72;
inline constexpr ULONG IDS_GOTOLINEPROMPT = 73;
inline constexpr ULONG IDS_GOTOOFFSETPROMPT = 74;
inline constexpr ULONG IDS_GOTOLINEHINT = 75;
inline constexpr ULONG IDS_GOTOOFFSETHINT = 76;
inline constexpr ULONG IDS_GOTONOLINE = 77;
inline constexpr ULONG IDS_GOTONOOFFSET = 78;
inline constexpr ULONG IDS_GOTOLINERANGE = 79;
inline constexpr ULONG IDS_GOTOOFFSETRANGE = 80;
inline constexpr ULONG IDS_GOTOPERCENTRANGE = 81;
inline constexpr ULONG IDS_GOTOWAITING = 82;
inline constexpr ULONG IDS_GOTOKEY = 83;
inline constexpr ULONG IDS_CANNOTOPEN = 100;
inline constexpr ULONG IDS_NOMEMORYFOR = 101;
inline constexpr ULONG IDS_CANNOTFIND = 102;
inline constexpr ULONG IDS_CANNOTACCESSDRIVE = 103;
inline constexpr ULONG IDS_TABRANGE = 105;
inline constexpr ULONG IDS_FONTNOTFOUND = 107;
inline constexpr ULONG IDS_CANNOTACCESSDIRECTORY = 108;
inline constexpr ULONG IDS_NOCLIPBOARDMEMORY = 109;
inline constexpr ULONG IDS_PRINTALREADYACTIVE = 111;
inline constexpr ULONG IDS_CLIPBOARDLIMIT = 112;
inline constexpr ULONG IDS_PRINTERERROR = 113;
inline constexpr ULONG IDS_NOPRINTMEMORY = 114;
inline constexpr ULONG IDS_READNOMEMORY = 115;
inline constexpr ULONG IDS_READERROR = 116;
inline constexpr ULONG IDS_FILEEMPTY = 117;
inline constexpr ULONG IDS_CANNOTSAVEOPTIONS = 118;
inline constexpr ULONG IDS_DECODESTOPPED = 119;
inline constexpr ULONG IDS_SEARCHINGFOR = 150;
inline constexpr ULONG IDS_SEARCHCANCELLED = 151;
inline constexpr ULONG IDS_REGEXERROR = 160;
inline constexpr ULONG IDS_HEXBYTESERROR = 161;
inline constexpr ULONG IDS_HEXBYTESEMPTY = 162;
inline constexpr ULONG IDS_REGEXTOOCOMPLEX = 163;
// Continues the search messages at 150 and 151, although it is listed after the 160s; 152 is
// therefore taken.
inline constexpr ULONG IDS_SEARCHAWAITSREADER = 152;
inline constexpr ULONG IDS_FOLLOWING = 170;
inline constexpr ULONG IDS_FILEREREAD = 171;
inline constexpr ULONG IDS_FILECHANGED = 172;
inline constexpr ULONG IDS_FILEDELETED = 173;

// Dialog templates.
inline constexpr USHORT IDD_OPEN = 3;
inline constexpr USHORT IDD_TABS = 4;
inline constexpr USHORT IDD_FIND = 6;
inline constexpr USHORT IDD_PRINTERSETUP = 11;
inline constexpr USHORT IDD_FILEINFO = 102;
inline constexpr USHORT IDD_FONT = 118;
inline constexpr USHORT IDD_SAVEOPTIONS = 119;
inline constexpr USHORT IDD_PRINTING = 129;
inline constexpr USHORT IDD_READING = 132;
inline constexpr USHORT IDD_GOTO = 140;

// Bitmaps.
inline constexpr USHORT IDB_LOGO = 201;

// Text resources in the line-code markup: type and ids.
inline constexpr USHORT RT_MARKUPTEXT = 1024;
// Numbered within the type RT_MARKUPTEXT, so 1 here does not clash with ID_RESOURCE. The dialog
// headers use the prefix IDT_ for controls, which are unrelated to these texts.
inline constexpr USHORT IDT_HELP = 1;
inline constexpr USHORT IDT_ABOUT = 2;

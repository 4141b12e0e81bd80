// Resource ids of the program: the main window's resources, menu pull-downs and
// commands, dialog templates, the logo bitmap and the text resources.
#pragma once

#include "platform/types.h"

// Menu, accelerator table and icon of the main frame window.
inline constexpr USHORT ID_RESOURCE = 1;

// Pull-downs of the menu bar, in the order they appear.
inline constexpr USHORT IDM_FILEMENU = 1;
inline constexpr USHORT IDM_EDITMENU = 2;
inline constexpr USHORT IDM_VIEWMENU = 6;
inline constexpr USHORT IDM_OPTIONSMENU = 3;
inline constexpr USHORT IDM_SEARCHMENU = 4;
inline constexpr USHORT IDM_HELPMENU = 5;

// Menu commands (WM_COMMAND ids), named after their menu texts.
inline constexpr USHORT IDM_OPEN = 10;
inline constexpr USHORT IDM_CLEAR = 12;
inline constexpr USHORT IDM_FILEINFO = 13;
inline constexpr USHORT IDM_FILEPRINT = 11;
inline constexpr USHORT IDM_EXIT = 15;
inline constexpr USHORT IDM_COPY = 21;
inline constexpr USHORT IDM_EDITPRINT = 22;
inline constexpr USHORT IDM_MARK = 24;
inline constexpr USHORT IDM_SELECTALL = 23;
inline constexpr USHORT IDM_ASCIIDISPLAY = 32;
inline constexpr USHORT IDM_7BITDISPLAY = 33;
inline constexpr USHORT IDM_HEXDISPLAY = 34;
inline constexpr USHORT IDM_LINENUMBERS = 31;
inline constexpr USHORT IDM_FONT = 7;
inline constexpr USHORT IDM_TABS = 30;
inline constexpr USHORT IDM_PRINTERSETUP = 37;
inline constexpr USHORT IDM_RESTOREDEFAULTS = 38;
inline constexpr USHORT IDM_SAVE = 36;
inline constexpr USHORT IDM_FIND = 40;
inline constexpr USHORT IDM_NEXT = 41;
inline constexpr USHORT IDM_REVERSE = 42;
inline constexpr USHORT IDM_EXTENDEDHELP = 50;
inline constexpr USHORT IDM_ABOUT = 51;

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

// Bitmaps.
inline constexpr USHORT IDB_LOGO = 201;

// Text resources in the line-code markup: type and ids.
inline constexpr USHORT RT_MARKUPTEXT = 1024;
inline constexpr USHORT IDT_HELP = 1;
inline constexpr USHORT IDT_ABOUT = 2;

// The Search dialog and the window of a long search: templates and control ids.
#pragma once

#include "platform/resources.h"

inline constexpr USHORT IDE_SEARCHTEXT = 106;
inline constexpr USHORT IDB_FORWARD = 107;
inline constexpr USHORT IDB_BACKWARD = 108;
inline constexpr USHORT IDB_MATCHCASE = 109;
inline constexpr USHORT IDB_IGNORECASE = 110;
inline constexpr USHORT IDC_REGEX = 111;
inline constexpr USHORT IDC_HEXBYTES = 112;

inline constexpr USHORT IDD_SEARCHING = 133;
inline constexpr USHORT IDT_SEARCHINGFOR = 134;
inline constexpr USHORT IDT_SEARCHPROGRESS = 135;

// Dialogs IDD_FIND and IDD_SEARCHING; listed among the program's dialogs by
// dialog_templates.cpp.
extern const DialogTemplate FIND_DIALOG_TEMPLATE;
extern const DialogTemplate SEARCHING_DIALOG_TEMPLATE;

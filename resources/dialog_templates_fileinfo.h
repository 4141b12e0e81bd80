// The File Statistics dialog's template and the ids of its value controls.
#pragma once

#include "platform/resources.h"

inline constexpr USHORT IDT_FILEALLOCATED = 111;
inline constexpr USHORT IDT_FILESIZE = 112;
inline constexpr USHORT IDT_CONTENTSIZE = 113;
inline constexpr USHORT IDT_CONTENTLABEL = 117;
inline constexpr USHORT IDT_FILEWRITTEN = 114;
inline constexpr USHORT IDT_FILEATTRIBUTES = 116;

// Dialog IDD_FILEINFO; listed among the program's dialogs.
extern const DialogTemplate FILE_INFO_DIALOG_TEMPLATE;

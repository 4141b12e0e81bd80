// The Open dialog's template and the ids of its controls.
#pragma once

#include "platform/resources.h"

inline constexpr USHORT IDE_OPENNAME = 100;
inline constexpr USHORT IDL_OPENDIRS = 101;
inline constexpr USHORT IDL_OPENFILES = 102;
inline constexpr USHORT IDT_OPENDIR = 103;
inline constexpr USHORT IDL_OPENDRIVES = 112;

// Dialog IDD_OPEN; listed among the program's dialogs.
extern const DialogTemplate OPEN_DIALOG_TEMPLATE;

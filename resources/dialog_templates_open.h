// The Open dialog's template and the ids of its controls.
#pragma once

#include "platform/resources.h"

inline constexpr USHORT IDE_OPENNAME = 100;
inline constexpr USHORT IDL_OPENDIRS = 101;
inline constexpr USHORT IDL_OPENFILES = 102;
inline constexpr USHORT IDT_OPENDIR = 103;
inline constexpr USHORT IDL_OPENDRIVES = 112;
// The labels, which move when the dialog is resized.
inline constexpr USHORT IDT_OPENHEADING = 104;
inline constexpr USHORT IDT_OPENDIRLABEL = 105;
inline constexpr USHORT IDT_OPENNAMELABEL = 106;
inline constexpr USHORT IDT_OPENDRIVESLABEL = 107;
inline constexpr USHORT IDT_OPENDIRSLABEL = 108;
inline constexpr USHORT IDT_OPENFILESLABEL = 109;

// Dialog IDD_OPEN; listed among the program's dialogs.
extern const DialogTemplate OPEN_DIALOG_TEMPLATE;

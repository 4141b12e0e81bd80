// The Go To dialog's template and the ids of its controls.
#pragma once

#include "platform/resources.h"

inline constexpr USHORT IDT_GOTOPROMPT = 141;
inline constexpr USHORT IDE_GOTOTEXT = 142;
inline constexpr USHORT IDT_GOTOHINT = 143;

// Dialog IDD_GOTO; listed among the program's dialogs.
extern const DialogTemplate GOTO_DIALOG_TEMPLATE;

// The Set Tab and Save Options dialogs' templates and the ids of their controls.
#pragma once

#include "platform/resources.h"

// Set Tab.
inline constexpr USHORT IDE_TABINTERVAL = 104;

// Save Options: a check box and the text beside it for each group.
inline constexpr USHORT IDC_SAVEFONT = 118;
inline constexpr USHORT IDC_SAVETABS = 104;
inline constexpr USHORT IDC_SAVENUMBERS = 120;
inline constexpr USHORT IDC_SAVEMODE = 121;
inline constexpr USHORT IDC_SAVEPRINTER = 11;
inline constexpr USHORT IDT_SAVEFONT = 111;
inline constexpr USHORT IDT_SAVETABS = 112;
inline constexpr USHORT IDT_SAVENUMBERS = 113;
inline constexpr USHORT IDT_SAVEMODE = 114;
inline constexpr USHORT IDT_SAVEPRINTER = 115;

// Dialogs IDD_TABS and IDD_SAVEOPTIONS; listed among the program's dialogs.
extern const DialogTemplate TAB_DIALOG_TEMPLATE;
extern const DialogTemplate SAVE_OPTIONS_DIALOG_TEMPLATE;

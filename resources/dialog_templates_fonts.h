// The Select Font dialog's template and the ids of its controls.
#pragma once

#include "platform/resources.h"

inline constexpr USHORT IDL_FONTFACES = 113;
inline constexpr USHORT IDL_FONTSIZES = 114;
inline constexpr USHORT IDC_FONTBOLD = 115;
inline constexpr USHORT IDC_FONTITALIC = 116;
inline constexpr USHORT IDE_FONTSIZE = 117;  // a size typed in whole points

// Dialog IDD_FONT; listed among the program's dialogs by resources.cpp.
extern const DialogTemplate FONT_DIALOG_TEMPLATE;

// Control ids of the Printer Setup and Printing dialogs, and their templates.
#pragma once

#include "platform/resources.h"
#include "platform/types.h"

inline constexpr USHORT IDE_SETUPSTRING = 122;
inline constexpr USHORT IDE_LINESPERPAGE = 123;
inline constexpr USHORT IDE_CHARSPERLINE = 124;
inline constexpr USHORT IDE_COPIES = 125;
inline constexpr USHORT IDC_PAGEHEADER = 126;
inline constexpr USHORT IDC_WRAPLINES = 127;
inline constexpr USHORT IDC_PAGEEJECT = 128;
// The radio button of port n (1..3) is IDR_PORTBASE + n.
inline constexpr USHORT IDR_PORTBASE = 131;
inline constexpr USHORT IDR_LPT1 = 132;
inline constexpr USHORT IDR_LPT2 = 133;
inline constexpr USHORT IDR_LPT3 = 134;
inline constexpr USHORT IDB_SUSPEND = 130;

extern const DialogTemplate PRINTER_SETUP_DIALOG_TEMPLATE;
extern const DialogTemplate PRINTING_DIALOG_TEMPLATE;

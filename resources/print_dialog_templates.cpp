// The Printer Setup dialog and the Printing window. Dialog units, y from the
// bottom.
#include <iterator>

#include "platform/dialog.h"
#include "resources/dialog_templates_print.h"
#include "resources/ids.h"

namespace {

// Lays out two fixed dialogs as constant tables: one row per control, giving kind, id, text, x, y,
// width, height and style. Each DialogTemplate at the end joins a title, a size and a frame style
// to one table and its row count. Row order matters as well as position, because WS_GROUP opens a
// group that runs until the next row with that style. The shared label id cannot single out one
// control.
constexpr USHORT ID_LABEL = 0xFFFF;
constexpr ULONG ENTRY = ES_LEFT | ES_MARGIN | ES_AUTOSCROLL | WS_TABSTOP;
constexpr ULONG LABEL = SS_TEXT | DT_LEFT | DT_VCENTER;

// LPT1 opens the port group and OK, the next WS_GROUP row, ends it, so a row put between them
// would join the radio buttons. An entry field sits one unit above its label's y and is two units
// lower in height, which centres it: label 90 to 100, field 91 to 99.
const DialogItemTemplate PRINTER_SETUP_ITEMS[] = {
    {ControlKind::Static, ID_LABEL, "Setup string", 6, 90, 60, 10, LABEL},
    {ControlKind::EntryField, IDE_SETUPSTRING, "", 72, 91, 226, 8, ENTRY | WS_GROUP},
    {ControlKind::Static, ID_LABEL, "Characters per line", 6, 72, 84, 10, LABEL},
    {ControlKind::EntryField, IDE_CHARSPERLINE, "", 94, 73, 24, 8, ENTRY},
    {ControlKind::Static, ID_LABEL, "Lines per page", 6, 58, 84, 10, LABEL},
    {ControlKind::EntryField, IDE_LINESPERPAGE, "", 94, 59, 24, 8, ENTRY},
    {ControlKind::Static, ID_LABEL, "Number of copies", 6, 44, 84, 10, LABEL},
    {ControlKind::EntryField, IDE_COPIES, "", 94, 45, 24, 8, ENTRY},
    {ControlKind::CheckBox, IDC_PAGEHEADER, "Page header", 134, 72, 84, 10, WS_TABSTOP | WS_GROUP},
    {ControlKind::CheckBox, IDC_WRAPLINES, "Wrap long lines", 134, 58, 84, 10, WS_TABSTOP},
    {ControlKind::CheckBox, IDC_PAGEEJECT, "Page eject at end", 134, 44, 84, 10, WS_TABSTOP},
    {ControlKind::GroupBox, ID_LABEL, "Printer", 226, 28, 72, 56, DT_LEFT},
    {ControlKind::RadioButton, IDR_LPT1, "LPT1", 234, 62, 50, 10, WS_TABSTOP | WS_GROUP},
    {ControlKind::RadioButton, IDR_LPT2, "LPT2", 234, 48, 50, 10, 0},
    {ControlKind::RadioButton, IDR_LPT3, "LPT3", 234, 34, 50, 10, 0},
    {ControlKind::Button, DID_OK, "OK", 6, 6, 40, 14, BS_DEFAULT | WS_TABSTOP | WS_GROUP},
    {ControlKind::Button, DID_CANCEL, "Cancel", 52, 6, 40, 14, WS_TABSTOP},
};

// Suspend carries BS_DEFAULT, so Enter presses it rather than Cancel.
const DialogItemTemplate PRINTING_ITEMS[] = {
    {ControlKind::Button, IDB_SUSPEND, "Suspend", 6, 5, 44, 14, BS_DEFAULT | WS_TABSTOP | WS_GROUP},
    {ControlKind::Button, DID_CANCEL, "Cancel", 56, 5, 44, 14, WS_TABSTOP},
};

}  // namespace

// constinit makes the compiler reject an initialiser that would have to run at start-up.
constinit const DialogTemplate PRINTER_SETUP_DIALOG_TEMPLATE = {
    IDD_PRINTERSETUP,    "Printer Setup", 0, 0, 305, 110, FS_DLGBORDER, PRINTER_SETUP_ITEMS,
    std::size(PRINTER_SETUP_ITEMS),
};

constinit const DialogTemplate PRINTING_DIALOG_TEMPLATE = {
    IDD_PRINTING, "Printing", 0, 0, 105, 25, FS_DLGBORDER, PRINTING_ITEMS, std::size(PRINTING_ITEMS),
};

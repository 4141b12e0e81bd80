// The Set Tab and Save Options dialogs. Dialog units, y from the bottom.
#include <iterator>

#include "platform/dialog.h"
#include "resources/dialog_templates_options.h"
#include "resources/ids.h"

namespace {

// Lays out two small dialogs: one field for the tab interval, and a column of check boxes choosing
// which settings are saved. Each item array is handed to its template together with its count.
// Labels that keep their text share ID_LABEL, while those to be filled in have ids of their own.
constexpr USHORT ID_LABEL = 0xFFFF;

// IDE_TABINTERVAL and the other dialog's IDC_SAVETABS are both 104; control ids need to be unique
// only within one dialog.
const DialogItemTemplate TAB_ITEMS[] = {
    {ControlKind::Static, ID_LABEL, "Tab interval...", 8, 34, 62, 8, SS_TEXT | DT_LEFT},
    {ControlKind::EntryField, IDE_TABINTERVAL, "", 76, 34, 20, 8,
     ES_LEFT | ES_MARGIN | WS_TABSTOP | WS_GROUP},
    {ControlKind::Button, DID_OK, "OK", 8, 6, 38, 14, BS_DEFAULT | WS_TABSTOP | WS_GROUP},
    {ControlKind::Button, DID_CANCEL, "Cancel", 54, 6, 38, 14, WS_TABSTOP},
};

// Each check box has no text of its own; the words stand in a separate control to its right, one
// unit higher. Four of these start empty and only the printer's is fixed. WS_GROUP on the first
// box alone keeps all five in one group, up to the OK button.
const DialogItemTemplate SAVE_OPTIONS_ITEMS[] = {
    {ControlKind::Static, ID_LABEL, "Save current settings in .INI file", 8, 80, 190, 8,
     SS_TEXT | DT_LEFT},
    {ControlKind::CheckBox, IDC_SAVEFONT, "", 10, 65, 12, 10, WS_TABSTOP | WS_GROUP},
    {ControlKind::Static, IDT_SAVEFONT, "", 24, 66, 176, 8, SS_TEXT | DT_LEFT},
    {ControlKind::CheckBox, IDC_SAVETABS, "", 10, 55, 12, 10, WS_TABSTOP},
    {ControlKind::Static, IDT_SAVETABS, "", 24, 56, 176, 8, SS_TEXT | DT_LEFT},
    {ControlKind::CheckBox, IDC_SAVENUMBERS, "", 10, 45, 12, 10, WS_TABSTOP},
    {ControlKind::Static, IDT_SAVENUMBERS, "", 24, 46, 176, 8, SS_TEXT | DT_LEFT},
    {ControlKind::CheckBox, IDC_SAVEMODE, "", 10, 35, 12, 10, WS_TABSTOP},
    {ControlKind::Static, IDT_SAVEMODE, "", 24, 36, 176, 8, SS_TEXT | DT_LEFT},
    {ControlKind::CheckBox, IDC_SAVEPRINTER, "", 10, 25, 12, 10, WS_TABSTOP},
    {ControlKind::Static, IDT_SAVEPRINTER, "Printer setup", 24, 26, 176, 8, SS_TEXT | DT_LEFT},
    {ControlKind::Button, DID_OK, "OK", 8, 4, 38, 14, BS_DEFAULT | WS_TABSTOP | WS_GROUP},
    {ControlKind::Button, DID_CANCEL, "Cancel", 54, 4, 38, 14, WS_TABSTOP},
};

}  // namespace

// constinit, here and below, has the template ready before PROGRAM_DIALOGS copies it from another
// source file.
constinit const DialogTemplate TAB_DIALOG_TEMPLATE = {
    IDD_TABS, "Set Tab", 0, 0, 128, 60, FS_DLGBORDER, TAB_ITEMS, std::size(TAB_ITEMS),
};

// The texts end at x 200 and the heading at y 88, which leaves 5 units to the right and above.
constinit const DialogTemplate SAVE_OPTIONS_DIALOG_TEMPLATE = {
    IDD_SAVEOPTIONS,
    "Save Options",
    0,
    0,
    205,
    93,
    FS_DLGBORDER,
    SAVE_OPTIONS_ITEMS,
    std::size(SAVE_OPTIONS_ITEMS),
};

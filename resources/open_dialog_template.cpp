// The Open dialog. Dialog units, y from the bottom.
#include <iterator>

#include "platform/dialog.h"
#include "resources/dialog_templates_open.h"
#include "resources/ids.h"

namespace {

// Describes a dialog with a name field above three lists side by side and the two buttons beneath
// them. The lists stand at y 24 and are 64 high, so they end at 88, where their headings begin.
// Across, they cover 8 to 48, 54 to 148 and 154 to 252, with gaps of 6. Each label has its own id,
// unlike the fixed dialogs' shared one, so that it can be found and moved.
const DialogItemTemplate OPEN_ITEMS[] = {
    {ControlKind::Static, IDT_OPENHEADING, "Open file", 8, 128, 120, 8, SS_TEXT | DT_LEFT},
    {ControlKind::Static, IDT_OPENDIRLABEL, "Current directory. . .", 8, 116, 86, 8,
     SS_TEXT | DT_LEFT},
    {ControlKind::Static, IDT_OPENDIR, "", 96, 116, 158, 8, SS_TEXT | DT_LEFT},
    {ControlKind::Static, IDT_OPENNAMELABEL, "Filename. . .", 8, 102, 60, 8, SS_TEXT | DT_LEFT},
    {ControlKind::EntryField, IDE_OPENNAME, "", 70, 102, 182, 8,
     ES_LEFT | ES_MARGIN | ES_AUTOSCROLL | WS_TABSTOP | WS_GROUP},
    {ControlKind::Static, IDT_OPENDRIVESLABEL, "Drives", 8, 88, 40, 8, SS_TEXT | DT_LEFT},
    {ControlKind::ListBox, IDL_OPENDRIVES, nullptr, 8, 24, 40, 64,
     LS_HORZSCROLL | WS_TABSTOP | WS_GROUP},
    {ControlKind::Static, IDT_OPENDIRSLABEL, "Directories", 54, 88, 94, 8, SS_TEXT | DT_LEFT},
    {ControlKind::ListBox, IDL_OPENDIRS, nullptr, 54, 24, 94, 64,
     LS_HORZSCROLL | WS_TABSTOP | WS_GROUP},
    {ControlKind::Static, IDT_OPENFILESLABEL, "Files", 154, 88, 98, 8, SS_TEXT | DT_LEFT},
    {ControlKind::ListBox, IDL_OPENFILES, nullptr, 154, 24, 98, 64,
     LS_HORZSCROLL | WS_TABSTOP | WS_GROUP},
    {ControlKind::Button, DID_OK, "Open", 8, 4, 40, 14, BS_DEFAULT | WS_TABSTOP | WS_GROUP},
    {ControlKind::Button, DID_CANCEL, "Cancel", 54, 4, 40, 14, WS_TABSTOP},
};

}  // namespace

// The item positions are worked out for this size of 260 by 140; FS_SIZEBORDER lets the user
// change it afterwards. constinit completes the template before PROGRAM_DIALOGS copies it.
constinit const DialogTemplate OPEN_DIALOG_TEMPLATE = {
    IDD_OPEN,
    "Open",
    0,
    0,
    260,
    140,
    FS_DLGBORDER | FS_SIZEBORDER,
    OPEN_ITEMS,
    std::size(OPEN_ITEMS),
};

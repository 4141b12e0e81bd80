// The File Statistics dialog. Dialog units, y from the bottom.
#include <iterator>

#include "platform/dialog.h"
#include "resources/dialog_templates_fileinfo.h"
#include "resources/ids.h"

namespace {

// Lays out rows of a label at x 6 and its value at x 80, 10 units apart, with the attributes in a
// box beneath and one button to close. Value texts start empty and have ids of their own to be
// filled in by; the labels share ID_LABEL, so an id cannot tell one label from another.
constexpr USHORT ID_LABEL = 0xFFFF;

// The group box reaches from y 23 to 52, which leaves 4 units below the lowest row at 56; another
// row needs the rows above moved up and the dialog made taller.
const DialogItemTemplate FILE_INFO_ITEMS[] = {
    {ControlKind::Static, ID_LABEL, "Bytes allocated", 6, 86, 72, 8, SS_TEXT | DT_LEFT},
    {ControlKind::Static, IDT_FILEALLOCATED, "", 80, 86, 100, 8, SS_TEXT | DT_LEFT},
    {ControlKind::Static, ID_LABEL, "Bytes used", 6, 76, 52, 8, SS_TEXT | DT_LEFT},
    {ControlKind::Static, IDT_FILESIZE, "", 80, 76, 100, 8, SS_TEXT | DT_LEFT},
    {ControlKind::Static, ID_LABEL, "Last update", 6, 66, 52, 8, SS_TEXT | DT_LEFT},
    {ControlKind::Static, IDT_FILEWRITTEN, "", 80, 66, 82, 8, SS_TEXT | DT_LEFT},
    // A compressed file's content, as far as it has been decoded; blank for others.
    {ControlKind::Static, IDT_CONTENTLABEL, "Content bytes", 6, 56, 72, 8, SS_TEXT | DT_LEFT},
    {ControlKind::Static, IDT_CONTENTSIZE, "", 80, 56, 100, 8, SS_TEXT | DT_LEFT},
    {ControlKind::GroupBox, ID_LABEL, "Attributes", 5, 23, 181, 29, 0},
    {ControlKind::Static, IDT_FILEATTRIBUTES, "", 10, 28, 160, 8, SS_TEXT | DT_LEFT},
    {ControlKind::Button, DID_OK, "OK", 76, 4, 38, 13, BS_DEFAULT | WS_TABSTOP | WS_GROUP},
};

}  // namespace

// constinit has this filled in before any run-time initialization, so PROGRAM_DIALOGS, which
// copies it in another source file, cannot copy an empty template.
constinit const DialogTemplate FILE_INFO_DIALOG_TEMPLATE = {
    IDD_FILEINFO,    "File Statistics",          0, 0, 190, 105, FS_DLGBORDER,
    FILE_INFO_ITEMS, std::size(FILE_INFO_ITEMS),
};

// The Select Font dialog: the typefaces, the sizes of the one picked with a field
// to type another, and the Bold and Italic attributes. Dialog units, y from the
// bottom.
#include <iterator>

#include "platform/dialog.h"
#include "resources/dialog_templates_fonts.h"
#include "resources/ids.h"

namespace {

constexpr USHORT ID_LABEL = 0xFFFF;

const DialogItemTemplate FONT_ITEMS[] = {
    {ControlKind::Static, ID_LABEL, "Typeface", 6, 100, 120, 8, SS_TEXT | DT_LEFT},
    {ControlKind::ListBox, IDL_FONTFACES, nullptr, 6, 28, 120, 72, WS_TABSTOP | WS_GROUP},
    {ControlKind::Static, ID_LABEL, "Size", 132, 100, 44, 8, SS_TEXT | DT_LEFT},
    {ControlKind::EntryField, IDE_FONTSIZE, "", 132, 90, 44, 8,
     ES_LEFT | ES_MARGIN | WS_TABSTOP | WS_GROUP},
    {ControlKind::ListBox, IDL_FONTSIZES, nullptr, 132, 28, 44, 58, WS_TABSTOP | WS_GROUP},
    {ControlKind::CheckBox, IDC_FONTBOLD, "Bold", 184, 88, 44, 10, WS_TABSTOP | WS_GROUP},
    {ControlKind::CheckBox, IDC_FONTITALIC, "Italic", 184, 76, 44, 10, WS_TABSTOP},
    {ControlKind::Button, DID_OK, "OK", 6, 6, 40, 14, BS_DEFAULT | WS_TABSTOP | WS_GROUP},
    {ControlKind::Button, DID_CANCEL, "Cancel", 52, 6, 40, 14, WS_TABSTOP},
    {ControlKind::Static, ID_LABEL, "Pick a size, or type 4 to 144", 98, 9, 132, 8,
     SS_TEXT | DT_LEFT},
};

}  // namespace

constinit const DialogTemplate FONT_DIALOG_TEMPLATE = {
    IDD_FONT, "Select Font", 0, 0, 234, 114, FS_DLGBORDER, FONT_ITEMS, std::size(FONT_ITEMS),
};

// The Select Font dialog: the typefaces, the sizes of the one picked, and the
// Bold and Italic attributes. Dialog units, y from the bottom.
#include <iterator>

#include "platform/dialog.h"
#include "resources/dialog_templates_fonts.h"
#include "resources/ids.h"

namespace {

constexpr USHORT ID_LABEL = 0xFFFF;

const DialogItemTemplate FONT_ITEMS[] = {
    {ControlKind::Static, ID_LABEL, "Typeface", 6, 100, 120, 8, SS_TEXT | DT_LEFT},
    {ControlKind::ListBox, IDL_FONTFACES, nullptr, 6, 28, 120, 72, WS_TABSTOP | WS_GROUP},
    {ControlKind::Static, ID_LABEL, "Size", 132, 100, 36, 8, SS_TEXT | DT_LEFT},
    {ControlKind::ListBox, IDL_FONTSIZES, nullptr, 132, 28, 36, 72, WS_TABSTOP | WS_GROUP},
    {ControlKind::CheckBox, IDC_FONTBOLD, "Bold", 176, 88, 48, 10, WS_TABSTOP | WS_GROUP},
    {ControlKind::CheckBox, IDC_FONTITALIC, "Italic", 176, 76, 48, 10, WS_TABSTOP},
    {ControlKind::Button, DID_OK, "OK", 6, 6, 40, 14, BS_DEFAULT | WS_TABSTOP | WS_GROUP},
    {ControlKind::Button, DID_CANCEL, "Cancel", 52, 6, 40, 14, WS_TABSTOP},
};

}  // namespace

constinit const DialogTemplate FONT_DIALOG_TEMPLATE = {
    IDD_FONT, "Select Font", 0, 0, 230, 114, FS_DLGBORDER, FONT_ITEMS, std::size(FONT_ITEMS),
};

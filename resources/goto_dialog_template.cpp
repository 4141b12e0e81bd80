// The Go To dialog: a line or an offset to show. Its prompt and hint are set for
// the display it is opened in. Dialog units, y from the bottom.
#include <iterator>

#include "platform/dialog.h"
#include "resources/dialog_templates_goto.h"
#include "resources/ids.h"

namespace {

const DialogItemTemplate GOTO_ITEMS[] = {
    {ControlKind::Static, IDT_GOTOPROMPT, "", 6, 46, 60, 8, SS_TEXT | DT_LEFT},
    {ControlKind::EntryField, IDE_GOTOTEXT, "", 70, 46, 142, 8,
     ES_AUTOSCROLL | ES_MARGIN | WS_TABSTOP | WS_GROUP},
    {ControlKind::Static, IDT_GOTOHINT, "", 6, 28, 208, 8, SS_TEXT | DT_LEFT},
    {ControlKind::Button, DID_OK, "OK", 66, 4, 38, 13, BS_DEFAULT | WS_TABSTOP | WS_GROUP},
    {ControlKind::Button, DID_CANCEL, "Cancel", 116, 4, 38, 13, WS_TABSTOP},
};

}  // namespace

constinit const DialogTemplate GOTO_DIALOG_TEMPLATE = {
    IDD_GOTO, "Go To", 0, 0, 220, 64, FS_DLGBORDER, GOTO_ITEMS, std::size(GOTO_ITEMS),
};

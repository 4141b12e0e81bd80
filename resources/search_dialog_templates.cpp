// The Search dialog (what to find, the direction, upper and lower case, whether
// the text is a regular expression or hex bytes) and the window a long search
// shows. Dialog units, y from the bottom.
#include <iterator>

#include "platform/dialog.h"
#include "resources/dialog_templates_search.h"
#include "resources/ids.h"

namespace {

// Describes the search dialog and the progress window as constant control tables, each wrapped in
// a DialogTemplate that takes its row count from the table itself. Rows that share ID_LABEL are
// fixed captions, while controls with an id of their own can be addressed one by one. WS_GROUP
// marks where a group of controls starts, so the order of the rows is part of the behaviour.
constexpr USHORT ID_LABEL = 0xFFFF;

// Direction and case are two separate radio groups: Forward and Match each carry WS_GROUP, so
// choosing Ignore leaves Backward selected. The rows hold no checked state, so the initial choices
// have to be set on the open dialog.
const DialogItemTemplate FIND_ITEMS[] = {
    {ControlKind::Static, ID_LABEL, "Search for...", 6, 86, 55, 8, SS_TEXT | DT_LEFT},
    {ControlKind::EntryField, IDE_SEARCHTEXT, "", 62, 86, 131, 8,
     ES_AUTOSCROLL | ES_MARGIN | WS_TABSTOP | WS_GROUP},
    {ControlKind::Static, ID_LABEL, "Direction", 7, 65, 39, 8, SS_TEXT | DT_LEFT},
    {ControlKind::RadioButton, IDB_FORWARD, "Forward", 90, 63, 54, 13, WS_TABSTOP | WS_GROUP},
    {ControlKind::RadioButton, IDB_BACKWARD, "Backward", 140, 63, 54, 13, 0},
    {ControlKind::Static, ID_LABEL, "Upper/Lower Case", 7, 46, 80, 8, SS_TEXT | DT_LEFT},
    {ControlKind::RadioButton, IDB_MATCHCASE, "Match", 90, 44, 54, 12, WS_TABSTOP | WS_GROUP},
    {ControlKind::RadioButton, IDB_IGNORECASE, "Ignore", 140, 44, 54, 12, 0},
    {ControlKind::CheckBox, IDC_REGEX, "Regular expression", 7, 26, 90, 10, WS_TABSTOP | WS_GROUP},
    {ControlKind::CheckBox, IDC_HEXBYTES, "Hex bytes", 120, 26, 74, 10, WS_TABSTOP},
    {ControlKind::Button, DID_OK, "OK", 56, 4, 38, 13, BS_DEFAULT | WS_TABSTOP | WS_GROUP},
    {ControlKind::Button, DID_CANCEL, "Cancel", 106, 4, 38, 13, WS_TABSTOP},
};

// Both text lines start empty and have their own ids so that they can be filled at run time.
// Cancel is the only button and the default, so Enter presses it too; at x 81 and 38 wide it is
// centred on 100, half the window's width.
const DialogItemTemplate SEARCHING_ITEMS[] = {
    {ControlKind::Static, IDT_SEARCHINGFOR, "", 6, 36, 188, 8, SS_TEXT | DT_LEFT},
    {ControlKind::Static, IDT_SEARCHPROGRESS, "", 6, 24, 188, 8, SS_TEXT | DT_LEFT},
    {ControlKind::Button, DID_CANCEL, "Cancel", 81, 4, 38, 13, BS_DEFAULT | WS_TABSTOP | WS_GROUP},
};

}  // namespace

constinit const DialogTemplate FIND_DIALOG_TEMPLATE = {
    IDD_FIND, "Search", 0, 0, 200, 106, FS_DLGBORDER, FIND_ITEMS, std::size(FIND_ITEMS),
};

constinit const DialogTemplate SEARCHING_DIALOG_TEMPLATE = {
    IDD_SEARCHING,
    "Searching",
    0,
    0,
    200,
    50,
    FS_DLGBORDER,
    SEARCHING_ITEMS,
    std::size(SEARCHING_ITEMS),
};

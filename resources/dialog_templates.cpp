// The program's dialog templates: positions and sizes in dialog units, y from the
// bottom of the dialog, texts in code page 850.
#include "resources/dialog_templates.h"

#include <iterator>

#include "platform/dialog.h"
#include "resources/dialog_templates_fileinfo.h"
#include "resources/dialog_templates_fonts.h"
#include "resources/dialog_templates_goto.h"
#include "resources/dialog_templates_open.h"
#include "resources/dialog_templates_options.h"
#include "resources/dialog_templates_print.h"
#include "resources/dialog_templates_search.h"
#include "resources/ids.h"

namespace {

// The Reading window: the name of the file being read, over the lower right
// corner of the main window. Its position is set when it is shown.
const DialogItemTemplate READING_ITEMS[] = {
    {ControlKind::Static, 111, "", 2, 2, 200, 8, SS_TEXT | DT_CENTER | DT_VCENTER},
};

}  // namespace

const DialogTemplate PROGRAM_DIALOGS[] = {
    {IDD_READING, "Reading", 0, 0, 204, 12, FS_DLGBORDER, READING_ITEMS, std::size(READING_ITEMS)},
    PRINTER_SETUP_DIALOG_TEMPLATE,
    PRINTING_DIALOG_TEMPLATE,
    FONT_DIALOG_TEMPLATE,
    TAB_DIALOG_TEMPLATE,
    SAVE_OPTIONS_DIALOG_TEMPLATE,
    FILE_INFO_DIALOG_TEMPLATE,
    OPEN_DIALOG_TEMPLATE,
    FIND_DIALOG_TEMPLATE,
    SEARCHING_DIALOG_TEMPLATE,
    GOTO_DIALOG_TEMPLATE,
};

const std::size_t PROGRAM_DIALOG_COUNT = std::size(PROGRAM_DIALOGS);

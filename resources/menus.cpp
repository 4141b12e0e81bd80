// The main window's menu bar (menu id 1): six pull-downs with their items. An
// item's key column names every key that reaches it: the function keys first,
// then the keys this desktop's programs use.
#include <iterator>

#include "resources/ids.h"
#include "resources/tables.h"

namespace {

// Items whose state depends on a document or a selection carry MIA_DISABLED's
// value in their style field and 0 in their attribute field; the window layer,
// not this table, decides whether that greys them before their pull-down first
// opens and SetMenuState takes over.
constexpr USHORT STYLE_DISABLED_VALUE = MIA_DISABLED;
constexpr USHORT STYLE_PULLDOWN = MIS_SUBMENU | MIS_TEXT;

constexpr MenuItemTemplate Text(USHORT id, const char* text) {
  return {id, MIS_TEXT, 0, text, nullptr, 0};
}
constexpr MenuItemTemplate DisabledValue(USHORT id, const char* text) {
  return {id, STYLE_DISABLED_VALUE, 0, text, nullptr, 0};
}
constexpr MenuItemTemplate Separator() {
  return {0, MIS_SEPARATOR, MIA_DISABLED, nullptr, nullptr, 0};
}

const MenuItemTemplate FILE_ITEMS[] = {
    Text(IDM_OPEN, "~Open...\tCtrl+O"),
    Separator(),
    DisabledValue(IDM_CLEAR, "~Clear"),
    DisabledValue(IDM_FILEINFO, "~FileInfo"),
    DisabledValue(IDM_RELOAD, "~Reload\tF5, Ctrl+R"),
    Separator(),
    Text(IDM_FILEPRINT, "~Print"),
    Separator(),
    Text(IDM_EXIT, "E~xit\tF3, Ctrl+Q"),
};

const MenuItemTemplate EDIT_ITEMS[] = {
    DisabledValue(IDM_COPY, "~Copy\tCtrl+Ins, Ctrl+C"),
    DisabledValue(IDM_EDITPRINT, "~Print"),
    Separator(),
    Text(IDM_MARK, "~Mark"),
    Text(IDM_SELECTALL, "~Select All\tCtrl+A"),
};

const MenuItemTemplate VIEW_ITEMS[] = {
    Text(IDM_ASCIIDISPLAY, "~ASCII Display"),
    Text(IDM_7BITDISPLAY, "7 ~Bit Display"),
    Text(IDM_UTF8DISPLAY, "~UTF-8 Display"),
    Text(IDM_HEXDISPLAY, "~Hex Display"),
    Text(IDM_LINENUMBERS, "~Line Numbers"),
    Text(IDM_STATUSLINE, "~Status Line"),
    DisabledValue(IDM_RAWBYTES, "~Raw Bytes"),
    Separator(),
    DisabledValue(IDM_FOLLOW, "Follow ~End\tF"),
};

const MenuItemTemplate OPTIONS_ITEMS[] = {
    Text(IDM_FONT, "~Font..."),
    Text(IDM_TABS, "~Tabs..."),
    Text(IDM_PRINTERSETUP, "~Printer Setup..."),
    Separator(),
    Text(IDM_RESTOREDEFAULTS, "Restore ~Defaults"),
    Text(IDM_SAVE, "~Save..."),
};

const MenuItemTemplate SEARCH_ITEMS[] = {
    DisabledValue(IDM_FIND, "~Find...\tF7, Ctrl+F"),
    DisabledValue(IDM_NEXT, "~Next\tF8, Ctrl+G"),
    DisabledValue(IDM_REVERSE, "~Reverse\tF9, Ctrl+Shift+G"),
    Separator(),
    DisabledValue(IDM_GOTO, "~Go To...\tCtrl+L"),
};

const MenuItemTemplate HELP_ITEMS[] = {
    Text(IDM_EXTENDEDHELP, "~Extended Help\tF1"),
    Text(IDM_ABOUT, "~About..."),
};

template <std::size_t N>
constexpr MenuItemTemplate PullDown(USHORT id, const char* text,
                                    const MenuItemTemplate (&items)[N]) {
  return {id, STYLE_PULLDOWN, 0, text, items, N};
}

const MenuItemTemplate MENU_BAR[] = {
    PullDown(IDM_FILEMENU, "~File", FILE_ITEMS),
    PullDown(IDM_EDITMENU, "~Edit", EDIT_ITEMS),
    PullDown(IDM_VIEWMENU, "~View", VIEW_ITEMS),
    PullDown(IDM_OPTIONSMENU, "~Options", OPTIONS_ITEMS),
    PullDown(IDM_SEARCHMENU, "~Search", SEARCH_ITEMS),
    PullDown(IDM_HELPMENU, "~Help", HELP_ITEMS),
};

}  // namespace

const MenuTemplate PROGRAM_MENUS[] = {
    {ID_RESOURCE, MENU_BAR, std::size(MENU_BAR)},
};
const std::size_t PROGRAM_MENU_COUNT = std::size(PROGRAM_MENUS);

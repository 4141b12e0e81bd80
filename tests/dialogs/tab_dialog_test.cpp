// The Set Tab dialog on the program's main window: what it accepts, what it
// rejects with a box, and the view following a new interval.
#include "dialogs/tab_dialog.h"

#include <gtest/gtest.h>

#include "resources/dialog_templates_options.h"
#include "resources/ids.h"
#include "settings/view_state.h"
#include "tests/app/main_window_fixture.h"
#include "tests/support/dialog_script.h"

namespace {

class TabDialogTest : public MainWindowTest {};

TEST_F(TabDialogTest, AcceptsZeroToThirtyAndRejectsTheRestWithABox) {
  const struct {
    const char* typed;
    int interval;  // afterwards; 8 when nothing was stored
    bool staysOpen;
    bool box;
  } cases[] = {
      {"0", 0, false, false},  {"30", 30, false, false}, {"7", 7, false, false},
      {"31", 8, true, true},   {"-5", 8, true, true},    {"99", 8, true, true},
      {"ab", 0, false, false},  // no digits read as 0
      {"", 8, true, false},     // an empty field is ignored without a word
      {" 4", 4, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("typed \"") + c.typed + "\"");
    displayOptions.tabInterval = 8;
    boxes.clear();
    bool open = false;
    std::string shown;
    RunDialog(TABSETDLG, IDD_TABS, hwndClient, [&](HWND dlg) {
      shown = ItemText(dlg, IDE_TABINTERVAL);
      EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), WinWindowFromID(dlg, IDE_TABINTERVAL));
      WinSetDlgItemText(dlg, IDE_TABINTERVAL, c.typed);
      PressButton(dlg, DID_OK);
      open = WinIsWindowVisible(dlg);
      if (open) {
        EXPECT_EQ(ItemText(dlg, IDE_TABINTERVAL), c.typed);  // the text stays as typed
        PressButton(dlg, DID_CANCEL);
      }
    });
    EXPECT_EQ(shown, "8");
    EXPECT_EQ(displayOptions.tabInterval, c.interval);
    EXPECT_EQ(open, c.staysOpen);
    ASSERT_EQ(boxes.size(), c.box ? 1u : 0u);
    if (c.box) {
      EXPECT_EQ(boxes[0].text, "Tab setting must be between 0 and 30");
      EXPECT_EQ(boxes[0].caption, "Scanlet");
      EXPECT_EQ(boxes[0].style, MB_OK | MB_ICONASTERISK);
    }
  }
}

TEST_F(TabDialogTest, FieldTakesTwoCharacters) {
  RunDialog(TABSETDLG, IDD_TABS, hwndClient, [&](HWND dlg) {
    WinSetDlgItemText(dlg, IDE_TABINTERVAL, "123");
    EXPECT_EQ(ItemText(dlg, IDE_TABINTERVAL), "12");
    PressButton(dlg, DID_CANCEL);
  });
  EXPECT_EQ(displayOptions.tabInterval, 8);
}

TEST_F(TabDialogTest, NewIntervalWidensTheViewsRange) {
  Open("\t\t\tx\n");
  std::int64_t before = View().docWidth;
  RunDialog(TABSETDLG, IDD_TABS, hwndClient, [&](HWND dlg) {
    WinSetDlgItemText(dlg, IDE_TABINTERVAL, "30");
    PressButton(dlg, DID_OK);
  });
  EXPECT_GT(View().docWidth, before);
  // Cancel changes nothing, whatever was typed.
  std::int64_t wide = View().docWidth;
  RunDialog(TABSETDLG, IDD_TABS, hwndClient, [&](HWND dlg) {
    WinSetDlgItemText(dlg, IDE_TABINTERVAL, "1");
    PressButton(dlg, DID_CANCEL);
  });
  EXPECT_EQ(displayOptions.tabInterval, 30);
  EXPECT_EQ(View().docWidth, wide);
}

}  // namespace

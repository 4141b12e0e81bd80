// The Printer Setup dialog driven as the user would: what it shows, what OK
// stores and what Cancel leaves.
#include "dialogs/printer_setup_dialog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "platform/dialog.h"
#include "platform/dialog_testing.h"
#include "platform/resources.h"
#include "platform/testing.h"
#include "resources/dialog_templates_print.h"
#include "resources/ids.h"
#include "resources/resources.h"
#include "settings/options.h"
#include "tests/support/dialog_script.h"

namespace {

// Runs the Printer Setup dialog over a small main window and checks how values move between the
// global printerOptions and the dialog's controls. The fixture saves printerOptions, fills it with
// known values and puts it back afterwards. Each test hands Run a function that works the open
// dialog and ends it with OK or Cancel, then most look at what printerOptions holds. ClientProc
// leaves every message to the default handling.
MRESULT ClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// Replaces the text of a field as the user types it, text limit and all.
void Type(HWND dlg, USHORT id, const char* text) {
  // The focus must be set first: PlatformTypeText is given the dialog, not the field, so the
  // characters go to whichever control has the focus.
  WinSetFocus(HWND_DESKTOP, WinWindowFromID(dlg, id));
  WinSetDlgItemText(dlg, id, "");
  PlatformTypeText(dlg, text);
}

class PrinterSetupDialogTest : public testing::Test {
 protected:
  void SetUp() override {
    HAB hab = WinInitialize(0);
    ASSERT_NE(hab, 0u);
    WinCreateMsgQueue(hab, 0);
    DosRegisterResources(&ProgramResources());
    WinRegisterClass(hab, "SetupTestClient", ClientProc, 0, 0);
    ULONG flags = FCF_TITLEBAR;
    frame = WinCreateStdWindow(HWND_DESKTOP, 0, &flags, "SetupTestClient", "Main", 0, NULLHANDLE, 0,
                               &client);
    ASSERT_NE(frame, nullptr);
    WinSetWindowPos(frame, nullptr, 100, 80, 640, 480, SWP_SIZE | SWP_MOVE | SWP_SHOW);
    // The options are global, so the copy is taken before the known values go in; TearDown writes
    // it back.
    saved = printerOptions;
    printerOptions = PrinterOptions{80, 56, 1, 2, 0, 1, 0, 1, {}};
    std::strcpy(printerOptions.setupString, "\\027E");
  }
  void TearDown() override {
    printerOptions = saved;
    WinDestroyWindow(frame);
    PlatformRunUntilIdle(200);
  }
  void Run(std::function<void(HWND)> actions) {
    // The same result, 1, is expected after OK and after Cancel, so it does not tell which button
    // was pressed.
    EXPECT_EQ(RunDialog(PRINTSETUPDLG, IDD_PRINTERSETUP, client, std::move(actions)), 1u);
  }

  HWND frame = nullptr;
  HWND client = nullptr;
  PrinterOptions saved{};
};

TEST_F(PrinterSetupDialogTest, ShowsTheWorkingOptions) {
  Run([](HWND dlg) {
    EXPECT_EQ(ItemText(dlg, IDE_SETUPSTRING), "\\027E");
    EXPECT_EQ(ItemText(dlg, IDE_CHARSPERLINE), "80");
    EXPECT_EQ(ItemText(dlg, IDE_LINESPERPAGE), "56");
    EXPECT_EQ(ItemText(dlg, IDE_COPIES), "1");
    EXPECT_TRUE(IsChecked(dlg, IDC_PAGEHEADER));
    EXPECT_FALSE(IsChecked(dlg, IDC_WRAPLINES));
    EXPECT_TRUE(IsChecked(dlg, IDC_PAGEEJECT));
    EXPECT_FALSE(IsChecked(dlg, IDR_LPT1));
    EXPECT_TRUE(IsChecked(dlg, IDR_LPT2));
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), WinWindowFromID(dlg, IDE_SETUPSTRING));
    PressButton(dlg, DID_CANCEL);
  });
}

// The options carry over from one case to the next. The empty text comes after "12x" has stored
// 12, so finding 0 shows that an empty field is stored as 0 and not skipped.
TEST_F(PrinterSetupDialogTest, NumbersAreReadAsTyped) {
  struct Case {
    const char* typed;
    SHORT stored;
  } cases[] = {{"abc", 0}, {"-5", -5}, {"12x", 12}, {"", 0}, {"1234", 123}, {" 7", 7}};
  for (const Case& c : cases) {
    Run([&](HWND dlg) {
      Type(dlg, IDE_CHARSPERLINE, c.typed);
      Type(dlg, IDE_LINESPERPAGE, c.typed);
      Type(dlg, IDE_COPIES, c.typed);
      PressButton(dlg, DID_OK);
    });
    EXPECT_EQ(printerOptions.charsPerLine, c.stored) << c.typed;
    EXPECT_EQ(printerOptions.linesPerPage, c.stored) << c.typed;
    // Two characters fit the copies field.
    SHORT copies = std::strcmp(c.typed, "1234") == 0 ? 12 : c.stored;
    EXPECT_EQ(printerOptions.copies, copies) << c.typed;
  }
}

TEST_F(PrinterSetupDialogTest, OkStoresEveryControl) {
  std::memset(printerOptions.setupString, 'z', sizeof printerOptions.setupString);
  printerOptions.setupString[57] = 0;
  Run([](HWND dlg) {
    Type(dlg, IDE_SETUPSTRING, "\\027&dD");
    // A click flips a box: the header goes from 1 to 0 and wrapping from 0 to 1. Page eject is not
    // clicked and must stay 1.
    WinSendDlgItemMsg(dlg, IDC_PAGEHEADER, BM_CLICK, 0, 0);
    WinSendDlgItemMsg(dlg, IDC_WRAPLINES, BM_CLICK, 0, 0);
    WinSendDlgItemMsg(dlg, IDR_LPT3, BM_CLICK, 0, 0);
    PressButton(dlg, DID_OK);
  });
  // The new string has seven characters and its terminator at index 7, so index 8 is the first
  // byte that must still hold the old filling.
  EXPECT_STREQ(printerOptions.setupString, "\\027&dD");
  // The bytes behind the terminator keep what they held.
  EXPECT_EQ(printerOptions.setupString[8], 'z');
  EXPECT_EQ(printerOptions.pageHeader, 0);
  EXPECT_EQ(printerOptions.wrapLines, 1);
  EXPECT_EQ(printerOptions.pageEject, 1);
  EXPECT_EQ(printerOptions.printerPort, 3);
}

TEST_F(PrinterSetupDialogTest, SetupStringKeepsFiftySevenCharacters) {
  Run([](HWND dlg) {
    Type(dlg, IDE_SETUPSTRING, std::string(60, 'q').c_str());
    // Of 60 characters typed the field takes 58, one more than OK stores.
    EXPECT_EQ(ItemText(dlg, IDE_SETUPSTRING).size(), 58u);
    PressButton(dlg, DID_OK);
  });
  EXPECT_EQ(std::string(printerOptions.setupString), std::string(57, 'q'));
}

TEST_F(PrinterSetupDialogTest, CancelLeavesEverything) {
  PrinterOptions before = printerOptions;
  Run([](HWND dlg) {
    Type(dlg, IDE_SETUPSTRING, "changed");
    Type(dlg, IDE_COPIES, "9");
    WinSendDlgItemMsg(dlg, IDC_PAGEEJECT, BM_CLICK, 0, 0);
    WinSendDlgItemMsg(dlg, IDR_LPT1, BM_CLICK, 0, 0);
    PressButton(dlg, DID_CANCEL);
  });
  // Compares the whole record, so a change behind the setup string's terminator would show as
  // well.
  EXPECT_EQ(std::memcmp(&before, &printerOptions, sizeof before), 0);
}

}  // namespace

// The Printer Setup dialog driven as the user would: what it shows, what OK
// stores and what Cancel leaves.
#include "print/printer_setup_dialog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "settings/options.h"
#include "platform/dialog.h"
#include "platform/dialog_testing.h"
#include "platform/resources.h"
#include "platform/testing.h"
#include "resources/dialog_templates_print.h"
#include "resources/ids.h"
#include "resources/resources.h"

namespace {

// These tests run the real modal dialog against a known set of options. The fixture puts up a main
// window and fills the global printerOptions. Run stores a script and opens the dialog through
// ScriptedDlg, where a timer hands the script the live dialog window. The script reads, types and
// clicks, and has to finish by pressing a button that closes the dialog, because Run waits in
// WinDlgBox until then. What OK or Cancel did is read from printerOptions afterwards.
MRESULT ClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// Global because a window procedure cannot carry captures; Run sets it before the dialog opens.
std::function<void(HWND)> script;

// Passes messages on to PRINTSETUPDLG and starts the timer only after WM_INITDLG has been handled,
// so the script finds the controls already filled.
MRESULT ScriptedDlg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_TIMER && SHORT1FROMMP(mp1) == 77) {
    // A timer keeps firing until stopped, so it is stopped first and the script runs once per
    // dialog.
    WinStopTimer(0, hwnd, 77);
    script(hwnd);
    return 0;
  }
  MRESULT result = PRINTSETUPDLG(hwnd, msg, mp1, mp2);
  if (msg == WM_INITDLG) WinStartTimer(0, hwnd, 77, 10);
  // The result has to go back unchanged: for WM_INITDLG it tells the system whether the dialog set
  // the focus itself.
  return result;
}

std::string Text(HWND dlg, USHORT id) {
  char text[100] = "";
  WinQueryDlgItemText(dlg, id, sizeof text, text);
  return text;
}

bool Checked(HWND dlg, USHORT id) {
  return WinSendDlgItemMsg(dlg, id, BM_QUERYCHECK, 0, 0) != 0;
}

void Press(HWND dlg, USHORT id) {
  // Sent, not posted, so the dialog has handled the button when this returns.
  WinSendMsg(dlg, WM_COMMAND, MPFROMSHORT(id), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
}

// Replaces the text of a field as the user types it, text limit and all.
void Type(HWND dlg, USHORT id, const char* text) {
  WinSetFocus(HWND_DESKTOP, WinWindowFromID(dlg, id));
  // Setting text only clears the field; the new text arrives as keystrokes, which is how "1234"
  // ends up as "123" in a field of three characters.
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
    frame = WinCreateStdWindow(HWND_DESKTOP, 0, &flags, "SetupTestClient", "Main", 0, NULLHANDLE,
                               0, &client);
    ASSERT_NE(frame, nullptr);
    WinSetWindowPos(frame, nullptr, 100, 80, 640, 480, SWP_SIZE | SWP_MOVE | SWP_SHOW);
    saved = printerOptions;
    // Port 2, page header and page eject on, wrapping off: the mix of states shows up a control
    // tied to the wrong option.
    printerOptions = PrinterOptions{80, 56, 1, 2, 0, 1, 0, 1, {}};
    std::strcpy(printerOptions.setupString, "\\027E");
  }
  void TearDown() override {
    printerOptions = saved;
    WinDestroyWindow(frame);
    PlatformRunUntilIdle(200);
  }
  void Run(std::function<void(HWND)> actions) {
    script = std::move(actions);
    // The result is 1 for Cancel as well as OK, so only printerOptions tells the two apart.
    EXPECT_EQ(WinDlgBox(HWND_DESKTOP, client, ScriptedDlg, NULLHANDLE, IDD_PRINTERSETUP, nullptr),
              1u);
  }

  HWND frame = nullptr;
  HWND client = nullptr;
  PrinterOptions saved{};
};

TEST_F(PrinterSetupDialogTest, ShowsTheWorkingOptions) {
  Run([](HWND dlg) {
    EXPECT_EQ(Text(dlg, IDE_SETUPSTRING), "\\027E");
    EXPECT_EQ(Text(dlg, IDE_CHARSPERLINE), "80");
    EXPECT_EQ(Text(dlg, IDE_LINESPERPAGE), "56");
    EXPECT_EQ(Text(dlg, IDE_COPIES), "1");
    EXPECT_TRUE(Checked(dlg, IDC_PAGEHEADER));
    EXPECT_FALSE(Checked(dlg, IDC_WRAPLINES));
    EXPECT_TRUE(Checked(dlg, IDC_PAGEEJECT));
    EXPECT_FALSE(Checked(dlg, IDR_LPT1));
    EXPECT_TRUE(Checked(dlg, IDR_LPT2));
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), WinWindowFromID(dlg, IDE_SETUPSTRING));
    Press(dlg, DID_CANCEL);
  });
}

TEST_F(PrinterSetupDialogTest, NumbersAreReadAsTyped) {
  struct Case {
    const char* typed;
    // Reading stops at the first character that is no digit: "12x" gives 12, "abc" gives 0, and -5
    // is stored without a range check.
    SHORT stored;
  } cases[] = {{"abc", 0}, {"-5", -5}, {"12x", 12}, {"", 0}, {"1234", 123}, {" 7", 7}};
  for (const Case& c : cases) {
    Run([&](HWND dlg) {
      Type(dlg, IDE_CHARSPERLINE, c.typed);
      Type(dlg, IDE_LINESPERPAGE, c.typed);
      Type(dlg, IDE_COPIES, c.typed);
      Press(dlg, DID_OK);
    });
    EXPECT_EQ(printerOptions.charsPerLine, c.stored) << c.typed;
    EXPECT_EQ(printerOptions.linesPerPage, c.stored) << c.typed;
    // Two characters fit the copies field.
    SHORT copies = std::strcmp(c.typed, "1234") == 0 ? 12 : c.stored;
    EXPECT_EQ(printerOptions.copies, copies) << c.typed;
  }
}

TEST_F(PrinterSetupDialogTest, OkStoresEveryControl) {
  // The old string is 57 z's, longer than the new one. The seven characters typed put their
  // terminator at index 7, so index 8 must still hold a z.
  std::memset(printerOptions.setupString, 'z', sizeof printerOptions.setupString);
  printerOptions.setupString[57] = 0;
  Run([](HWND dlg) {
    Type(dlg, IDE_SETUPSTRING, "\\027&dD");
    WinSendDlgItemMsg(dlg, IDC_PAGEHEADER, BM_CLICK, 0, 0);
    WinSendDlgItemMsg(dlg, IDC_WRAPLINES, BM_CLICK, 0, 0);
    WinSendDlgItemMsg(dlg, IDR_LPT3, BM_CLICK, 0, 0);
    Press(dlg, DID_OK);
  });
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
    // Of 60 characters typed the field takes 58, and OK stores 57 of them plus the terminator.
    EXPECT_EQ(Text(dlg, IDE_SETUPSTRING).size(), 58u);
    Press(dlg, DID_OK);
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
    Press(dlg, DID_CANCEL);
  });
  EXPECT_EQ(std::memcmp(&before, &printerOptions, sizeof before), 0);
}

}  // namespace

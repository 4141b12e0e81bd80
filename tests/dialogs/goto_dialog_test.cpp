// The Go To dialog: what it reads as a line, an offset or a percentage, what it
// refuses with which message, and that a refusal keeps it open and changes nothing.
#include "dialogs/goto_dialog.h"

#include <gtest/gtest.h>

#include "resources/dialog_templates_goto.h"
#include "resources/ids.h"
#include "tests/app/main_window_fixture.h"
#include "tests/support/dialog_script.h"

namespace {

// Each row goes through ReadGoToText once and all four results are compared. An accepted row must
// therefore leave errorId 0 and the argument empty, and a refused one must give kind NONE and
// value 0.
TEST(GoToText, ReadsALineAnOffsetOrAPercentage) {
  // Lines run from 1 to 3000 and offsets from 0 to 99999, one below the size. A percentage is
  // taken of the size: 50% gives 50000, while 100% is held to 99999.
  const GoToLimits text{3000, 100000, false};
  const GoToLimits reading{3000, 100000, true};
  // The size does not fit in 32 bits, so a truncated offset or percentage would show: 50% must
  // give 0x80000008, and the last valid offset is 0x10000000F.
  const GoToLimits big{0, 0x100000010, false};  // 4 GiB and 16 bytes
  struct Case {
    const char* typed;
    // Chooses offsets over lines, not the number base: "1234" is still decimal here. A 0x prefix
    // or a colon makes the digits hexadecimal, and a group after a colon counts as four digits, so
    // "1:0" is 0x10000.
    bool hex;
    GoToLimits limits;
    GoToKind kind;
    std::uint64_t value;
    ULONG errorId;
    // The highest value allowed, in decimal even if the user typed hexadecimal: 4294967311 is
    // 0x10000000F.
    const char* argument;
  } cases[] = {
      {"7", false, text, GoToKind::LINE, 7, 0, ""},
      {"  3000 ", false, text, GoToKind::LINE, 3000, 0, ""},
      {"3001", false, text, GoToKind::NONE, 0, IDS_GOTOLINERANGE, "3000"},
      {"0", false, text, GoToKind::NONE, 0, IDS_GOTOLINERANGE, "3000"},
      {"3001", false, reading, GoToKind::LINE, 3001, 0, ""},  // reached once it is read
      {"", false, text, GoToKind::NONE, 0, IDS_GOTONOLINE, ""},
      {"0x10", false, text, GoToKind::NONE, 0, IDS_GOTONOLINE, ""},
      {"-5", false, text, GoToKind::NONE, 0, IDS_GOTONOLINE, ""},
      {"12a", false, text, GoToKind::NONE, 0, IDS_GOTONOLINE, ""},
      {"50%", false, text, GoToKind::OFFSET, 50000, 0, ""},
      {"0%", false, text, GoToKind::OFFSET, 0, 0, ""},
      {"100 %", false, text, GoToKind::OFFSET, 99999, 0, ""},  // the last byte
      {"101%", false, text, GoToKind::NONE, 0, IDS_GOTOPERCENTRANGE, ""},
      {"%", false, text, GoToKind::NONE, 0, IDS_GOTONOLINE, ""},
      {"1234", true, text, GoToKind::OFFSET, 1234, 0, ""},
      {"0x4D2", true, text, GoToKind::OFFSET, 1234, 0, ""},
      {"0X4d2", true, text, GoToKind::OFFSET, 1234, 0, ""},
      {"0000:04D2", true, text, GoToKind::OFFSET, 1234, 0, ""},
      {"1:0", true, text, GoToKind::OFFSET, 0x10000, 0, ""},
      {"99999", true, text, GoToKind::OFFSET, 99999, 0, ""},
      {"100000", true, text, GoToKind::NONE, 0, IDS_GOTOOFFSETRANGE, "99999"},
      {"0x", true, text, GoToKind::NONE, 0, IDS_GOTONOOFFSET, ""},
      {"12:34567", true, text, GoToKind::NONE, 0, IDS_GOTONOOFFSET, ""},
      {":12", true, text, GoToKind::NONE, 0, IDS_GOTONOOFFSET, ""},
      {"", true, text, GoToKind::NONE, 0, IDS_GOTONOOFFSET, ""},
      {"0x1FFFFFFFFFFFFFFFF", true, text, GoToKind::NONE, 0, IDS_GOTONOOFFSET, ""},
      // The dump's addresses from 4 GiB on, narrow and wide.
      {"10000:0000", true, big, GoToKind::OFFSET, 0x100000000, 0, ""},
      {"0001:0000:0000", true, big, GoToKind::OFFSET, 0x100000000, 0, ""},
      {"0x10000000F", true, big, GoToKind::OFFSET, 0x10000000F, 0, ""},
      {"0x100000010", true, big, GoToKind::NONE, 0, IDS_GOTOOFFSETRANGE, "4294967311"},
      {"50%", true, big, GoToKind::OFFSET, 0x80000008, 0, ""},
  };
  for (const Case& c : cases) {
    // The mode is part of the trace because some texts, such as "50%" and the empty one, appear in
    // both modes.
    SCOPED_TRACE(std::string(c.typed) + (c.hex ? " in hex" : " in text"));
    GoToAnswer answer = ReadGoToText(c.typed, c.hex, c.limits);
    EXPECT_EQ(answer.target.kind, c.kind);
    EXPECT_EQ(answer.target.value, c.value);
    EXPECT_EQ(answer.errorId, c.errorId);
    EXPECT_EQ(answer.argument, c.argument);
  }
}

class GoToDialogTest : public MainWindowTest {};

TEST_F(GoToDialogTest, ARefusalKeepsTheDialogOpenAndTheTargetUnset) {
  // Three lines, since the final newline does not start a fourth; 4 is the first number out of
  // range.
  Open("one\ntwo\nthree\n");
  GoToRequest request{&Doc().fileBuffer, false, false, {}};
  std::string prompt, hint;
  RunDialog(
      GOTODLG, IDD_GOTO, hwndClient,
      [&](HWND dlg) {
        prompt = ItemText(dlg, IDT_GOTOPROMPT);
        hint = ItemText(dlg, IDT_GOTOHINT);
        EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), WinWindowFromID(dlg, IDE_GOTOTEXT));
        WinSetDlgItemText(dlg, IDE_GOTOTEXT, "4");
        PressButton(dlg, DID_OK);
        EXPECT_TRUE(WinIsWindowVisible(dlg));
        EXPECT_EQ(request.target.kind, GoToKind::NONE);
        WinSetDlgItemText(dlg, IDE_GOTOTEXT, "3");
        // This accepted answer ends the dialog, so the script needs no Cancel.
        PressButton(dlg, DID_OK);
      },
      &request);
  EXPECT_EQ(prompt, "Go to line");
  EXPECT_EQ(hint, "A line number, or a percentage: 50%");
  // Exactly one box: the refused 4 raised it and the accepted 3 added none.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "There is no such line: the lines go from 1 to 3");
  EXPECT_EQ(boxes[0].style, MB_OK | MB_ICONASTERISK);
  EXPECT_EQ(request.target.kind, GoToKind::LINE);
  EXPECT_EQ(request.target.value, 3u);

  request = GoToRequest{&Doc().fileBuffer, true, false, {}};
  ULONG result = RunDialog(
      GOTODLG, IDD_GOTO, hwndClient,
      [&](HWND dlg) {
        prompt = ItemText(dlg, IDT_GOTOPROMPT);
        // A valid offset in this 14-byte document, so only Cancel can be what leaves the target
        // unset.
        WinSetDlgItemText(dlg, IDE_GOTOTEXT, "0x4");
        PressButton(dlg, DID_CANCEL);
      },
      &request);
  EXPECT_EQ(result, static_cast<ULONG>(DID_CANCEL));
  EXPECT_EQ(prompt, "Go to offset");
  EXPECT_EQ(request.target.kind, GoToKind::NONE);
}

}  // namespace

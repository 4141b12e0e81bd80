// The Select Font dialog driven as the user would: what it shows at first, how
// the sizes follow the face, and what OK and Cancel leave behind.
#include "dialogs/font_dialog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/dialog.h"
#include "platform/fonts.h"
#include "platform/fonts_testing.h"
#include "platform/graphics.h"
#include "platform/resources.h"
#include "platform/testing.h"
#include "resources/dialog_templates_fonts.h"
#include "resources/resources.h"
#include "settings/options.h"
#include "tests/support/dialog_script.h"
#include "view/display_metrics.h"
#include "view/fonts.h"
#include "view/measure_text.h"

namespace {

// Drives the font dialog over a fixed list of made-up fonts, so that face and size positions are
// known beforehand. SetUp installs the fonts, then a hook that counts font changes and a responder
// that records message boxes. A test sets the font in use with SelectFont, passes Run a function
// that works the open dialog, and afterwards compares fontChoice, displayOptions and
// displayMetrics. These three are globals shared with the program, so the order of setting,
// copying and restoring them matters.
MRESULT TestClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// Counts calls of fontChangedHook. SetUp sets it to zero after the fonts are listed, so it holds
// just the changes of the test itself.
int fontChanges = 0;
void CountFontChange() {
  ++fontChanges;
}

// A negative selection means nothing is selected and gives an empty string, which also keeps it
// from being used as an index.
std::string SelectedText(HWND dlg, USHORT id) {
  SHORT item = ListSelection(dlg, id);
  return item < 0 ? std::string() : ListItems(dlg, id)[static_cast<std::size_t>(item)];
}

// Selects by position from 0. The tests rely on the dialog reacting to this as to a user's choice,
// for instance by refilling the sizes.
void Pick(HWND dlg, USHORT id, SHORT item) {
  WinSendDlgItemMsg(dlg, id, LM_SELECTITEM, MPFROMSHORT(item), TRUE);
}

// Sizes are in tenths of a point, so 105 is ten and a half. The zeroed struct and the FACESIZE - 1
// limit keep the face name terminated.
FONTMETRICS Font(const char* face, SHORT decipoints, LONG match, SHORT res) {
  FONTMETRICS m{};
  std::strncpy(m.szFacename, face, FACESIZE - 1);
  m.sNominalPointSize = decipoints;
  m.lMatch = match;
  m.sXDeviceRes = res;
  m.sYDeviceRes = res;
  return m;
}

class FontDialogTest : public testing::Test {
 protected:
  void SetUp() override {
    HAB hab = WinInitialize(0);
    ASSERT_NE(hab, 0u);
    WinCreateMsgQueue(hab, 0);
    // Kept so that TearDown can put the earlier resources back.
    previous = DosQueryResources();
    // A copy of the program's resources with the font template as its one dialog. It is a member
    // because its address is registered and must stay valid through the test.
    module = ProgramResources();
    module.dialogs = &FONT_DIALOG_TEMPLATE;
    module.dialogCount = 1;
    DosRegisterResources(&module);
    WinRegisterClass(hab, "FontDialogTestClient", TestClientProc, 0, 0);
    ULONG flags = FCF_TITLEBAR;
    frame = WinCreateStdWindow(HWND_DESKTOP, 0, &flags, "FontDialogTestClient", "Main", 0,
                               NULLHANDLE, 0, &client);
    ASSERT_NE(frame, nullptr);
    WinSetWindowPos(frame, nullptr, 100, 80, 640, 480, SWP_SIZE | SWP_MOVE | SWP_SHOW);

    HPS hps = WinGetPS(client);
    LONG caps[2] = {0, 0};
    // Asks for two values, the horizontal and vertical font resolution. The fonts below use the
    // first for both directions, so they match the device they are listed for.
    DevQueryCaps(GpiQueryDevice(hps), CAPS_HORIZONTAL_FONT_RES, 2, caps);
    auto res = static_cast<SHORT>(caps[0]);
    // A face with a size of ten and a half points lists it as 10, which then
    // names no size of it.
    const FONTMETRICS fonts[] = {
        Font("Test Mono", 80, 1, res),  Font("Test Mono", 100, 2, res),
        Font("Test Mono", 120, 3, res), Font("Test Mono", 140, 4, res),
        Font("Test Sans", 100, 5, res), Font("Test Sans", 200, 6, res),
        Font("Test Odd", 105, 7, res),
    };
    // The list has to be in place before EnumerateFonts reads it. Faces keep this order, so Test
    // Mono is 0, Test Sans 1 and Test Odd 2.
    PlatformSetFontList(fonts, static_cast<LONG>(std::size(fonts)));
    EnumerateFonts(hps);
    WinReleasePS(hps);

    fontChoice = FontChoice{};
    savedOptions = displayOptions;
    fontChanges = 0;
    fontChangedHook = CountFontChange;
    // Answers each message box with OK at once, so no test waits for a user, and keeps the request
    // for checking.
    PlatformSetMessageBoxResponder([this](const MessageBoxRequest& r) {
      boxes.push_back(r);
      return MBID_OK;
    });
  }
  void TearDown() override {
    // The responder holds a pointer to this fixture, so it is removed before the fixture goes.
    PlatformSetMessageBoxResponder({});
    fontChangedHook = nullptr;
    displayOptions = savedOptions;
    PlatformUseDesktopFonts();
    WinDestroyWindow(frame);
    PlatformRunUntilIdle(200);
    // Comes after the window is destroyed and its messages are drained, and before the member
    // module ceases to exist.
    DosRegisterResources(previous);
  }

  // Opens the dialog over the client and hands it to actions, which must end it with OK or Cancel.
  // In these tests the result is 1 for both, so it cannot tell which was pressed.
  ULONG Run(std::function<void(HWND)> actions) {
    return RunDialog(FONTDLG, IDD_FONT, client, std::move(actions));
  }

  const ResourceModule* previous = nullptr;
  ResourceModule module{};
  HWND frame = nullptr;
  HWND client = nullptr;
  DisplayOptions savedOptions{};
  std::vector<MessageBoxRequest> boxes;
};

TEST_F(FontDialogTest, OpensOnTheFontInUseCentredOverTheMainWindow) {
  const struct {
    SHORT face;
    SHORT size;
    // Style bits, which the dialog shows as the two check boxes.
    USHORT selection;
    std::vector<std::string> sizes;
    const char* sizeText;
  } cases[] = {
      {0, 2, FONT_BOLD, {"8", "10", "12", "14"}, "12"},
      {1, 1, FONT_ITALIC, {"10", "20"}, "20"},
      {0, 0, FONT_BOLD | FONT_ITALIC, {"8", "10", "12", "14"}, "8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "face " << c.face << " size " << c.size);
    // Face and size are positions in the lists, not points: face 0 with size 2 is Test Mono 12.
    ASSERT_EQ(SelectFont(client, c.face, c.size, c.selection), 1);
    bool ran = false;
    EXPECT_EQ(Run([&](HWND dlg) {
                ran = true;
                EXPECT_EQ(ListItems(dlg, IDL_FONTFACES),
                          (std::vector<std::string>{"Test Mono", "Test Sans", "Test Odd"}));
                EXPECT_EQ(ListSelection(dlg, IDL_FONTFACES), c.face);
                EXPECT_EQ(ListItems(dlg, IDL_FONTSIZES), c.sizes);
                EXPECT_EQ(SelectedText(dlg, IDL_FONTSIZES), c.sizeText);
                EXPECT_EQ(IsChecked(dlg, IDC_FONTBOLD), (c.selection & FONT_BOLD) != 0);
                EXPECT_EQ(IsChecked(dlg, IDC_FONTITALIC), (c.selection & FONT_ITALIC) != 0);
                EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), WinWindowFromID(dlg, IDL_FONTFACES));
                SWP f, d;
                WinQueryWindowPos(frame, &f);
                WinQueryWindowPos(dlg, &d);
                // Each width is halved on its own in whole numbers. The frame at x = 100 with
                // width 640 has its middle at 420, less half the dialog's width.
                EXPECT_EQ(d.x, f.x + f.cx / 2 - d.cx / 2);
                EXPECT_EQ(d.y, f.y + f.cy / 2 - d.cy / 2);
                PressButton(dlg, DID_CANCEL);
              }),
              1u);
    // Without this check the expectations inside the function could be skipped unnoticed.
    EXPECT_TRUE(ran);
  }
}

// A start builds the first face alone; the dialog offers every face.
TEST_F(FontDialogTest, AfterAStartEveryFaceIsOffered) {
  // Starts up as the program does, after which the dialog has to list the remaining faces itself.
  FontStartUp(frame);
  ASSERT_EQ(SelectFont(client, 0, 1, 0), 1);
  EXPECT_EQ(Run([&](HWND dlg) {
              EXPECT_EQ(ListItems(dlg, IDL_FONTFACES),
                        (std::vector<std::string>{"Test Mono", "Test Sans", "Test Odd"}));
              Pick(dlg, IDL_FONTFACES, 1);
              PressButton(dlg, DID_OK);
            }),
            1u);
  // The second face could be chosen, and the font built for it has id 1.
  EXPECT_EQ(fontChoice.faceIndex, 1);
  EXPECT_EQ(fontChoice.fontId, 1u);
}

TEST_F(FontDialogTest, ChangingTheFaceRefillsTheSizesAndKeepsTheSizeWhereItCan) {
  // The size is kept by its text, not its position: 10 is second in Test Mono but first in Test
  // Sans.
  ASSERT_EQ(SelectFont(client, 0, 1, 0), 1);  // Test Mono 10
  EXPECT_EQ(
      Run([&](HWND dlg) {
        Pick(dlg, IDL_FONTFACES, 1);
        EXPECT_EQ(ListItems(dlg, IDL_FONTSIZES), (std::vector<std::string>{"10", "20"}));
        EXPECT_EQ(SelectedText(dlg, IDL_FONTSIZES), "10");
        Pick(dlg, IDL_FONTSIZES, 1);
        // Test Mono has no 20: its first size stands in.
        Pick(dlg, IDL_FONTFACES, 0);
        EXPECT_EQ(ListItems(dlg, IDL_FONTSIZES), (std::vector<std::string>{"8", "10", "12", "14"}));
        EXPECT_EQ(SelectedText(dlg, IDL_FONTSIZES), "8");
        Pick(dlg, IDL_FONTSIZES, 3);
        // Test Sans has no 14, so its first size is selected, and the next pick moves on to 20.
        // The result is therefore face 1, size 1.
        Pick(dlg, IDL_FONTFACES, 1);
        Pick(dlg, IDL_FONTSIZES, 1);
        PressButton(dlg, DID_OK);
      }),
      1u);
  EXPECT_EQ(fontChoice.faceIndex, 1);
  EXPECT_EQ(fontChoice.sizeIndex, 1);
  EXPECT_EQ(displayOptions.fontFaceIndex, 1);
  EXPECT_EQ(displayOptions.fontSizeIndex, 1);
}

TEST_F(FontDialogTest, OkStoresTheFontWordsAndTheMetricsFollowTheNewFont) {
  ASSERT_EQ(SelectFont(client, 0, 0, 0), 1);  // Test Mono 8
  // A copy by value, since the global metrics change when OK is pressed.
  DisplayMetrics small = displayMetrics;
  // Forty points in tenths. Choosing a size from the list must clear it to 0, or the old typed
  // size would linger in the options.
  displayOptions.fontPointSize = 400;  // a typed size before
  EXPECT_EQ(Run([&](HWND dlg) {
              Pick(dlg, IDL_FONTSIZES, 3);  // 14
              // Sets the check mark by message, without a click, so OK has to read the state of
              // the box itself.
              WinSendDlgItemMsg(dlg, IDC_FONTBOLD, BM_SETCHECK, MPFROMSHORT(1), 0);
              WinSendDlgItemMsg(dlg, IDC_FONTITALIC, BM_SETCHECK, MPFROMSHORT(1), 0);
              PressButton(dlg, DID_OK);
            }),
            1u);
  EXPECT_EQ(displayOptions.fontFaceIndex, 0);
  EXPECT_EQ(displayOptions.fontSizeIndex, 3);
  EXPECT_EQ(displayOptions.fontSelection, FONT_BOLD | FONT_ITALIC);
  EXPECT_EQ(displayOptions.fontPointSize, 0);
  EXPECT_EQ(fontChoice.sizeIndex, 3);
  EXPECT_EQ(fontChoice.selection, FONT_BOLD | FONT_ITALIC);
  EXPECT_EQ(fontChoice.fontId, 1u);
  EXPECT_GT(displayMetrics.lineHeight, small.lineHeight);
  EXPECT_GT(CharWidth(displayMetrics.widthTable, 'M'), CharWidth(small.widthTable, 'M'));
  // One OK tells the rest of the program once, though size, bold and italic all changed.
  EXPECT_EQ(fontChanges, 1);
  EXPECT_TRUE(boxes.empty());
}

// The faces of the fixture are families of images: a typed size gives the
// nearest size they have, or the message for a size beyond any face's.
TEST_F(FontDialogTest, ATypedSizeOfAFaceOfImagesGivesItsNearestSize) {
  // Test Mono has 8, 10, 12 and 14. A tie goes to the smaller size, so 13 gives 12 and 9 gives 8,
  // while 72 gives 14, the largest. In Test Sans 14 is nearer to 10 and 16 nearer to 20. Sizes of
  // 3 and 145 are refused.
  const struct {
    const char* typed;
    SHORT face;
    SHORT size;  // -1: refused with the message
  } cases[] = {
      {"13", 0, 2},   {"9", 0, 0},     {"72", 0, 3}, {"14", 1, 0},
      {"16", 1, 1},   {"145", 0, -1},  {"3", 0, -1}, {"", 0, 1},  // nothing typed: the list's
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    ASSERT_EQ(SelectFont(client, 0, 0, 0), 1);
    // The fixture lives through the whole table, so boxes from an earlier case are dropped.
    boxes.clear();
    EXPECT_EQ(Run([&](HWND dlg) {
                Pick(dlg, IDL_FONTFACES, c.face);
                // Gives the case with nothing typed a known size to fall back on, position 1.
                Pick(dlg, IDL_FONTSIZES, 1);
                WinSetDlgItemText(dlg, IDE_FONTSIZE, c.typed);
                PressButton(dlg, DID_OK);
                // After a refusal the dialog is still open, and Cancel is needed to end the run.
                if (c.size < 0) {
                  EXPECT_EQ(boxes.size(), 1u);
                  PressButton(dlg, DID_CANCEL);
                }
              }),
              1u);
    if (c.size >= 0) {
      EXPECT_TRUE(boxes.empty());
      EXPECT_EQ(fontChoice.faceIndex, c.face);
      EXPECT_EQ(fontChoice.sizeIndex, c.size);
      // The face cannot scale, so the options keep the position of the size found and no typed
      // points.
      EXPECT_EQ(displayOptions.fontPointSize, 0);
    } else {
      // The refused size leaves the position that SelectFont set at the start of the case.
      EXPECT_EQ(fontChoice.sizeIndex, 0);
    }
  }
}

// The desktop's own fixed-pitch family scales: a typed size is used as typed,
// kept in the options as its points, and shown in the field when the dialog
// opens again; choosing another face keeps the typed size.
TEST_F(FontDialogTest, ATypedSizeOfAScalableFaceIsUsedAtThatSize) {
  PlatformUseDesktopFonts();
  HPS hps = WinGetPS(client);
  // The faces must be listed again after the switch, or the fixture's made-up ones would stay in
  // use.
  EnumerateFonts(hps);
  WinReleasePS(hps);
  ASSERT_EQ(SelectFont(client, 0, 2, 0), 1);
  // The line height at ten points, to compare with the height at forty.
  SHORT ten = displayMetrics.lineHeight;
  EXPECT_EQ(Run([&](HWND dlg) {
              EXPECT_EQ(ListItems(dlg, IDL_FONTSIZES).back(), "72");
              char shown[8] = "";
              WinQueryDlgItemText(dlg, IDE_FONTSIZE, sizeof shown, shown);
              EXPECT_STREQ(shown, "10");
              WinSetDlgItemText(dlg, IDE_FONTSIZE, "40");
              // Choosing a face after typing must not replace the typed 40 with a size from the
              // list.
              Pick(dlg, IDL_FONTFACES, 0);
              PressButton(dlg, DID_OK);
            }),
            1u);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(fontChoice.sizeIndex, TYPED_SIZE_SLOT);
  EXPECT_EQ(displayOptions.fontSizeIndex, TYPED_SIZE_SLOT);
  EXPECT_EQ(displayOptions.fontPointSize, 400);
  // Forty points is four times ten. Asking for more than three times leaves room for rounding in
  // the font's metrics.
  EXPECT_GT(displayMetrics.lineHeight, ten * 3);
  EXPECT_EQ(fontChanges, 1);
  EXPECT_EQ(Run([&](HWND dlg) {
              char shown[8] = "";
              WinQueryDlgItemText(dlg, IDE_FONTSIZE, sizeof shown, shown);
              EXPECT_STREQ(shown, "40");
              // The typed size has a slot of its own behind the listed ones and adds no entry to
              // the list.
              EXPECT_EQ(ListItems(dlg, IDL_FONTSIZES).size(),
                        static_cast<std::size_t>(LISTED_SIZE_SLOTS));
              PressButton(dlg, DID_OK);
            }),
            1u);
  EXPECT_EQ(fontChoice.sizeIndex, TYPED_SIZE_SLOT);
  // OK with the field untouched takes the shown 40 as typed again, so the size survives reopening.
  EXPECT_EQ(displayOptions.fontPointSize, 400);
}

TEST_F(FontDialogTest, SizeThatNamesNoSlotIsReportedAndTheDialogStaysOpen) {
  ASSERT_EQ(SelectFont(client, 0, 1, 0), 1);
  // Taken after SelectFont, so a difference found later can only come from the dialog.
  DisplayOptions before = displayOptions;
  SHORT lineHeight = displayMetrics.lineHeight;
  bool stillOpen = false;
  EXPECT_EQ(Run([&](HWND dlg) {
              Pick(dlg, IDL_FONTFACES, 2);
              // The size in use, 10, matches the text Test Odd shows for its 105 tenths, so it is
              // selected although no font of exactly 100 tenths exists there.
              EXPECT_EQ(SelectedText(dlg, IDL_FONTSIZES), "10");
              PressButton(dlg, DID_OK);
              ASSERT_EQ(boxes.size(), 1u);
              EXPECT_EQ(boxes[0].text, "Cannot access requested font");
              EXPECT_EQ(boxes[0].caption, "Scanlet");
              EXPECT_EQ(boxes[0].style, MB_OK | MB_ICONEXCLAMATION);
              // Owned by the dialog rather than the main window, so the message belongs to the
              // window the user is working in.
              EXPECT_EQ(boxes[0].owner, dlg);
              // Noted between the message and Cancel, the one moment that shows the failed OK did
              // not close the dialog.
              stillOpen = WinIsWindowVisible(dlg);
              PressButton(dlg, DID_CANCEL);
            }),
            1u);
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(fontChoice.faceIndex, 0);
  EXPECT_EQ(fontChoice.sizeIndex, 1);
  EXPECT_EQ(displayMetrics.lineHeight, lineHeight);
  // Compares the whole struct, so an option the test does not name is covered as well.
  EXPECT_EQ(std::memcmp(&displayOptions, &before, sizeof before), 0);
  EXPECT_EQ(fontChanges, 0);
}

TEST_F(FontDialogTest, CancelAfterChangesLeavesFontAndOptionsAsTheyWere) {
  ASSERT_EQ(SelectFont(client, 0, 1, FONT_ITALIC), 1);
  // The options are set to the font in use before the copy is taken, so the test starts from a
  // matching pair.
  displayOptions.fontFaceIndex = 0;
  displayOptions.fontSizeIndex = 1;
  displayOptions.fontSelection = FONT_ITALIC;
  DisplayOptions before = displayOptions;
  FontChoice choice = fontChoice;
  SHORT lineHeight = displayMetrics.lineHeight;
  EXPECT_EQ(Run([&](HWND dlg) {
              // Face, size and bold are all changed, so a value stored before OK would show up in
              // one of the comparisons.
              Pick(dlg, IDL_FONTFACES, 1);
              Pick(dlg, IDL_FONTSIZES, 1);
              WinSendDlgItemMsg(dlg, IDC_FONTBOLD, BM_SETCHECK, MPFROMSHORT(1), 0);
              PressButton(dlg, DID_CANCEL);
            }),
            1u);
  EXPECT_EQ(std::memcmp(&displayOptions, &before, sizeof before), 0);
  EXPECT_EQ(fontChoice.faceIndex, choice.faceIndex);
  EXPECT_EQ(fontChoice.sizeIndex, choice.sizeIndex);
  EXPECT_EQ(fontChoice.selection, choice.selection);
  EXPECT_EQ(displayMetrics.lineHeight, lineHeight);
  // Cancel must not even announce a change, since the hook would make the program react to a font
  // that stayed the same.
  EXPECT_EQ(fontChanges, 0);
  EXPECT_TRUE(boxes.empty());
}

}  // namespace

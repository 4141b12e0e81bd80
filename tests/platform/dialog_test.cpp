// Dialogs and their controls on the offscreen desktop: templates in dialog units,
// WM_INITDLG, the modal loop and its result, the default keys, list boxes, check
// boxes, radio groups and entry fields.
#include "platform/dialog.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/dialog_testing.h"
#include "platform/resources.h"
#include "platform/testing.h"
#include "platform/window.h"

namespace {

// Ids need to be different only within one dialog, since WinWindowFromID looks among that dialog's
// children. ID_OTHER also serves as a dialog result, because a command that no handler answers
// ends the dialog with its id.
constexpr USHORT IDD_FORM = 10;
constexpr USHORT IDD_CHOICES = 20;
constexpr USHORT ID_LABEL = 11;
constexpr USHORT ID_ENTRY = 12;
constexpr USHORT ID_OTHER = 3;
constexpr USHORT ID_LIST = 21;
constexpr USHORT ID_BOLD = 22;

// The order of the items matters: the label has no WS_TABSTOP, so the entry field is the first tab
// stop and gets the focus at WM_INITDLG. The four numbers are x, y, width and height in dialog
// units, with y counted upwards, so the label at 44 stands above the buttons at 4.
// TemplateUnitsScaleWithTheFontAndCountFromTheBottom repeats the label's numbers and must change
// with them.
const DialogItemTemplate FORM_ITEMS[] = {
    {ControlKind::Static, ID_LABEL, "Hello", 10, 44, 80, 8, DT_CENTER},
    {ControlKind::EntryField, ID_ENTRY, "", 10, 30, 60, 8, ES_MARGIN | WS_TABSTOP},
    {ControlKind::Button, DID_OK, "~OK", 4, 4, 28, 12, BS_DEFAULT | WS_TABSTOP},
    {ControlKind::Button, DID_CANCEL, "Cancel", 36, 4, 28, 12, WS_TABSTOP},
    {ControlKind::Button, ID_OTHER, "Other", 68, 4, 28, 12, WS_TABSTOP},
};

// WS_GROUP marks the first item of a group, which runs until the next item that has it. So 23 and
// 24 are one radio group, 25 and 26 another, and the flag on the OK button closes the second one.
const DialogItemTemplate CHOICE_ITEMS[] = {
    {ControlKind::ListBox, ID_LIST, nullptr, 4, 20, 60, 36, WS_TABSTOP},
    {ControlKind::CheckBox, ID_BOLD, "Bold", 70, 44, 40, 10, WS_TABSTOP},
    {ControlKind::RadioButton, 23, "A", 70, 32, 30, 10, WS_GROUP},
    {ControlKind::RadioButton, 24, "B", 70, 22, 30, 10, 0},
    {ControlKind::RadioButton, 25, "C", 110, 32, 30, 10, WS_GROUP},
    {ControlKind::RadioButton, 26, "D", 110, 22, 30, 10, 0},
    {ControlKind::Button, DID_OK, "OK", 4, 4, 28, 12, BS_DEFAULT | WS_GROUP},
};

const DialogTemplate TEST_DIALOGS[] = {
    {IDD_FORM, "Form", 20, 20, 100, 60, FS_DLGBORDER, FORM_ITEMS, std::size(FORM_ITEMS)},
    {IDD_CHOICES, "Choices", 20, 20, 150, 60, FS_DLGBORDER, CHOICE_ITEMS, std::size(CHOICE_ITEMS)},
};

// Only the dialog table is filled in. Its entries are found by id, so an id absent from it, such
// as 77 in the first test, stands for a template that cannot be loaded.
const ResourceModule TEST_MODULE = {
    nullptr, 0, nullptr, 0, nullptr, 0, TEST_DIALOGS, std::size(TEST_DIALOGS),
    nullptr, 0, nullptr, 0, nullptr,
};

// What code holds depends on msg: the notification code for WM_CONTROL, or the source of the
// command, such as CMDSRC_PUSHBUTTON, for WM_COMMAND.
struct Note {
  ULONG msg;
  USHORT id;
  USHORT code;
};

// Handlers answer this to leave a message to the default dialog procedure.
constexpr MRESULT DEFAULT = ~MRESULT(0);

// The test in progress puts its own message handling here. With none set, TESTDLG leaves every
// message to the default dialog procedure.
std::function<MRESULT(HWND, ULONG, MPARAM, MPARAM)> handler;
std::vector<Note> notes;

// A message is noted before the handler sees it, so notes holds even a command that the handler
// answers itself or that ends the dialog. Any answer but DEFAULT is final, including 0 and FALSE,
// which is why DEFAULT cannot be zero.
MRESULT TESTDLG(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_CONTROL || msg == WM_COMMAND)
    notes.push_back(
        Note{msg, SHORT1FROMMP(mp1),
             static_cast<USHORT>(msg == WM_CONTROL ? SHORT2FROMMP(mp1) : SHORT1FROMMP(mp2))});
  if (handler) {
    MRESULT r = handler(hwnd, msg, mp1, mp2);
    if (r != DEFAULT) return r;
  }
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

// The client of the main window notes commands only and answers them itself. Its other messages
// leave no trace, so a test can count exact commands without sorting out focus or size messages.
MRESULT OwnerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_COMMAND) notes.push_back(Note{msg, SHORT1FROMMP(mp1), SHORT1FROMMP(mp2)});
  return msg == WM_COMMAND ? 0 : WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// The buffer starts with a text that no test expects, so a query that leaves it untouched shows up
// as "stale" instead of passing for an empty field.
std::string ItemText(HWND dlg, USHORT id) {
  char buffer[80] = "stale";
  WinQueryDlgItemText(dlg, id, sizeof buffer, buffer);
  return buffer;
}

// The answer's low 16 bits come out unsigned. The cast to SHORT turns LIT_NONE back into a
// negative number; without it, 65535 would look like a valid row.
LONG Selection(HWND dlg) {
  return static_cast<SHORT>(
      SHORT1FROMMR(WinSendDlgItemMsg(dlg, ID_LIST, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), 0)));
}

LONG Checked(HWND dlg, USHORT id) {
  return static_cast<LONG>(WinSendDlgItemMsg(dlg, id, BM_QUERYCHECK, 0, 0));
}

// SetUp swaps in the test's dialogs and empties the shared notes and handler, so nothing carries
// over from the test before. Windows wrapped in Keep are destroyed by TearDown; dialogs run by
// WinDlgBox are not kept, because that call destroys them itself.
class DialogTest : public testing::Test {
 protected:
  void SetUp() override {
    HAB hab = WinInitialize(0);
    ASSERT_NE(hab, 0u);
    WinCreateMsgQueue(hab, 0);
    WinRegisterClass(hab, "DialogTestOwner", OwnerProc, 0, 0);
    previous = DosQueryResources();
    DosRegisterResources(&TEST_MODULE);
    notes.clear();
    handler = nullptr;
  }
  void TearDown() override {
    for (HWND w : windows) WinDestroyWindow(w);
    // The queue is run after the windows are gone, so that messages this test left behind do not
    // wait for the next one.
    PlatformRunUntilIdle(200);
    handler = nullptr;
    DosRegisterResources(previous);
  }
  HWND Keep(HWND w) {
    windows.push_back(w);
    return w;
  }
  // A main window with a client that has the focus, as the program has it when
  // it opens a dialog.
  HWND MainWindow(HWND* client) {
    ULONG flags = FCF_TITLEBAR;
    HWND frame = Keep(WinCreateStdWindow(HWND_DESKTOP, 0, &flags, "DialogTestOwner", "Main", 0,
                                         NULLHANDLE, 0, client));
    WinSetWindowPos(frame, nullptr, 0, 0, 600, 400, SWP_SIZE | SWP_MOVE | SWP_SHOW);
    WinSetFocus(HWND_DESKTOP, *client);
    return frame;
  }

  const ResourceModule* previous = nullptr;
  std::vector<HWND> windows;
};

TEST_F(DialogTest, ModelessDialogHasItsControlsAtInitAndStaysHidden) {
  char params[] = "params";
  struct {
    HWND focus = nullptr;
    void* params = nullptr;
    std::string label;
  } init;
  handler = [&](HWND dlg, ULONG msg, MPARAM mp1, MPARAM mp2) -> MRESULT {
    if (msg != WM_INITDLG) return DEFAULT;
    // The first parameter of WM_INITDLG is the window about to get the focus, the second the
    // pointer given to WinLoadDlg. Reading the label here shows that the controls exist with their
    // texts before this message arrives.
    init.focus = HWNDFROMMP(mp1);
    init.params = PVOIDFROMMP(mp2);
    init.label = ItemText(dlg, ID_LABEL);
    // FALSE tells the dialog that the handler has not moved the focus itself, so the proposed
    // window keeps it.
    return FALSE;
  };
  HWND dlg = Keep(WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, TESTDLG, NULLHANDLE, IDD_FORM, params));
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(init.params, params);
  EXPECT_EQ(init.label, "Hello");
  EXPECT_EQ(init.focus, WinWindowFromID(dlg, ID_ENTRY));  // the first tab stop
  EXPECT_FALSE(WinIsWindowVisible(dlg));
  EXPECT_TRUE(PlatformIsTopLevelWindow(dlg));

  EXPECT_TRUE(WinSetDlgItemText(dlg, ID_ENTRY, "abc"));
  EXPECT_EQ(ItemText(dlg, ID_ENTRY), "abc");
  // The limit holds for text set by the program as well as for typing: with 5, the eight letters
  // of "abcdefgh" are cut to "abcde".
  WinSendDlgItemMsg(dlg, ID_ENTRY, EM_SETTEXTLIMIT, MPFROMSHORT(5), 0);
  WinSetDlgItemText(dlg, ID_ENTRY, "abcdefgh");
  EXPECT_EQ(ItemText(dlg, ID_ENTRY), "abcde");
  EXPECT_EQ(ItemText(dlg, 99), "");  // no such item: empty, not stale

  // A missing template must fail at once in both forms: no window from WinLoadDlg, and DID_ERROR
  // from WinDlgBox without entering its loop.
  EXPECT_EQ(WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, TESTDLG, NULLHANDLE, 77, nullptr), nullptr);
  EXPECT_EQ(WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, TESTDLG, NULLHANDLE, 77, nullptr), DID_ERROR);
}

TEST_F(DialogTest, TemplateUnitsScaleWithTheFontAndCountFromTheBottom) {
  HWND client;
  HWND frame = MainWindow(&client);
  // With the frame as parent the dialog is a child window, not one of the desktop's own, so its
  // position below is measured within the frame. The client is only its owner.
  HWND dlg = Keep(WinLoadDlg(frame, client, TESTDLG, NULLHANDLE, IDD_FORM, nullptr));
  ASSERT_NE(dlg, nullptr);
  EXPECT_FALSE(PlatformIsTopLevelWindow(dlg));

  // One character cell is 4 x 8 units; a hundred cells are exactly a hundred times as big.
  POINTL cell[] = {{4, 8}, {400, 800}};
  ASSERT_TRUE(WinMapDlgPoints(dlg, cell, 2, TRUE));
  EXPECT_GE(cell[0].x, 4);
  EXPECT_GE(cell[0].y, 8);
  EXPECT_EQ(cell[1].x, 100 * cell[0].x);
  EXPECT_EQ(cell[1].y, 100 * cell[0].y);

  // WinMapDlgPoints changes the points in place, TRUE turning dialog units into pels and FALSE
  // turning them back. Expected values go through the dialog's own mapping because the size of a
  // cell depends on the font.
  auto px = [&](LONG x, LONG y) {
    POINTL p{x, y};
    WinMapDlgPoints(dlg, &p, 1, TRUE);
    return p;
  };
  SWP swp;
  WinQueryWindowPos(dlg, &swp);
  EXPECT_EQ(swp.x, px(20, 20).x);
  EXPECT_EQ(swp.y, px(20, 20).y);  // from the bottom of the frame
  EXPECT_EQ(swp.cx, px(100, 60).x);
  EXPECT_EQ(swp.cy, px(100, 60).y);

  WinQueryWindowPos(WinWindowFromID(dlg, ID_LABEL), &swp);
  EXPECT_EQ(swp.x, px(10, 44).x);
  EXPECT_EQ(swp.y, px(10, 44).y);  // from the bottom of the dialog
  // The expected size is the distance between two mapped corners: 10 + 80 = 90 across and 44 + 8 =
  // 52 up.
  EXPECT_EQ(swp.cx, px(90, 52).x - px(10, 44).x);
  EXPECT_EQ(swp.cy, px(90, 52).y - px(10, 44).y);

  POINTL back = px(100, 60);
  WinMapDlgPoints(dlg, &back, 1, FALSE);
  EXPECT_EQ(back.x, 100);
  EXPECT_EQ(back.y, 60);
}

TEST_F(DialogTest, DlgBoxReturnsTheDismissResultOfTheClickedButtonAndGivesTheFocusBack) {
  HWND client;
  MainWindow(&client);
  HWND seen = nullptr;
  BOOL visibleWhileRunning = FALSE;
  handler = [&](HWND dlg, ULONG msg, MPARAM mp1, MPARAM mp2) -> MRESULT {
    switch (msg) {
      case WM_INITDLG:
        seen = dlg;
        // WinDlgBox returns only when the dialog is dismissed, so the test has to act from inside
        // its loop. The timer fires once the loop runs, and is stopped at its first tick because
        // it would repeat and click again.
        WinStartTimer(0, dlg, 1, 10);
        return FALSE;
      case WM_TIMER:
        WinStopTimer(0, dlg, 1);
        visibleWhileRunning = WinIsWindowVisible(dlg);
        WinSendDlgItemMsg(dlg, DID_OK, BM_CLICK, 0, 0);
        return 0;
      case WM_COMMAND:
        // DID_OK is 1, so the result is 41. The added 40 tells the value given to WinDismissDlg
        // apart from the button's id, and answering 0 keeps the default procedure from dismissing
        // with the bare id.
        WinDismissDlg(dlg, 40 + SHORT1FROMMP(mp1));
        return 0;
    }
    return DEFAULT;
  };
  ULONG result = WinDlgBox(HWND_DESKTOP, client, TESTDLG, NULLHANDLE, IDD_FORM, nullptr);
  EXPECT_EQ(result, 41u);
  EXPECT_TRUE(visibleWhileRunning);
  // The entry field may report its own notifications through WM_CONTROL. They are dropped so that
  // exactly one command, from the click, remains to be counted.
  std::erase_if(notes, [](const Note& n) { return n.msg != WM_COMMAND; });
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].code, CMDSRC_PUSHBUTTON);
  EXPECT_FALSE(WinIsWindow(0, seen));
  EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), client);
}

TEST_F(DialogTest, KeysAndCloseEndTheDialogAsTheDesktopDoes) {
  constexpr USHORT CLOSE = 0;  // WM_CLOSE instead of a key
  // The handler below leaves WM_COMMAND to the default procedure, which ends the dialog with the
  // command's id. Each expected value is therefore the id of the button that the key or the close
  // stands for.
  const struct {
    USHORT key;
    USHORT focus;
    ULONG expected;
  } cases[] = {
      {VK_ESC, ID_ENTRY, DID_CANCEL},       {VK_NEWLINE, ID_ENTRY, DID_OK},  // the default button
      {VK_NEWLINE, DID_CANCEL, DID_CANCEL},                                  // the focused button
      {VK_SPACE, ID_OTHER, ID_OTHER},  // any command dismisses by default
      {CLOSE, ID_ENTRY, DID_CANCEL},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "key " << c.key << " focus " << c.focus);
    handler = [&](HWND dlg, ULONG msg, MPARAM mp1, MPARAM mp2) -> MRESULT {
      switch (msg) {
        case WM_INITDLG:
          WinSetFocus(HWND_DESKTOP, WinWindowFromID(dlg, c.focus));
          WinStartTimer(0, dlg, 1, 10);
          WinStartTimer(0, dlg, 2, 3000);  // a key that went nowhere must not hang the test
          // TRUE says the handler has set the focus. With FALSE the dialog would put it back on
          // the entry field, and the rows that start on a button would test the wrong control.
          return TRUE;
        case WM_TIMER:
          WinStopTimer(0, dlg, SHORT1FROMMP(mp1));
          // The result 999 belongs to no button, so a key without effect ends as a failed
          // comparison.
          if (SHORT1FROMMP(mp1) == 2)
            WinDismissDlg(dlg, 999);
          else if (c.key == CLOSE)
            WinPostMsg(dlg, WM_CLOSE, 0, 0);
          else
            PlatformPressKey(dlg, c.key);
          return 0;
      }
      return DEFAULT;
    };
    EXPECT_EQ(WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, TESTDLG, NULLHANDLE, IDD_FORM, nullptr),
              c.expected);
  }
}

TEST_F(DialogTest, ListBoxKeepsItsItemsAndTellsTheOwnerOfSelections) {
  std::vector<LONG> selectionSeen;
  // The selection is read back inside the notification, not after it, which proves that the list
  // has changed its state before it tells the owner.
  handler = [&](HWND dlg, ULONG msg, MPARAM mp1, MPARAM mp2) -> MRESULT {
    if (msg == WM_CONTROL && SHORT2FROMMP(mp1) == LN_SELECT)
      selectionSeen.push_back(Selection(dlg));
    return DEFAULT;
  };
  HWND dlg =
      Keep(WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, TESTDLG, NULLHANDLE, IDD_CHOICES, nullptr));
  ASSERT_NE(dlg, nullptr);
  auto insert = [&](SHORT where, const char* text) {
    return static_cast<SHORT>(SHORT1FROMMR(
        WinSendDlgItemMsg(dlg, ID_LIST, LM_INSERTITEM, MPFROMSHORT(where), MPFROMP(text))));
  };
  // The list grows from "beta" to "Alpha, beta", then "gamma" goes to row 2. "alpha" equals
  // "Alpha" apart from case, and the capital comes first, so it lands on row 1 and pushes the
  // others down.
  EXPECT_EQ(insert(LIT_SORTASCENDING, "beta"), 0);
  EXPECT_EQ(insert(LIT_SORTASCENDING, "Alpha"), 0);
  EXPECT_EQ(insert(LIT_SORTASCENDING, "gamma"), 2);
  EXPECT_EQ(insert(LIT_SORTASCENDING, "alpha"), 1);  // case only breaks ties
  EXPECT_EQ(insert(LIT_END, "\x84nd"), 4);           // code page 850 bytes come back unchanged
  EXPECT_EQ(WinSendDlgItemMsg(dlg, ID_LIST, LM_QUERYITEMCOUNT, 0, 0), 5u);

  char buffer[80];
  EXPECT_EQ(WinSendDlgItemMsg(dlg, ID_LIST, LM_QUERYITEMTEXT, MPFROM2SHORT(4, sizeof buffer),
                              MPFROMP(buffer)),
            3u);
  EXPECT_STREQ(buffer, "\x84nd");
  // Row 3 is "gamma" and the buffer's stated room is 4: three letters and the terminating zero
  // fit, and the returned length counts the letters only.
  EXPECT_EQ(WinSendDlgItemMsg(dlg, ID_LIST, LM_QUERYITEMTEXT, MPFROM2SHORT(3, 4), MPFROMP(buffer)),
            3u);
  EXPECT_STREQ(buffer, "gam");

  // LIT_FIRST includes row 0, while a row number starts after that row: from 0, "Alpha" is next
  // met at row 1 as "alpha". From 3 the search passes row 4 and wraps to row 0. Without LSS_PREFIX
  // or LSS_SUBSTRING the whole text must match, so "gam" finds nothing.
  const struct {
    USHORT flags;
    SHORT start;
    const char* text;
    SHORT expected;
  } searches[] = {
      {LSS_CASESENSITIVE, LIT_FIRST, "alpha", 1},
      {0, LIT_FIRST, "ALPHA", 0},
      {LSS_PREFIX, LIT_FIRST, "GA", 3},
      {0, 0, "Alpha", 1},  // after the start item
      {0, 3, "alpha", 0},  // wraps round
      {LSS_SUBSTRING, LIT_FIRST, "amm", 3},
      {0, LIT_FIRST, "gam", LIT_NONE},
  };
  for (const auto& s : searches) {
    SCOPED_TRACE(s.text);
    EXPECT_EQ(static_cast<SHORT>(SHORT1FROMMR(WinSendDlgItemMsg(
                  dlg, ID_LIST, LM_SEARCHSTRING, MPFROM2SHORT(s.flags, s.start), MPFROMP(s.text)))),
              s.expected);
  }

  EXPECT_EQ(Selection(dlg), LIT_NONE);
  WinSendDlgItemMsg(dlg, ID_LIST, LM_SELECTITEM, MPFROMSHORT(2), TRUE);
  EXPECT_EQ(Selection(dlg), 2);
  WinSendDlgItemMsg(dlg, ID_LIST, LM_SELECTITEM, MPFROMSHORT(2), FALSE);
  EXPECT_EQ(Selection(dlg), LIT_NONE);
  // The owner hears of each change at once and already sees the new selection.
  EXPECT_EQ(selectionSeen, (std::vector<LONG>{2, LIT_NONE}));

  // Enter on the list is the list's: LN_ENTER, and the default button stays unpressed.
  WinShowWindow(dlg, TRUE);
  WinSetActiveWindow(HWND_DESKTOP, dlg);
  WinSetFocus(HWND_DESKTOP, WinWindowFromID(dlg, ID_LIST));
  EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), WinWindowFromID(dlg, ID_LIST));
  // Showing the dialog and moving the focus may add notes of their own; only what the key causes
  // is to be examined.
  notes.clear();
  PlatformPressKey(dlg, VK_NEWLINE);
  PlatformRunUntilIdle(200);
  bool enter = false, command = false;
  for (const Note& n : notes) {
    enter |= n.msg == WM_CONTROL && n.id == ID_LIST && n.code == LN_ENTER;
    command |= n.msg == WM_COMMAND;
  }
  EXPECT_TRUE(enter);
  EXPECT_FALSE(command);
  EXPECT_TRUE(WinIsWindowVisible(dlg));

  // Emptying the list drops the selection without an LN_SELECT. A row is selected first so that
  // there is something to lose, and the record is cleared after that selection has been reported.
  WinSendDlgItemMsg(dlg, ID_LIST, LM_SELECTITEM, MPFROMSHORT(1), TRUE);
  selectionSeen.clear();
  WinSendDlgItemMsg(dlg, ID_LIST, LM_DELETEALL, 0, 0);
  EXPECT_EQ(WinSendDlgItemMsg(dlg, ID_LIST, LM_QUERYITEMCOUNT, 0, 0), 0u);
  EXPECT_EQ(Selection(dlg), LIT_NONE);
  EXPECT_TRUE(selectionSeen.empty());
}

TEST_F(DialogTest, FrozenListTakesSortedInsertsAsAnUnfrozenOneDoes) {
  HWND dlg =
      Keep(WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, TESTDLG, NULLHANDLE, IDD_CHOICES, nullptr));
  ASSERT_NE(dlg, nullptr);
  HWND list = WinWindowFromID(dlg, ID_LIST);
  auto insert = [&](SHORT where, const char* text) {
    return static_cast<SHORT>(SHORT1FROMMR(
        WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(where), MPFROMP(const_cast<char*>(text)))));
  };
  auto items = [&] {
    std::vector<std::string> all;
    auto count = static_cast<SHORT>(WinSendMsg(list, LM_QUERYITEMCOUNT, 0, 0));
    for (SHORT i = 0; i < count; ++i) {
      char text[32];
      WinSendMsg(list, LM_QUERYITEMTEXT, MPFROM2SHORT(static_cast<USHORT>(i), sizeof text),
                 MPFROMP(text));
      all.push_back(text);
    }
    return all;
  };
  // Equal texts, case ties, names before and after what the list already holds.
  const char* before[] = {"m", "B"};
  const char* names[] = {"kilo", "Alpha", "zulu", "alpha", "m", "b", "Mike", "a", "kilo", "Z"};
  // Each direction fills the list twice with the same names, once as usual and once with updating
  // off. Every insert must return the same row in both, so a frozen list may not put off working
  // out where a name belongs.
  for (SHORT where : {LIT_SORTASCENDING, LIT_SORTDESCENDING}) {
    SCOPED_TRACE(where);
    std::vector<SHORT> plainIndexes, frozenIndexes;
    WinSendMsg(list, LM_DELETEALL, 0, 0);
    for (const char* n : before) insert(where, n);
    for (const char* n : names) plainIndexes.push_back(insert(where, n));
    std::vector<std::string> plain = items();

    WinSendMsg(list, LM_DELETEALL, 0, 0);
    for (const char* n : before) insert(where, n);
    WinSendMsg(list, LM_SELECTITEM, MPFROMSHORT(1), TRUE);  // "B" or "m"
    std::string chosen = items()[1];
    WinEnableWindowUpdate(list, FALSE);
    for (const char* n : names) frozenIndexes.push_back(insert(where, n));
    EXPECT_EQ(WinSendMsg(list, LM_QUERYITEMCOUNT, 0, 0), plain.size());
    WinShowWindow(list, TRUE);
    EXPECT_EQ(frozenIndexes, plainIndexes);
    EXPECT_EQ(items(), plain);
    // Inserts move the chosen row: in the ascending run "m" starts at row 1 and ends at 7 or 8,
    // beside an equal "m". So the text of the selected row is compared, not its number.
    LONG selected = Selection(dlg);
    ASSERT_GE(selected, 0);
    EXPECT_EQ(items()[static_cast<std::size_t>(selected)], chosen);
  }
  // Anything else asked of a frozen list sees every insert made so far.
  WinSendMsg(list, LM_DELETEALL, 0, 0);
  WinEnableWindowUpdate(list, FALSE);
  insert(LIT_SORTASCENDING, "b");
  insert(LIT_SORTASCENDING, "a");
  // Had the two sorted inserts not been counted yet, "c" would not get row 2. The search then
  // finds "b" at row 1, behind "a", although "b" was inserted first.
  EXPECT_EQ(insert(LIT_END, "c"), 2);
  EXPECT_EQ(static_cast<SHORT>(SHORT1FROMMR(WinSendMsg(
                list, LM_SEARCHSTRING, MPFROM2SHORT(LSS_CASESENSITIVE, LIT_FIRST), MPFROMP("b")))),
            1);
  WinEnableWindowUpdate(list, TRUE);
  EXPECT_EQ(items(), (std::vector<std::string>{"a", "b", "c"}));
}

// Names beyond ASCII sort among the others as their shown texts do, drawn or
// frozen; and a list whose rows are changed over and over keeps every text.
TEST_F(DialogTest, SortedListPlacesUtf8NamesAndKeepsTextsThroughEdits) {
  HWND dlg =
      Keep(WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, TESTDLG, NULLHANDLE, IDD_CHOICES, nullptr));
  ASSERT_NE(dlg, nullptr);
  HWND list = WinWindowFromID(dlg, ID_LIST);
  auto text = [&](SHORT item) {
    // The longest text in this test has 253 bytes, three digits and 250 letters, so 300 leaves
    // room for it and its zero.
    char buffer[300] = "";
    WinSendMsg(list, LM_QUERYITEMTEXT, MPFROM2SHORT(static_cast<USHORT>(item), sizeof buffer),
               MPFROMP(buffer));
    return std::string(buffer);
  };
  auto items = [&] {
    std::vector<std::string> all;
    auto count = static_cast<SHORT>(WinSendMsg(list, LM_QUERYITEMCOUNT, 0, 0));
    for (SHORT i = 0; i < count; ++i) all.push_back(text(i));
    return all;
  };
  const char* names[] = {"\xC3\xA9t\xC3\xA9", "b", "E", "\xC3\x89T\xC3\x89", "a", "Z", "e", "zz"};
  const std::vector<std::string> ordered = {
      "a", "b", "E", "e", "Z", "zz", "\xC3\x89T\xC3\x89", "\xC3\xA9t\xC3\xA9"};
  for (bool frozen : {false, true}) {
    SCOPED_TRACE(frozen ? "frozen" : "drawn");
    WinSendMsg(list, LM_DELETEALL, 0, 0);
    if (frozen) WinEnableWindowUpdate(list, FALSE);
    for (const char* n : names)
      WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(LIT_SORTASCENDING),
                 MPFROMP(const_cast<char*>(n)));
    if (frozen) WinShowWindow(list, TRUE);
    EXPECT_EQ(items(), ordered);
  }

  // Far more text replaced and taken out than the rows hold at the end.
  for (int round = 0; round < 400; ++round) {
    // Each round replaces row 2, then inserts and deletes a row at the top, so the list is back to
    // eight rows. Over 400 rounds about 200,000 bytes pass through it, while it ends up holding
    // only a few hundred.
    std::string replaced = std::to_string(round) + std::string(250, 'x');
    WinSendMsg(list, LM_SETITEMTEXT, MPFROMSHORT(2), MPFROMP(replaced.data()));
    WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(0), MPFROMP(replaced.data()));
    WinSendMsg(list, LM_DELETEITEM, MPFROMSHORT(0), 0);
  }
  std::vector<std::string> edited = ordered;
  // Row 2 was "E"; it holds the text of the last round, 399. All other rows must be unchanged,
  // which would fail if reusing text space overwrote a neighbour.
  edited[2] = "399" + std::string(250, 'x');
  EXPECT_EQ(items(), edited);
}

// A list that scrolls sideways reaches its widest name wherever that sorts and
// however few characters it has, and it follows names added and removed.
TEST_F(DialogTest, SidewaysListReachesItsWidestName) {
  HWND client;
  MainWindow(&client);
  HWND list = WinCreateWindow(client, WC_LISTBOX, "", LS_HORZSCROLL, 10, 10, 40, 80, client,
                              HWND_TOP, 22, nullptr, nullptr);
  ASSERT_NE(list, nullptr);
  auto fill = [&](const std::vector<const char*>& names, bool frozen) {
    WinSendMsg(list, LM_DELETEALL, 0, 0);
    if (frozen) WinEnableWindowUpdate(list, FALSE);
    for (const char* n : names)
      WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(LIT_SORTASCENDING),
                 MPFROMP(const_cast<char*>(n)));
    if (frozen) WinEnableWindowUpdate(list, TRUE);
    return PlatformListSidewaysRange(list);
  };
  const char* wide = "MWMWMWMWMWMW";  // fewer characters than the narrow names, and wider
  const LONG alone = fill({wide}, false);
  // The list is only 40 pels wide so that the wide name does not fit. If it did, there would be no
  // sideways range, and the comparisons below would prove nothing.
  ASSERT_GT(alone, 0);
  const struct {
    const char* what;
    std::vector<const char*> names;
  } cases[] = {
      {"widest sorts first", {wide, "iiiiiiiiiiiiiiiiiiiiiiii", "jjjjjjjjjjjjjjjjjjjjjjjj"}},
      {"widest in the middle", {"a", wide, "tttttttttttttttttttttttt"}},
      {"widest last", {"a.txt", "b.txt", wide}},
  };
  for (const auto& c : cases) {
    for (bool frozen : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (frozen ? ", frozen" : ""));
      EXPECT_EQ(fill(c.names, frozen), alone);
    }
  }
  // After a layout, a wider name widens the range and taking it away narrows it.
  fill({"a", "b"}, false);
  EXPECT_LT(PlatformListSidewaysRange(list), alone);
  // The rows become "a", "b", the wide name and "c", so deleting row 2 removes the widest from the
  // middle. The range must then come from the names that are left.
  WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP(const_cast<char*>(wide)));
  WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP(const_cast<char*>("c")));
  EXPECT_EQ(PlatformListSidewaysRange(list), alone);
  WinSendMsg(list, LM_DELETEITEM, MPFROMSHORT(2), 0);
  EXPECT_LT(PlatformListSidewaysRange(list), alone);
}

TEST_F(DialogTest, CheckBoxesAndRadioGroups) {
  HWND dlg =
      Keep(WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, TESTDLG, NULLHANDLE, IDD_CHOICES, nullptr));
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(Checked(dlg, ID_BOLD), 0);
  // BM_SETCHECK answers with the state before the change: 0 here, and 1 where button 24 is cleared
  // at the end.
  EXPECT_EQ(WinSendDlgItemMsg(dlg, ID_BOLD, BM_SETCHECK, MPFROMSHORT(1), 0), 0u);
  EXPECT_EQ(Checked(dlg, ID_BOLD), 1);
  EXPECT_TRUE(notes.empty());  // the program's own change is no click
  // A click on the check box toggles it and reports BN_CLICKED to the owner at once, so the note
  // can be read without running the queue.
  WinSendDlgItemMsg(dlg, ID_BOLD, BM_CLICK, 0, 0);
  EXPECT_EQ(Checked(dlg, ID_BOLD), 0);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].msg, WM_CONTROL);
  EXPECT_EQ(notes[0].id, ID_BOLD);
  EXPECT_EQ(notes[0].code, BN_CLICKED);

  auto radios = [&] {
    return std::vector<LONG>{Checked(dlg, 23), Checked(dlg, 24), Checked(dlg, 25),
                             Checked(dlg, 26)};
  };
  // 24 takes the mark from 23, and 25 leaves 24 alone because it is in the other group.
  WinSendDlgItemMsg(dlg, 23, BM_CLICK, 0, 0);
  WinSendDlgItemMsg(dlg, 24, BM_CLICK, 0, 0);
  WinSendDlgItemMsg(dlg, 25, BM_CLICK, 0, 0);
  EXPECT_EQ(radios(), (std::vector<LONG>{0, 1, 1, 0}));  // WS_GROUP divides the groups
  // Setting a mark by program clears the rest of its group just as a click does: 26 takes it from
  // 25. Clearing 24 afterwards leaves its group with no mark at all.
  WinSendDlgItemMsg(dlg, 26, BM_SETCHECK, MPFROMSHORT(1), 0);
  EXPECT_EQ(radios(), (std::vector<LONG>{0, 1, 0, 1}));
  EXPECT_EQ(WinSendDlgItemMsg(dlg, 24, BM_SETCHECK, MPFROMSHORT(0), 0), 1u);
  EXPECT_EQ(radios(), (std::vector<LONG>{0, 0, 0, 1}));
}

TEST_F(DialogTest, EntryFieldFollowsTypingAndReadsNumbers) {
  HWND dlg = Keep(WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, TESTDLG, NULLHANDLE, IDD_FORM, nullptr));
  ASSERT_NE(dlg, nullptr);
  HWND entry = WinWindowFromID(dlg, ID_ENTRY);
  WinShowWindow(dlg, TRUE);
  WinSetActiveWindow(HWND_DESKTOP, dlg);
  WinSetFocus(HWND_DESKTOP, entry);
  // The query also resets the changed flag, so this call discards whatever came before the typing.
  // For the same reason the second of the two queries below answers FALSE.
  WinSendMsg(entry, EM_QUERYCHANGED, 0, 0);
  notes.clear();
  PlatformTypeText(dlg, "hi");
  EXPECT_EQ(ItemText(dlg, ID_ENTRY), "hi");
  EXPECT_EQ(WinQueryWindowTextLength(entry), 2);
  ASSERT_FALSE(notes.empty());
  EXPECT_EQ(notes.back().code, EN_CHANGE);
  EXPECT_EQ(WinSendMsg(entry, EM_QUERYCHANGED, 0, 0), TRUE);
  EXPECT_EQ(WinSendMsg(entry, EM_QUERYCHANGED, 0, 0), FALSE);

  // The value starts at 123, so the zeros show that a failed reading writes 0. 40000 exceeds a
  // signed 16-bit number but fits an unsigned one, where the SHORT holds the same bits as -25536.
  // Blanks around a number are accepted, a trailing letter is not.
  const struct {
    const char* text;
    BOOL isSigned;
    BOOL ok;
    SHORT value;
  } numbers[] = {
      {"42", TRUE, TRUE, 42},
      {" -7 ", TRUE, TRUE, -7},
      {"-7", FALSE, FALSE, 0},
      {"40000", TRUE, FALSE, 0},
      {"40000", FALSE, TRUE, static_cast<SHORT>(40000)},
      {"4x", TRUE, FALSE, 0},
      {"", TRUE, FALSE, 0},
  };
  for (const auto& n : numbers) {
    SCOPED_TRACE(n.text);
    WinSetDlgItemText(dlg, ID_ENTRY, n.text);
    SHORT value = 123;
    EXPECT_EQ(WinQueryDlgItemShort(dlg, ID_ENTRY, &value, n.isSigned), n.ok);
    EXPECT_EQ(value, n.value);
  }
  WinSetDlgItemShort(dlg, ID_ENTRY, 65535, FALSE);
  EXPECT_EQ(ItemText(dlg, ID_ENTRY), "65535");
  // The last argument chooses how the same 16 bits are written: 65535 unsigned, -1 signed.
  WinSetDlgItemShort(dlg, ID_ENTRY, 65535, TRUE);
  EXPECT_EQ(ItemText(dlg, ID_ENTRY), "-1");
}

TEST_F(DialogTest, ButtonMadeWithCreateWindowCommandsItsOwner) {
  HWND client;
  MainWindow(&client);
  // The client is both parent and owner, so the command goes to OwnerProc with no dialog involved.
  // Without WS_VISIBLE the button stays hidden, yet BM_CLICK still works on it.
  HWND button = WinCreateWindow(client, WC_BUTTON, "Pause", BS_PUSHBUTTON | BS_DEFAULT, 10, 10, 80,
                                24, client, HWND_TOP, 20, nullptr, nullptr);
  ASSERT_NE(button, nullptr);
  EXPECT_FALSE(WinIsWindowVisible(button));
  char text[16];
  WinQueryWindowText(button, sizeof text, text);
  EXPECT_STREQ(text, "Pause");
  WinSendMsg(button, BM_CLICK, 0, 0);
  // A button posts WM_COMMAND instead of sending it, so the note appears only after the queue has
  // run.
  PlatformRunUntilIdle(200);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].msg, WM_COMMAND);
  EXPECT_EQ(notes[0].id, 20);
  EXPECT_EQ(notes[0].code, CMDSRC_PUSHBUTTON);
}

}  // namespace

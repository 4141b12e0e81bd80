// Go To on the real main window: the place shown in the middle of the view in
// text and hex display, and the menu item named for the display.
#include "app/go_to.h"

#include <gtest/gtest.h>

#include <string>

#include "app/commands.h"
#include "app/view_state.h"
#include "document/file_lines.h"
#include "platform/testing.h"
#include "resources/ids.h"
#include "settings/options.h"
#include "tests/app/main_window_fixture.h"

namespace {

class GoToTest : public MainWindowTest {
 protected:
  // The view row in the middle of the window, where a target is shown.
  std::int64_t MiddleRow() { return View().topLine.value() + VisibleLines(&View()) / 2; }
};

// "line N" lines, every tenth of them longer than a piece.
std::string Lines(int count) {
  std::string s;
  for (int i = 1; i <= count; ++i)
    s += "line " + std::to_string(i) + (i % 10 == 0 ? std::string(600, '.') : "") + "\n";
  return s;
}

TEST_F(GoToTest, ATargetStandsInTheMiddleOfTheView) {
  Open(Lines(400));
  FileBuffer& fb = Doc().fileBuffer;
  struct Case {
    const char* name;
    USHORT mode;
    GoToTarget target;
    std::int64_t middle;  // the view row that must stand in the middle
  } cases[] = {
      {"a line after long ones",
       DISPLAY_TEXT,
       {GoToKind::LINE, 301},
       FirstPieceOf(fb, Line{300}).value()},
      {"the first line", DISPLAY_TEXT, {GoToKind::LINE, 1}, -1},
      {"an offset in text display",
       DISPLAY_TEXT,
       {GoToKind::OFFSET, 5000},
       LineAtOffset(fb, FileOffset{5000}).value()},
      {"an offset in hex display", DISPLAY_HEX, {GoToKind::OFFSET, 0x1234}, 0x123},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DoCommand(Window(), hwndClient, c.mode == DISPLAY_HEX ? IDM_HEXDISPLAY : IDM_ASCIIDISPLAY);
    GoToPlace(Window(), hwndClient, c.target);
    PlatformRunUntilIdle();
    if (c.middle < 0)
      EXPECT_EQ(View().topLine, ViewRow{0});
    else
      EXPECT_EQ(MiddleRow(), c.middle);
    EXPECT_EQ(Window().pendingGoTo.kind, GoToKind::NONE);
  }
  char text[LINE_TEXT_BUFFER_SIZE];
  DoCommand(Window(), hwndClient, IDM_ASCIIDISPLAY);
  GoToPlace(Window(), hwndClient, {GoToKind::LINE, 301});
  GetLineText(fb, LineOf(ViewRow{MiddleRow()}), text);
  EXPECT_EQ(std::string(text), "line 301");
}

TEST_F(GoToTest, TheMenuItemNamesWhatItAsksFor) {
  Open("one\n");
  auto itemText = [&] {
    WinSendMsg(hwndClient, WM_INITMENU, MPFROMSHORT(IDM_SEARCHMENU), MPFROMHWND(hwndMenu));
    char text[64] = "";
    WinSendMsg(hwndMenu, MM_QUERYITEMTEXT, MPFROM2SHORT(IDM_GOTO, sizeof text), MPFROMP(text));
    return std::string(text);
  };
  EXPECT_EQ(itemText(), "&Go To...\tCtrl+L");
  DoCommand(Window(), hwndClient, IDM_HEXDISPLAY);
  EXPECT_EQ(itemText(), "&Go To Offset...\tCtrl+L");
}

}  // namespace

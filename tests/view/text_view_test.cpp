// Two text views of one document, each in a window of its own: each scrolls and
// paints on its own, and shows the same picture once both stand at one place.
#include "view/text_view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/navigation_keys.h"
#include "app/view_state.h"
#include "document/file_buffer.h"
#include "platform/graphics.h"
#include "platform/testing.h"
#include "tests/app/main_window_fixture.h"
#include "view/paint_text.h"

namespace {

constexpr char SECOND_CLASS[] = "Scanlet Second View";

// The second window's client: scrolls and paints its own view of the main
// window's document through the same operations as the main window.
MRESULT SecondViewProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  auto* view = static_cast<TextView*>(WinQueryWindowPtr(hwnd, QWL_USER));
  if (!view) return WinDefWindowProc(hwnd, msg, mp1, mp2);
  switch (msg) {
    case WM_SIZE:
      ResizeTextView(*view, mp2);
      return 0;
    case WM_VSCROLL:
      OnVerticalScroll(*view, hwnd, mp2);
      return 0;
    case WM_PAINT: {
      RECTL update;
      HPS hps = WinBeginPaint(hwnd, nullptr, &update);
      PaintText(hps, update, MainWindowOf(hwndClient)->document, *view,
                ViewColors{0x000000, 0xFFFFFF, 0x808080});
      WinEndPaint(hps);
      return 0;
    }
    case WM_ERASEBACKGROUND:
      return TRUE;
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

class TextViewTest : public MainWindowTest {
 protected:
  void TearDown() override {
    if (frame) WinDestroyWindow(frame);
    MainWindowTest::TearDown();
  }

  // A second framed window on view, its client as large as the main one's.
  void MakeSecondWindow() {
    ASSERT_TRUE(WinRegisterClass(hab, SECOND_CLASS, SecondViewProc, 0, 0));
    ULONG flags = FCF_VERTSCROLL;
    frame = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, SECOND_CLASS, "", 0, NULLHANDLE, 0,
                               &client);
    ASSERT_NE(client, nullptr);
    second.hwnd = client;
    second.fileBuffer = &Doc().fileBuffer;
    second.hwndVScroll = WinWindowFromID(frame, FID_VERTSCROLL);
    WinSetWindowPtr(client, QWL_USER, &second);
    SWP outer, inner;
    WinQueryWindowPos(frame, &outer);
    WinQueryWindowPos(client, &inner);
    WinSetWindowPos(frame, nullptr, 0, 0, View().cxClient + outer.cx - inner.cx,
                    View().cyClient + outer.cy - inner.cy, SWP_SIZE | SWP_MOVE);
    UpdateScrollBars(second, Doc().fileBuffer.linesAvailable, FALSE, TRUE);
    PlatformRunUntilIdle();
    ASSERT_EQ(second.cxClient, View().cxClient);
    ASSERT_EQ(second.cyClient, View().cyClient);
  }

  static void Scroll(HWND hwnd, USHORT command) {
    WinSendMsg(hwnd, WM_VSCROLL, MPFROMSHORT(FID_VERTSCROLL), MPFROM2SHORT(0, command));
    PlatformRunUntilIdle();
  }

  // The window's pixels after a full repaint.
  static std::vector<COLOR> Image(HWND hwnd, const ViewState& view) {
    WinInvalidateRect(hwnd, nullptr, FALSE);
    PlatformRunUntilIdle();
    std::vector<COLOR> pixels;
    for (LONG y = 0; y < view.cyClient; ++y)
      for (LONG x = 0; x < view.cxClient; ++x) pixels.push_back(PlatformQueryPixel(hwnd, x, y));
    return pixels;
  }

  TextView second;
  HWND frame = nullptr;
  HWND client = nullptr;
};

TEST_F(TextViewTest, TwoViewsOfOneDocumentScrollAndPaintApart) {
  std::string text;
  for (int i = 0; i < 400; ++i) text += "line " + std::to_string(i) + "\n";
  Open(text);
  MakeSecondWindow();
  // Colours of the main window's own, so that only the text can differ.
  Window().windowTextColor = 0x000000;
  Window().windowColor = 0xFFFFFF;
  Window().staticTextColor = 0x808080;

  Scroll(hwndClient, SB_PAGEDOWN);
  Scroll(hwndClient, SB_PAGEDOWN);
  const ViewRow mainTop = View().topLine;
  ASSERT_GT(mainTop, ViewRow{0});
  EXPECT_EQ(second.topLine, ViewRow{0});
  Scroll(client, SB_LINEDOWN);
  EXPECT_EQ(second.topLine, ViewRow{1});
  EXPECT_EQ(View().topLine, mainTop);
  EXPECT_NE(Image(client, second), Image(hwndClient, View()));

  // Brought to the main view's line, the second view shows what it shows.
  while (second.topLine < mainTop) Scroll(client, SB_LINEDOWN);
  EXPECT_EQ(second.topLine, mainTop);
  EXPECT_EQ(Image(client, second), Image(hwndClient, View()));
}

}  // namespace

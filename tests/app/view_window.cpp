// The test window of the scrolling tests.
#include "tests/app/view_window.h"

#include <cstring>

#include "app/navigation_keys.h"
#include "app/shell.h"
#include "document/file_buffer.h"
#include "platform/graphics.h"
#include "platform/testing.h"

// Gives scrolling tests a real frame and client whose content is computed from line and column
// numbers, so no text has to exist. SetUp points testView at the fixture's view and creates the
// window; LoadText or LoadHex then fill in counts and update the scroll bars. VScroll, HScroll and
// Key send messages that TestClientProc passes to the view's scrolling code, and PaintLines draws
// what that leaves invalid. ExpectSameAsFullRepaint finally compares the scrolled pixels with
// freshly painted ones. The window procedure reads testView, so it must be set from before
// creation until after destruction.
RECTL lastPaintRect{};
int paintCount = 0;

namespace {

// The view of the test window being made or shown.
TextView* testView = nullptr;

constexpr char TEST_CLASS[] = "Scanlet View Test";
constexpr COLOR WHITE = 0xFFFFFF;

COLOR Cell(ViewRow row, std::int64_t column) {
  if (row < ViewRow{0} || row >= ViewRow{0} + testView->lineCount) return WHITE;
  std::int64_t line = row.value();
  return static_cast<COLOR>(((line * 37 & 0xFF) << 16) | ((column * 53 & 0xFF) << 8) | 0x40);
}

// Window y runs upwards from the bottom, while rows count down from the top. With a client 400
// high and an update from y 340 to 380, the first row is 20 / 16 = 1 and the loop ends after row
// 3, since 4 * 16 is not below 60.
void PaintLines(HWND hwnd) {
  RECTL update;
  HPS hps = WinBeginPaint(hwnd, nullptr, &update);
  lastPaintRect = update;
  ++paintCount;
  const ViewState& v = *testView;
  const LONG h = TEST_LINE_HEIGHT;
  const LONG w = TEST_CHAR_WIDTH;
  for (LONG row = (v.cyClient - update.yTop) / h; row * h < v.cyClient - update.yBottom; ++row) {
    LONG top = v.cyClient - row * h;
    // Starting at the cell that holds the left edge keeps partly scrolled cells in step: at scroll
    // position 20 and xLeft 0, column 2 is drawn from x = -4. The sum stays in 64 bits, and only
    // the difference, which lies near the window, is narrowed.
    for (std::int64_t column = (update.xLeft + v.hScrollPos) / w;
         column * w - v.hScrollPos < update.xRight; ++column) {
      LONG left = static_cast<LONG>(column * w - v.hScrollPos);
      RECTL cell{left, top - h, left + w, top};
      WinFillRect(hps, &cell, Cell(v.topLine + ViewRowCount{row}, column));
    }
  }
  WinEndPaint(hps);
}

MRESULT TestClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_CREATE: {
      // The scroll bars are siblings of the client under the frame, so they are looked up through
      // the parent. This runs inside WinCreateStdWindow, before the fixture's client member can be
      // relied on.
      HWND parent = WinQueryWindow(hwnd, QW_PARENT);
      testView->hwnd = hwnd;
      testView->hwndHScroll = WinWindowFromID(parent, FID_HORZSCROLL);
      testView->hwndVScroll = WinWindowFromID(parent, FID_VERTSCROLL);
      return 0;
    }
    case WM_SIZE:
      ResizeTextView(*testView, mp2);
      return 0;
    case WM_VSCROLL:
      OnVerticalScroll(*testView, hwnd, mp2);
      return 0;
    case WM_HSCROLL:
      OnHorizontalScroll(*testView, hwnd, mp2);
      return 0;
    case WM_CHAR:
      // A key the view does not use leaves the switch and gets the default handling.
      if (OnNavigationKey(*testView, hwnd, mp1, mp2)) return TRUE;
      break;
    case WM_PAINT:
      PaintLines(hwnd);
      return 0;
    case WM_ERASEBACKGROUND:
      return TRUE;
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// length must leave room in the text array for the terminating zero and fit a USHORT.
void SetLongestLine(FileBuffer& fileBuffer, int length) {
  std::memset(fileBuffer.longestLine.text, 'x', length);
  fileBuffer.longestLine.text[length] = '\0';
  fileBuffer.longestLine.length = static_cast<USHORT>(length);
}

}  // namespace

// The line is a document line, not a row of the window. Whether it counts as below the document
// depends on testView's line count, so call this only between SetUp and TearDown.
COLOR CellColor(std::int64_t line, std::int64_t column) {
  return Cell(ViewRow{line}, column);
}

void ViewWindowTest::SetUp() {
  hab = WinInitialize(0);
  ASSERT_NE(hab, 0u);
  hmq = WinCreateMsgQueue(hab, 0);
  // Must precede window creation, because WM_CREATE already writes the window handles through this
  // pointer.
  testView = &view;
  view.fileBuffer = &fileBuffer;
  savedMetrics = displayMetrics;
  savedOptions = displayOptions;
  displayMetrics.lineHeight = TEST_LINE_HEIGHT;
  displayMetrics.averageCharWidth = TEST_CHAR_WIDTH;
  // With one width for every character, a line's width is simply its length times 8.
  for (LONG& width : displayMetrics.widthTable) width = TEST_CHAR_WIDTH;
  displayOptions.displayMode = DISPLAY_TEXT;
  displayOptions.tabInterval = 8;
  displayOptions.lineNumbers = 0;
  fileBuffer.totalLines = LineCount{0};
  fileBuffer.linesAvailable = LineCount{0};
  fileBuffer.fileSize = FileOffset{0};
  fileBuffer.bytesAvailable = FileOffset{0};
  SetLongestLine(fileBuffer, 0);
  ASSERT_TRUE(WinRegisterClass(hab, TEST_CLASS, TestClientProc, 0, 0));
  ULONG flags = FCF_TITLEBAR | FCF_VERTSCROLL | FCF_HORZSCROLL;
  frame = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, TEST_CLASS, "", 0, NULLHANDLE, 0,
                             &client);
  ASSERT_NE(frame, nullptr);
  ASSERT_EQ(view.hwnd, client);
  // Exactly 40 columns by 25 lines.
  SizeClient(320, 400);
}

void ViewWindowTest::TearDown() {
  // The window goes first and its messages are drained while testView is still set, since a late
  // paint or size message would read through it.
  if (frame) WinDestroyWindow(frame);
  PlatformRunUntilIdle();
  fileBuffer.totalLines = LineCount{0};
  fileBuffer.linesAvailable = LineCount{0};
  fileBuffer.fileSize = FileOffset{0};
  fileBuffer.bytesAvailable = FileOffset{0};
  SetLongestLine(fileBuffer, 0);
  testView = nullptr;
  displayMetrics = savedMetrics;
  displayOptions = savedOptions;
}

void ViewWindowTest::SizeClient(LONG cx, LONG cy) {
  RECTL frameRect, clientRect;
  if (!frameExtraX && !frameExtraY) {
    // The frame's border, title and scroll bars, measured once.
    WinSetWindowPos(frame, nullptr, 20, 20, cx + 40, cy + 60, SWP_SIZE | SWP_MOVE);
    PlatformRunUntilIdle();
    WinQueryWindowRect(frame, &frameRect);
    WinQueryWindowRect(client, &clientRect);
    frameExtraX = (frameRect.xRight - frameRect.xLeft) - (clientRect.xRight - clientRect.xLeft);
    frameExtraY = (frameRect.yTop - frameRect.yBottom) - (clientRect.yTop - clientRect.yBottom);
  }
  // The trial size only yields the difference between frame and client: a trial frame of 360 with
  // a client of 340 gives an extra of 20, so a client of 320 needs a frame of 340.
  WinSetWindowPos(frame, nullptr, 20, 20, cx + frameExtraX, cy + frameExtraY, SWP_SIZE | SWP_MOVE);
  PlatformRunUntilIdle();
  WinQueryWindowRect(client, &clientRect);
  ASSERT_EQ(clientRect.xRight - clientRect.xLeft, cx);
  ASSERT_EQ(clientRect.yTop - clientRect.yBottom, cy);
  // The view must have learnt the same size through WM_SIZE.
  ASSERT_EQ(testView->cxClient, cx);
  ASSERT_EQ(testView->cyClient, cy);
}

void ViewWindowTest::LoadText(std::int64_t lines, int length) {
  displayOptions.displayMode = DISPLAY_TEXT;
  fileBuffer.totalLines = LineCount{lines};
  fileBuffer.linesAvailable = LineCount{lines};
  // One byte more than the text for each line's end. Widening lines first keeps the product out of
  // int range.
  fileBuffer.fileSize = FileOffset{static_cast<std::uint64_t>(lines) * (length + 1)};
  fileBuffer.bytesAvailable = fileBuffer.fileSize.load();
  SetLongestLine(fileBuffer, length);
  UpdateScrollBars(view, LineCount{lines}, TRUE, TRUE);
  UpdateScrollBars(view, LineCount{lines}, FALSE, TRUE);
  PlatformRunUntilIdle();
}

void ViewWindowTest::LoadHex(std::uint64_t size) {
  displayOptions.displayMode = DISPLAY_HEX;
  fileBuffer.fileSize = FileOffset{size};
  fileBuffer.bytesAvailable = FileOffset{size};
  UpdateScrollBars(view, LineCount{0}, TRUE, TRUE);
  UpdateScrollBars(view, LineCount{0}, FALSE, TRUE);
  PlatformRunUntilIdle();
}

std::vector<COLOR> ViewWindowTest::Pixels() {
  std::vector<COLOR> pixels;
  pixels.reserve(static_cast<std::size_t>(testView->cxClient) * testView->cyClient);
  for (LONG y = testView->cyClient - 1; y >= 0; --y)
    for (LONG x = 0; x < testView->cxClient; ++x)
      pixels.push_back(PlatformQueryPixel(client, x, y));
  return pixels;
}

void ViewWindowTest::ExpectSameAsFullRepaint() {
  // Paints still pending from a scroll must finish first, or the snapshot would show a
  // half-updated window.
  PlatformRunUntilIdle();
  std::vector<COLOR> scrolled = Pixels();
  WinInvalidateRect(client, nullptr, FALSE);
  PlatformRunUntilIdle();
  std::vector<COLOR> repainted = Pixels();
  // The loop below indexes both by the first one's size.
  ASSERT_EQ(scrolled.size(), repainted.size());
  std::size_t differing = 0;
  for (std::size_t i = 0; i < scrolled.size(); ++i) differing += scrolled[i] != repainted[i];
  EXPECT_EQ(differing, 0u) << "pixels that differ from a full repaint";
}

MRESULT ViewWindowTest::VScroll(USHORT command, SHORT position) {
  // The position travels in the low word and the command in the high word; the cast keeps a
  // negative position's bits.
  return WinSendMsg(client, WM_VSCROLL, MPFROMSHORT(FID_VERTSCROLL),
                    MPFROM2SHORT(static_cast<USHORT>(position), command));
}

MRESULT ViewWindowTest::HScroll(USHORT command, SHORT position) {
  return WinSendMsg(client, WM_HSCROLL, MPFROMSHORT(FID_HORZSCROLL),
                    MPFROM2SHORT(static_cast<USHORT>(position), command));
}

MRESULT ViewWindowTest::Key(USHORT virtualKey, USHORT flags) {
  return WinSendMsg(client, WM_CHAR, MPFROM2SHORT(KC_VIRTUALKEY | flags, 0),
                    MPFROM2SHORT(0, virtualKey));
}

SHORT ViewWindowTest::BarPos(HWND bar) {
  return static_cast<SHORT>(SHORT1FROMMR(WinSendMsg(bar, SBM_QUERYPOS, 0, 0)));
}

SHORT ViewWindowTest::BarMax(HWND bar) {
  // The reply holds the lowest position in its low word and the highest in its high word.
  return static_cast<SHORT>(SHORT2FROMMP(WinSendMsg(bar, SBM_QUERYRANGE, 0, 0)));
}

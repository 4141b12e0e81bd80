// The window core: the queue and its order, WM_PAINT after everything else,
// drawing on the backing image, scrolling its pixels, timers, and handles of
// windows that are gone.
#include "platform/window.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/graphics.h"
#include "platform/testing.h"

namespace {

struct Seen {
  ULONG msg;
  MPARAM mp1;
};
std::vector<Seen> seen;
RECTL lastUpdate;

MRESULT RecordingProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_USER:
    case WM_TIMER:
      seen.push_back({msg, mp1});
      return 0;
    case WM_PAINT: {
      seen.push_back({msg, 0});
      HPS hps = WinBeginPaint(hwnd, nullptr, &lastUpdate);
      WinFillRect(hps, &lastUpdate, 0x00FF00);
      WinEndPaint(hps);
      return 0;
    }
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

class WindowTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(WinInitialize(0), 0u);
    WinCreateMsgQueue(1, 0);
    ASSERT_TRUE(WinRegisterClass(1, "WindowTest", RecordingProc, 0, 0));
    ULONG flags = FCF_TITLEBAR;
    frame = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, "WindowTest", "t", 0, NULLHANDLE,
                               0, &client);
    ASSERT_NE(client, nullptr);
    WinSetWindowPos(frame, nullptr, 0, 0, 200, 100, SWP_SIZE | SWP_MOVE);
    PlatformRunUntilIdle();
    seen.clear();
  }
  void TearDown() override {
    WinDestroyWindow(frame);
    PlatformRunUntilIdle();
  }
  // Fills the whole client with color; the client's rectangle.
  RECTL FillClient(HPS hps, COLOR color) {
    SWP swp;
    WinQueryWindowPos(client, &swp);
    RECTL all{0, 0, swp.cx, swp.cy};
    WinFillRect(hps, &all, color);
    return all;
  }
  HWND frame = nullptr;
  HWND client = nullptr;
};

TEST_F(WindowTest, PostedMessagesKeepTheirOrderAndPaintComesLast) {
  WinInvalidateRect(client, nullptr, FALSE);
  std::thread worker([this] {
    WinInitialize(0);
    for (int i = 0; i < 100; ++i) WinPostMsg(client, WM_USER, i, 0);
  });
  worker.join();
  PlatformRunUntilIdle();
  ASSERT_EQ(seen.size(), 101u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(seen[i].mp1, static_cast<MPARAM>(i));
  EXPECT_EQ(seen.back().msg, WM_PAINT);
}

TEST_F(WindowTest, InvertingTwiceRestoresAndFillsAreExact) {
  HPS hps = WinGetPS(client);
  RECTL all{0, 0, 200, 100};
  WinFillRect(hps, &all, 0x123456);
  RECTL part{10, 10, 20, 20};
  WinInvertRect(hps, &part);
  EXPECT_EQ(PlatformQueryPixel(client, 15, 15), 0x123456 ^ 0xFFFFFF);
  EXPECT_EQ(PlatformQueryPixel(client, 25, 15), 0x123456);
  WinInvertRect(hps, &part);
  EXPECT_EQ(PlatformQueryPixel(client, 15, 15), 0x123456);
  // Right and top edges are outside the rectangle, y counts upward.
  RECTL corner{0, 0, 1, 1};
  WinFillRect(hps, &corner, 0xFF0000);
  WinReleasePS(hps);
  SWP swp;
  WinQueryWindowPos(client, &swp);
  EXPECT_EQ(PlatformQueryPixel(client, 0, 0), 0xFF0000);
  EXPECT_EQ(PlatformQueryPixel(client, 1, 0), 0x123456);
  EXPECT_EQ(PlatformQueryPixel(client, 0, 1), 0x123456);
}

TEST_F(WindowTest, ScrollingMovesPixelsAndInvalidatesOnlyTheUncoveredBand) {
  HPS hps = WinGetPS(client);
  RECTL all = FillClient(hps, 0xFFFFFF);
  RECTL marker{5, 30, 6, 31};
  WinFillRect(hps, &marker, 0x0000FF);
  WinReleasePS(hps);
  // Contents move up by 10 pixels; the band at the bottom is to be painted.
  WinScrollWindow(client, 0, 10, nullptr, nullptr, nullptr, nullptr, SW_INVALIDATERGN);
  EXPECT_EQ(PlatformQueryPixel(client, 5, 40), 0x0000FF);
  RECTL update;
  ASSERT_TRUE(WinQueryUpdateRect(client, &update));
  EXPECT_EQ(update.xLeft, 0);
  EXPECT_EQ(update.yBottom, 0);
  EXPECT_EQ(update.xRight, all.xRight);
  EXPECT_EQ(update.yTop, 10);
  PlatformRunUntilIdle();
  EXPECT_EQ(lastUpdate.yTop, 10);
  EXPECT_EQ(PlatformQueryPixel(client, 5, 5), 0x00FF00);
  EXPECT_EQ(PlatformQueryPixel(client, 5, 40), 0x0000FF);
}

// Pixels move in place, so each direction must take them in an order that moves
// every one before it is written over: a column and a row of distinct colours
// come out whole at their new place, in any direction.
TEST_F(WindowTest, ScrollingInAnyDirectionMovesEveryPixelWhole) {
  struct Shift {
    LONG dx, dy;
  };
  for (Shift shift : {Shift{0, 10}, Shift{0, -10}, Shift{7, 0}, Shift{-7, 0}, Shift{3, -4}}) {
    SCOPED_TRACE(testing::Message() << shift.dx << "," << shift.dy);
    HPS hps = WinGetPS(client);
    FillClient(hps, 0xFFFFFF);
    for (LONG k = 0; k < 12; ++k) {
      RECTL down{20, 20 + k, 21, 21 + k};
      RECTL across{30 + k, 20, 31 + k, 21};
      WinFillRect(hps, &down, 0x000010 * (k + 1));
      WinFillRect(hps, &across, 0x001000 * (k + 1));
    }
    WinReleasePS(hps);
    WinScrollWindow(client, shift.dx, shift.dy, nullptr, nullptr, nullptr, nullptr, 0);
    for (LONG k = 0; k < 12; ++k) {
      EXPECT_EQ(PlatformQueryPixel(client, 20 + shift.dx, 20 + k + shift.dy), 0x000010 * (k + 1))
          << k;
      EXPECT_EQ(PlatformQueryPixel(client, 30 + k + shift.dx, 20 + shift.dy), 0x001000 * (k + 1))
          << k;
    }
    PlatformRunUntilIdle();
  }
}

// A space kept open after it drew goes on drawing where it should while the
// window's pixels move, its image is replaced, another space paints it and its
// own clip changes between two drawings.
TEST_F(WindowTest, ASpaceKeptOpenDrawsOnThroughScrollsResizesAndClipChanges) {
  HPS hps = WinGetPS(client);
  RECTL all = FillClient(hps, 0xFFFFFF);
  RECTL corner{0, 0, 10, 10};
  HRGN region = GpiCreateRegion(hps, 1, &corner);
  GpiSetClipRegion(hps, region, nullptr);
  WinFillRect(hps, &all, 0xFF0000);
  EXPECT_EQ(PlatformQueryPixel(client, 5, 5), 0xFF0000);
  EXPECT_EQ(PlatformQueryPixel(client, 20, 20), 0xFFFFFF);
  GpiSetClipRegion(hps, 0, nullptr);
  GpiDestroyRegion(hps, region);
  RECTL marker{5, 30, 6, 31};
  WinFillRect(hps, &marker, 0x0000FF);
  EXPECT_EQ(PlatformQueryPixel(client, 5, 30), 0x0000FF);

  WinScrollWindow(client, 0, 10, nullptr, nullptr, nullptr, nullptr, 0);
  EXPECT_EQ(PlatformQueryPixel(client, 5, 40), 0x0000FF);
  WinFillRect(hps, &marker, 0x00FFFF);
  EXPECT_EQ(PlatformQueryPixel(client, 5, 30), 0x00FFFF);

  // Wider only: the pixels stay where they are, the new band is painted green.
  LONG narrow = all.xRight;
  SWP swp;
  WinQueryWindowPos(frame, &swp);
  WinSetWindowPos(frame, nullptr, 0, 0, swp.cx + 100, swp.cy, SWP_SIZE);
  PlatformRunUntilIdle();
  WinQueryWindowPos(client, &swp);
  ASSERT_GT(swp.cx, narrow);
  EXPECT_EQ(PlatformQueryPixel(client, swp.cx - 5, 50), 0x00FF00);
  EXPECT_EQ(PlatformQueryPixel(client, 5, 40), 0x0000FF);
  RECTL far{swp.cx - 5, 5, swp.cx - 4, 6};
  WinFillRect(hps, &far, 0xFF00FF);
  WinFillRect(hps, &marker, 0x808080);
  EXPECT_EQ(PlatformQueryPixel(client, swp.cx - 5, 5), 0xFF00FF);
  EXPECT_EQ(PlatformQueryPixel(client, 5, 30), 0x808080);
  WinReleasePS(hps);
}

TEST_F(WindowTest, TimersDoNotPileUpAndStopWithTheirWindow) {
  ASSERT_NE(WinStartTimer(1, client, 5, 1), 0u);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  PlatformRunUntil([] { return !seen.empty(); });
  WinStopTimer(1, client, 5);
  PlatformRunUntilIdle();
  std::size_t count = seen.size();
  EXPECT_GE(count, 1u);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  PlatformRunUntilIdle();
  EXPECT_EQ(seen.size(), count);
}

TEST_F(WindowTest, AWindowThatIsGoneGetsNothingAndIsNoWindow) {
  WinPostMsg(client, WM_USER, 1, 0);
  HWND gone = client;
  WinDestroyWindow(frame);
  frame = nullptr;
  PlatformRunUntilIdle();
  EXPECT_TRUE(seen.empty());
  EXPECT_FALSE(WinIsWindow(1, gone));
  EXPECT_EQ(WinSendMsg(gone, WM_USER, 2, 0), 0u);
  EXPECT_FALSE(WinSetWindowText(gone, "x"));
}

TEST_F(WindowTest, DestroyedWindowsAreFreedAndTheirHandlesNeverReachALaterWindow) {
  std::size_t before = PlatformWindowRecordCount();
  std::vector<HWND> gone;
  for (int i = 0; i < 20; ++i) {
    ULONG flags = FCF_TITLEBAR | FCF_VERTSCROLL | FCF_HORZSCROLL;
    HWND c = nullptr;
    HWND f = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, "WindowTest", "gone", 0,
                                NULLHANDLE, 0, &c);
    ASSERT_NE(c, nullptr);
    gone.insert(gone.end(), {f, c});
    WinDestroyWindow(f);
    PlatformRunUntilIdle();
  }
  EXPECT_EQ(PlatformWindowRecordCount(), before);

  // The windows made now take the freed places; the old handles reach none of them.
  ULONG flags = FCF_TITLEBAR;
  HWND c = nullptr;
  HWND f = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, "WindowTest", "new", 0, NULLHANDLE,
                              0, &c);
  seen.clear();
  for (HWND h : gone) {
    EXPECT_FALSE(WinIsWindow(1, h));
    EXPECT_FALSE(WinSetWindowText(h, "stale"));
    WinSendMsg(h, WM_USER, 3, 0);
  }
  EXPECT_TRUE(seen.empty());
  char text[16];
  WinQueryWindowText(f, sizeof text, text);
  EXPECT_STREQ(text, "new");
  WinDestroyWindow(f);
}

// The first picture is due from the first window shown until its first paint,
// whether the frame has a client or not, and threads waiting for it see it go.
TEST_F(WindowTest, TheFirstPictureIsDueUntilTheFirstWindowShownIsPainted) {
  for (bool withClient : {true, false}) {
    SCOPED_TRACE(withClient ? "with a client" : "a frame alone");
    // Never out by the time limit within this test.
    PlatformForgetFirstPicture(60000);
    EXPECT_TRUE(WinWaitFirstPicture(0));
    ULONG flags = FCF_TITLEBAR | FCF_VERTSCROLL;
    HWND c = nullptr;
    HWND f = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags,
                                withClient ? "WindowTest" : nullptr, "first", 0, NULLHANDLE, 0, &c);
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(WinWaitFirstPicture(0));
    BOOL seenByThread = FALSE;
    std::thread waiter([&] { seenByThread = WinWaitFirstPicture(10000); });
    EXPECT_TRUE(PlatformRunUntil([] { return WinWaitFirstPicture(0) != FALSE; }, 5000));
    waiter.join();
    EXPECT_TRUE(seenByThread);
    WinDestroyWindow(f);
    PlatformRunUntilIdle();
  }
}

}  // namespace

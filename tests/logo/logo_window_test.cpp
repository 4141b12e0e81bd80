// The logo window at start-up and as the About box: how long it stays, Pause and
// Continue, where it stands, and what it draws, read from its backing image.
#include "logo/logo_window.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "logo/logo_layout.h"
#include "platform/profile.h"
#include "platform/testing.h"
#include "resources/ids.h"
#include "resources/version.h"
#include "tests/app/main_window_fixture.h"

namespace {

constexpr COLOR DARK_BLUE = 0x000080;

std::string ButtonText() {
  char text[80] = "";
  WinQueryWindowText(logo.button, sizeof text, text);
  return text;
}

// The program started with "LogoDisplayTime" set to logoTime (null: no entry).
class LogoStartTest : public MainWindowTest {
 protected:
  explicit LogoStartTest(const char* logoTime) : logoTime(logoTime) {}
  void BeforeStart() override {
    start = std::chrono::steady_clock::now();
    WinWriteProfileString(hab, "PM_ControlPanel", "LogoDisplayTime", logoTime);
  }
  void TearDown() override {
    MainWindowTest::TearDown();
    WinWriteProfileString(hab, "PM_ControlPanel", "LogoDisplayTime", "0");
  }
  long ElapsedMs() {
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::steady_clock::now() - start)
                                 .count());
  }
  void Press() {
    WinPostMsg(logo.window, WM_COMMAND, MPFROMSHORT(LOGO_BUTTON_ID),
               MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
    PlatformRunUntilIdle();
  }
  void ExpectLogoShownAlone() {
    EXPECT_TRUE(WinIsWindowVisible(logo.window));
    EXPECT_FALSE(WinIsWindowVisible(hwndFrame));
  }
  void ExpectMainWindowBack() {
    EXPECT_FALSE(WinIsWindowVisible(logo.window));
    EXPECT_TRUE(WinIsWindowVisible(hwndFrame));
    EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), hwndFrame);
    EXPECT_EQ(ButtonText(), "Continue");
  }

  const char* logoTime;
  std::chrono::steady_clock::time_point start;
};

class ThreeSecondLogo : public LogoStartTest {
 protected:
  ThreeSecondLogo() : LogoStartTest("3000") {}
};
class ShortLogo : public LogoStartTest {
 protected:
  ShortLogo() : LogoStartTest("300") {}
};
// The desktop's installed logo time: a profile without the entry, and one that
// cannot be used at all (a FIFO), both mean the desktop's defaults.
class InstalledLogoTime : public LogoStartTest, public testing::WithParamInterface<bool> {
 protected:
  InstalledLogoTime() : LogoStartTest(nullptr) {}
  void BeforeStart() override {
    LogoStartTest::BeforeStart();
    usual = PrfQueryProfileFile();
    if (!GetParam()) return;
    fifo = usual.substr(0, usual.rfind('/')) + "/fifo.ini";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    PrfUseProfileFile(fifo.c_str());
  }
  void TearDown() override {
    PrfUseProfileFile(usual.c_str());
    if (!fifo.empty()) std::remove(fifo.c_str());
    LogoStartTest::TearDown();
  }
  std::string usual, fifo;
};
class NoLogo : public LogoStartTest {
 protected:
  NoLogo() : LogoStartTest("0") {}
};

TEST_F(ThreeSecondLogo, ShowsTheLogoForThreeSecondsThenTheMainWindow) {
  ExpectLogoShownAlone();
  EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), logo.window);
  EXPECT_EQ(ButtonText(), "Pause");
  EXPECT_EQ(logo.logoPainted, 1);
  ASSERT_TRUE(PlatformRunUntil([] { return WinIsWindowVisible(hwndFrame) != FALSE; }, 8000));
  // The desktop's timers may run up to 5 % early, never late by design.
  EXPECT_GE(ElapsedMs(), 2850);
  ExpectMainWindowBack();
  EXPECT_EQ(logo.logoTime, 0);
}

TEST_F(ShortLogo, PauseKeepsTheLogoUntilContinue) {
  ASSERT_EQ(ButtonText(), "Pause");
  Press();
  EXPECT_EQ(logo.logoTime, 0);
  EXPECT_EQ(ButtonText(), "Continue");
  // Well past the display time, the logo is still there.
  PlatformRunUntil([] { return false; }, 700);
  ExpectLogoShownAlone();

  // Continue by Enter on the focused button, as a user would.
  EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), logo.button);
  PlatformPressKeyWith(logo.button, VK_NEWLINE, 0);
  PlatformRunUntilIdle();
  ExpectMainWindowBack();
}

TEST_P(InstalledLogoTime, TheLogoStaysTwoSeconds) {
  // Not 65 s, which a missing entry read as -1 would give.
  ASSERT_TRUE(PlatformRunUntil([] { return WinIsWindowVisible(hwndFrame) != FALSE; }, 30000));
  EXPECT_GE(ElapsedMs(), 1900);
  ExpectMainWindowBack();
}
INSTANTIATE_TEST_SUITE_P(Profiles, InstalledLogoTime, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? "UnusableProfile" : "NoEntry";
                         });

TEST_F(NoLogo, WithZeroTheMainWindowShowsAtOnceAndAboutMakesTheLogo) {
  EXPECT_TRUE(WinIsWindowVisible(hwndFrame));
  // Nothing of it is made before About asks for it.
  EXPECT_EQ(logo.window, nullptr);
  EXPECT_EQ(logo.bitmap, nullptr);
  ShowAbout();
  ASSERT_NE(logo.window, nullptr);
  EXPECT_TRUE(WinIsWindowVisible(logo.window));
  EXPECT_NE(logo.bitmap, nullptr);
}

TEST_F(NoLogo, ClosingTheLogoWhileTheMainWindowWaitsShowsTheMainWindow) {
  ShowAbout();
  WinShowWindow(hwndFrame, FALSE);
  WinSendMsg(logo.client, WM_CLOSE, 0, 0);
  EXPECT_EQ(logo.window, nullptr);
  EXPECT_TRUE(WinIsWindowVisible(hwndFrame));
  // About makes the window again.
  WinPostMsg(hwndClient, WM_COMMAND, MPFROMSHORT(IDM_ABOUT), 0);
  PlatformRunUntilIdle();
  ASSERT_NE(logo.window, nullptr);
  EXPECT_TRUE(WinIsWindowVisible(logo.window));
}

class AboutTest : public MainWindowTest {
 protected:
  void About() {
    WinPostMsg(hwndClient, WM_COMMAND, MPFROMSHORT(IDM_ABOUT), MPFROM2SHORT(CMDSRC_MENU, FALSE));
    PlatformRunUntilIdle();
  }
  bool HasColour(LONG x0, LONG y0, LONG x1, LONG y1, COLOR colour) {
    for (LONG y = y0; y < y1; ++y)
      for (LONG x = x0; x < x1; ++x)
        if (PlatformQueryPixel(logo.client, x, y) == colour) return true;
    return false;
  }
  // Text is smoothed at its edges: blue well above red and green is its ink.
  bool HasBlueInk(LONG x0, LONG y0, LONG x1, LONG y1) {
    for (LONG y = y0; y < y1; ++y)
      for (LONG x = x0; x < x1; ++x) {
        COLOR c = PlatformQueryPixel(logo.client, x, y);
        LONG r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
        if (b > r + 60 && b > g + 60) return true;
      }
    return false;
  }
};

TEST_F(AboutTest, AboutShowsTheLogoTheMarkTheVersionAndContinue) {
  WinSetWindowPos(hwndFrame, nullptr, 50, 60, 500, 400, SWP_SIZE | SWP_MOVE);
  PlatformRunUntilIdle();
  About();
  ASSERT_TRUE(WinIsWindowVisible(logo.window));
  EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), logo.window);
  EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), logo.button);
  EXPECT_TRUE(WinIsWindowVisible(logo.button));
  EXPECT_EQ(ButtonText(), "Continue");
  SWP pos{};
  WinQueryWindowPos(logo.window, &pos);
  EXPECT_NEAR(pos.x, 50, 2);
  EXPECT_NEAR(pos.y, 60, 2);
  EXPECT_EQ(logo.logoPainted, 1);

  // The picture: drawn between a quarter and a half of the width, its own
  // colours in its place.
  ASSERT_NE(logo.bitmap, nullptr);
  EXPECT_GE(logo.bitmapCx, logo.cx / 4);
  EXPECT_LE(logo.bitmapCx, logo.cx / 2);
  LONG left = logo.cx / 2 - logo.bitmapCx / 2;
  LONG bottom = logo.cy - logo.lineHeight / 2 - logo.lineHeight - logo.bitmapCy;
  EXPECT_TRUE(HasColour(left, bottom, left + logo.bitmapCx / 3, bottom + logo.bitmapCy, 0x206878));

  // The mark: points on its base line and its left edge, left of the picture,
  // in dark blue.
  POINTL centre{left / 4 + left / 2, bottom + logo.lineHeight - logo.lineHeight / 2};
  LONG xUnit = 0, yUnit = 0;
  LogoMarkUnits(logo.cx, logo.cy, logo.xResolution, logo.yResolution, &xUnit, &yUnit);
  ASSERT_GT(xUnit, 10);
  for (POINTL corner : {POINTL{-20, -20}, POINTL{-4, -20}, POINTL{-20, -8}}) {
    POINTL p = LogoMarkPoint(centre, corner, xUnit, yUnit);
    EXPECT_EQ(PlatformQueryPixel(logo.client, p.x, p.y), DARK_BLUE) << corner.x << "," << corner.y;
  }
  EXPECT_LT(LogoMarkPoint(centre, POINTL{20, -2}, xUnit, yUnit).x, left);

  // The version line, centred below the picture, in dark blue on white: the first
  // line after the title, which the picture stands for.
  LONG baseline = bottom + logo.lineHeight - 2 * (logo.lineHeight - logo.externalLeading);
  EXPECT_TRUE(HasBlueInk(logo.cx / 3, baseline, 2 * logo.cx / 3, baseline + logo.lineHeight));
  EXPECT_EQ(PlatformQueryPixel(logo.client, 1, 1), 0xFFFFFFu);

  PlatformPressKeyWith(logo.button, VK_NEWLINE, 0);
  PlatformRunUntilIdle();
  EXPECT_FALSE(WinIsWindowVisible(logo.window));
  EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), hwndFrame);
}

TEST_F(AboutTest, AboutIsMovedOntoTheScreen) {
  LONG cxScreen = WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN);
  LONG cyScreen = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
  // Where the far case ends depends on the logo's size, known once About made it.
  struct Case {
    LONG x, y;
    bool farEnd;
  } cases[] = {
      {-100, -50, false},
      {cxScreen - 20, cyScreen - 20, true},
  };
  for (const Case& c : cases) {
    WinSetWindowPos(hwndFrame, nullptr, c.x, c.y, 300, 200, SWP_SIZE | SWP_MOVE);
    PlatformRunUntilIdle();
    About();
    SWP pos{};
    WinQueryWindowPos(logo.window, &pos);
    EXPECT_NEAR(pos.x, c.farEnd ? cxScreen - logo.cx : 0, 2) << c.x;
    EXPECT_NEAR(pos.y, c.farEnd ? cyScreen - logo.cy : 0, 2) << c.y;
    EXPECT_EQ(pos.cx, logo.cx);
    EXPECT_EQ(pos.cy, logo.cy);
  }
}

TEST(AboutText, TheVersionLineShowsTheProgramsVersion) {
  DosRegisterResources(&ProgramResources());
  const RawResource* text = DosGetResource(NULLHANDLE, RT_MARKUPTEXT, IDT_ABOUT);
  ASSERT_NE(text, nullptr);
  std::string about(text->data, text->size);
  EXPECT_EQ(about.rfind("TSCANLET\r\n", 0), 0u);
  EXPECT_NE(about.find("\r\nCVersion " + std::string(SCANLET_VERSION) + "\r\n"), std::string::npos);
}

// The program's resources without the logo bitmap, from before the start.
class NoPicture : public MainWindowTest {
 protected:
  void BeforeStart() override {
    module = ProgramResources();
    module.bitmaps = nullptr;
    module.bitmapCount = 0;
    DosRegisterResources(&module);
  }
  void TearDown() override {
    MainWindowTest::TearDown();
    DosRegisterResources(&ProgramResources());
  }
  ResourceModule module{};
};

TEST_F(NoPicture, WithoutTheBitmapTheTitleIsDrawnInItsOwnFont) {
  ShowAbout();
  PlatformRunUntilIdle();
  EXPECT_EQ(logo.bitmap, nullptr);
  ASSERT_GT(logo.titleLineHeight, 0);
  ASSERT_GT(logo.titleWidth, 0);
  ASSERT_EQ(logo.logoPainted, 1);
  LONG baseline = logo.cy - logo.titleLineHeight + logo.externalLeading;
  LONG left = logo.cx / 2 - logo.titleWidth / 2;
  bool inked = false;
  for (LONG y = baseline; y < baseline + logo.titleLineHeight && !inked; ++y)
    for (LONG x = left; x < left + logo.titleWidth && !inked; ++x) {
      COLOR c = PlatformQueryPixel(logo.client, x, y);
      inked = (c & 0xFF) > ((c >> 16) & 0xFF) + 60;
    }
  EXPECT_TRUE(inked);
  // Nothing of the picture.
  for (LONG y = 0; y < logo.cy; y += 3)
    for (LONG x = 0; x < logo.cx; x += 3)
      ASSERT_NE(PlatformQueryPixel(logo.client, x, y), 0x206878u) << x << "," << y;
}

}  // namespace

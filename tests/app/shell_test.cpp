// The shell: command line, titles, the exit question, the close paths and the
// messages the reader's failures bring.
#include "app/shell.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include "app/main_window.h"
#include "document/document_loader.h"
#include "document/file_buffer.h"
#include "document/messages.h"
#include "platform/profile.h"
#include "platform/resources.h"
#include "platform/testing.h"
#include "print/print_job.h"
#include "resources/resources.h"
#include "tests/app/main_window_fixture.h"
#include "view/display_metrics.h"

namespace {

class ShellTest : public MainWindowTest {
 protected:
  std::string TitleBarText() {
    char text[256];
    WinQueryWindowText(hwndTitleBar, sizeof text, text);
    return text;
  }
};

TEST(CommandLine, TheFirstTwoArgumentsNameTheFileOrAskForHelpVersionOrTheUsageError) {
  using R = CommandLineRequest;
  struct Case {
    std::vector<const char*> args;
    R request;
    const char* file;
    const char* unknownSwitch;
    bool follow = false;
  } cases[] = {
      {{"scanlet"}, R::VIEW, "", ""},
      {{"scanlet", "FILE.TXT", "-x"}, R::UNKNOWN_SWITCH, "FILE.TXT", "-x"},
      {{"scanlet", "A.TXT", "B.TXT"}, R::VIEW, "B.TXT", ""},
      {{"scanlet", "A.TXT", "B.TXT", "C.TXT"}, R::VIEW, "B.TXT", ""},
      {{"scanlet", "A.TXT", "B.TXT", "--help"}, R::VIEW, "B.TXT", ""},
      // On this host "/" begins an absolute path, never a switch.
      {{"scanlet", "/etc/hosts"}, R::VIEW, "/etc/hosts", ""},
      {{"scanlet", "--help"}, R::HELP, "", ""},
      {{"scanlet", "-h", "FILE.TXT"}, R::HELP, "FILE.TXT", ""},
      {{"scanlet", "FILE.TXT", "--version"}, R::VERSION, "FILE.TXT", ""},
      {{"scanlet", "-v"}, R::VERSION, "", ""},
      {{"scanlet", "--versions"}, R::UNKNOWN_SWITCH, "", "--versions"},
      {{"scanlet", "-"}, R::UNKNOWN_SWITCH, "", "-"},
      // The first switch decides; a third argument is never looked at.
      {{"scanlet", "-q", "--help"}, R::UNKNOWN_SWITCH, "", "-q"},
      {{"scanlet", "-x", "-y", "C.TXT"}, R::UNKNOWN_SWITCH, "", "-x"},
      // "--" ends the switches and is not one of the two arguments.
      {{"scanlet", "--", "-name"}, R::VIEW, "-name", ""},
      {{"scanlet", "--", "--help"}, R::VIEW, "--help", ""},
      {{"scanlet", "--", "--"}, R::VIEW, "--", ""},
      {{"scanlet", "A.TXT", "--", "-b"}, R::VIEW, "-b", ""},
      {{"scanlet", "--", "A.TXT", "B.TXT", "C.TXT"}, R::VIEW, "B.TXT", ""},
      {{"scanlet", "-v", "--", "-name"}, R::VERSION, "-name", ""},
      // -f goes with any other switch, and is one of the two arguments.
      {{"scanlet", "-f", "app.log"}, R::VIEW, "app.log", "", true},
      {{"scanlet", "app.log", "--follow"}, R::VIEW, "app.log", "", true},
      {{"scanlet", "--follow", "-h"}, R::HELP, "", "", true},
      {{"scanlet", "-f", "A.TXT", "B.TXT"}, R::VIEW, "A.TXT", "", true},
  };
  for (const Case& c : cases) {
    CommandLine line = ScanCommandLine(static_cast<int>(c.args.size()), c.args.data());
    std::string shown;
    for (const char* arg : c.args) shown += std::string(" ") + arg;
    EXPECT_EQ(line.request, c.request) << shown;
    EXPECT_EQ(line.file, c.file) << shown;
    EXPECT_EQ(line.unknownSwitch, c.unknownSwitch) << shown;
    EXPECT_EQ(line.follow, c.follow) << shown;
  }
}

TEST_F(ShellTest, WithoutFileTheTitleIsUntitledInBarAndTaskList) {
  OpenCommandLineFile("");
  EXPECT_EQ(TitleBarText(), "Scanlet (untitled)");
  EXPECT_EQ(PlatformSwitchEntryTitle(switchHandle), "Scanlet (untitled)");
  EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), hwndFrame);
}

TEST_F(ShellTest, TheCommandLineFileIsOpenedUnderItsFullName) {
  char pattern[] = "/tmp/scanlet-shell-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  std::string dir = pattern;
  std::string file = dir + "/Notes.txt";
  FILE* f = std::fopen(file.c_str(), "w");
  std::fputs("first\nsecond\n", f);
  std::fclose(f);

  OpenCommandLineFile(file);
  EXPECT_EQ(TitleBarText(), "Scanlet - " + file);
  EXPECT_EQ(PlatformSwitchEntryTitle(switchHandle), ("Scanlet - " + file).substr(0, 60));
  EXPECT_EQ(Doc().fileBuffer.documentName, "C:\\tmp\\" + dir.substr(5) + "\\Notes.txt");
  EXPECT_TRUE(boxes.empty());

  // A missing file: its message, then the untitled window.
  CloseDocument(Doc());
  OpenCommandLineFile(dir + "/missing.txt");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Cannot open " + dir + "/missing.txt\nNo such file or directory");
  EXPECT_EQ(TitleBarText(), "Scanlet (untitled)");
  std::remove(file.c_str());
  rmdir(dir.c_str());
}

TEST_F(ShellTest, ACommandLineNameThatExistsAsGivenIsOpenedAsGiven) {
  char pattern[] = "/tmp/scanlet-shell-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  std::string dir = pattern;
  auto write = [](const std::string& path, const char* text) {
    FILE* f = std::fopen(path.c_str(), "w");
    std::fputs(text, f);
    std::fclose(f);
  };
  ASSERT_EQ(mkdir((dir + "/x").c_str(), 0700), 0);
  write(dir + "/x\\y.txt", "as given\n");
  write(dir + "/x/y.txt", "another file\n");
  char text[LINE_TEXT_BUFFER_SIZE];

  OpenCommandLineFile(dir + "/x\\y.txt");
  GetLineText(Doc().fileBuffer, Line{0}, text);
  EXPECT_STREQ(text, "as given");
  EXPECT_EQ(TitleBarText(), ("Scanlet - " + dir + "/x\\y.txt").substr(0, 79));
  // Relative to the current directory, too.
  CloseDocument(Doc());
  char here[CCHMAXPATH];
  ASSERT_NE(getcwd(here, sizeof here), nullptr);
  ASSERT_EQ(chdir(dir.c_str()), 0);
  OpenCommandLineFile("x\\y.txt");
  EXPECT_EQ(std::string(Doc().fileBuffer.hostPath), dir + "/x\\y.txt");
  GetLineText(Doc().fileBuffer, Line{0}, text);
  EXPECT_STREQ(text, "as given");
  // A name that begins with "-" (given after "--") opens like any other.
  CloseDocument(Doc());
  write(dir + "/-name", "dash\n");
  OpenCommandLineFile("-name");
  GetLineText(Doc().fileBuffer, Line{0}, text);
  EXPECT_STREQ(text, "dash");
  // A name that is not there as given is not read another way, which would open
  // another file: "x\y.txt" is not x/y.txt, "C:y.txt" not y.txt.
  CloseDocument(Doc());
  std::remove((dir + "/x\\y.txt").c_str());
  write(dir + "/y.txt", "another file too\n");
  // A directory says what it is, whether a path leads to it or not. Neither is
  // entered.
  const struct {
    std::string name;
    std::string message;
  } refused[] = {
      {"x\\y.txt", "Cannot open x\\y.txt\nNo such file or directory"},
      {"C:y.txt", "Cannot open C:y.txt\nNo such file or directory"},
      {"x", "Cannot open " + dir + "/x\nIs a directory"},
      {dir + "/x", "Cannot open " + dir + "/x\nIs a directory"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    boxes.clear();
    OpenCommandLineFile(c.name);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, c.message);
    EXPECT_EQ(TitleBarText(), "Scanlet (untitled)");
    char now[CCHMAXPATH];
    ASSERT_NE(getcwd(now, sizeof now), nullptr);
    EXPECT_EQ(std::string(now), dir);
  }
  ASSERT_EQ(chdir(here), 0);
  std::filesystem::remove_all(dir);
}

TEST_F(ShellTest, ADroppedLocalFileOpensAndAnythingElseIsRefused) {
  char pattern[] = "/tmp/scanlet-drop-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  std::string dir = pattern;
  std::string first = dir + "/first one.txt", second = dir + "/second.txt";
  for (const std::string& name : {first, second}) {
    FILE* f = std::fopen(name.c_str(), "w");
    std::fputs("dropped\n", f);
    std::fclose(f);
  }
  // Several files: the first opens; a file manager escapes the space.
  std::string uris = "file://" + dir + "/first%20one.txt\r\nfile://" + second + "\r\n";
  EXPECT_TRUE(PlatformDropUriList(hwndClient, uris));
  PlatformRunUntilIdle();
  EXPECT_EQ(TitleBarText(), "Scanlet - " + first);
  EXPECT_TRUE(boxes.empty());

  // Not a local file, or a list that starts with one: refused, the document stays.
  for (const char* other :
       {"https://example.org/notes.txt\r\n", "mailto:someone@example.org\r\n"}) {
    EXPECT_FALSE(PlatformDropUriList(hwndClient, other)) << other;
    EXPECT_EQ(TitleBarText(), "Scanlet - " + first);
  }
  // A local file that is gone: its message, and the document stays.
  std::remove(second.c_str());
  EXPECT_TRUE(PlatformDropUriList(hwndClient, "file://" + second + "\r\n"));
  PlatformRunUntilIdle();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Cannot open " + second + "\nNo such file or directory");
  EXPECT_EQ(TitleBarText(), "Scanlet - " + first);
  CloseDocument(Doc());
  std::remove(first.c_str());
  rmdir(dir.c_str());
}

TEST_F(ShellTest, TheMainWindowFitsTheScreenAndKeepsItsMenuAndALine) {
  LONG cxScreen = WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN);
  LONG cyScreen = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
  SWP pos{};
  WinSetWindowPos(hwndFrame, nullptr, 0, 0, 3 * cxScreen, 3 * cyScreen, SWP_SIZE | SWP_MOVE);
  WinQueryWindowPos(hwndFrame, &pos);
  // Room is left for the title bar and the borders the desktop adds.
  EXPECT_LT(pos.cx, cxScreen);
  EXPECT_LT(pos.cy, cyScreen);
  EXPECT_GT(pos.cx, cxScreen / 2);

  WinSetWindowPos(hwndFrame, nullptr, 0, 0, 10, 10, SWP_SIZE);
  WinQueryWindowPos(hwndFrame, &pos);
  SWP client{};
  WinQueryWindowPos(hwndClient, &client);
  EXPECT_GE(client.cy, displayMetrics.lineHeight);
  EXPECT_GE(pos.cx, 6 * 30) << "the six pull-downs of the menu bar";
}

// A path too long for the title gives way at its beginning, so that the file's
// name stays in sight; a cut never splits a character.
TEST(FitTitle, APathTooLongLosesItsBeginningBehindAnEllipsis) {
  const std::string ellipsis = "\xE2\x80\xA6";
  const std::string head = "Scanlet - ";
  struct Case {
    const char* what;
    std::string path;
    std::string title;
  } cases[] = {
      {"short", "/etc/hosts", head + "/etc/hosts"},
      {"fills the field", "/" + std::string(68, 'a'), head + "/" + std::string(68, 'a')},
      {"one byte over", "/" + std::string(69, 'a'), head + ellipsis + std::string(66, 'a')},
      // Where the cut falls inside the two bytes of an ü, the whole ü goes.
      {"cut inside a character", "/xx\xC3\xBC" + std::string(65, 'b'),
       head + ellipsis + std::string(65, 'b')},
      {"cut before a character", "/xxx\xC3\xBC" + std::string(64, 'b'),
       head + ellipsis + "\xC3\xBC" + std::string(64, 'b')},
  };
  for (const Case& c : cases) {
    std::string title = FitTitle(head, c.path.c_str(), 80);
    EXPECT_EQ(title, c.title) << c.what;
    EXPECT_LE(title.size(), 79u) << c.what;
  }
}

TEST_F(ShellTest, ALongPathKeepsTheFileNameInTheTitleAndTaskList) {
  // Shown as /ddd.../eee.../report-2026.txt, 300 characters.
  std::string name = "C:\\" + std::string(141, 'd') + "\\" + std::string(141, 'e') +
                     "\\report-2026.txt";
  std::strcpy(Doc().fileBuffer.documentName, name.c_str());
  UpdateTitle();
  std::string title = TitleBarText();
  const std::string start = "Scanlet - \xE2\x80\xA6";
  EXPECT_EQ(title.size(), 79u);
  EXPECT_EQ(title.substr(0, start.size()), start);
  EXPECT_EQ(title.substr(title.size() - 24), "eeeeeeee/report-2026.txt");
  std::string entry = PlatformSwitchEntryTitle(switchHandle);
  EXPECT_EQ(entry.size(), 60u);
  EXPECT_EQ(entry.substr(0, start.size()), start);
  EXPECT_EQ(entry.substr(entry.size() - 16), "/report-2026.txt");
}

TEST_F(ShellTest, ExitClosesTheProgramAndSoDoAsTheFramesCloseAndQ) {
  for (int way = 0; way < 3; ++way) {
    if (way == 0) {
      WinPostMsg(hwndClient, WM_COMMAND, MPFROMSHORT(15), MPFROM2SHORT(CMDSRC_ACCELERATOR, 0));
    } else if (way == 1) {
      WinPostMsg(hwndFrame, WM_SYSCOMMAND, MPFROMSHORT(SC_CLOSE), 0);
    } else {
      // q, as users of less end it.
      WinSetFocus(HWND_DESKTOP, hwndClient);
      EXPECT_TRUE(PlatformPressKeyWith(hwndClient, 0, 0, 'q'));
    }
    RunMessageLoop();  // returns only once WM_QUIT came and QueryExit allowed it
    EXPECT_TRUE(boxes.empty()) << way;
  }
}

TEST_F(ShellTest, QueryExitAsksOnlyWhilePrinting) {
  EXPECT_EQ(QueryExit(hwndFrame), 1);
  EXPECT_TRUE(boxes.empty());

  Window().printJob.printThreadId = 7;
  Window().printJob.printActive = 1;
  answer = MBID_YES;
  EXPECT_EQ(QueryExit(hwndFrame), 0);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Print job is active.  Do you want to finish printing?");
  EXPECT_EQ(boxes[0].caption, "Scanlet");
  EXPECT_EQ(boxes[0].owner, hwndFrame);
  EXPECT_EQ(boxes[0].style, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
  EXPECT_EQ(Window().printJob.printCancel, 0);

  // No: the job is cancelled, a suspended job woken, and the answer waits for
  // the print thread's clean-up.
  answer = MBID_NO;
  Window().printJob.printPause.Set();
  PrintJob& job = Window().printJob;
  std::thread printer([&job] {
    while (!job.printCancel || job.printPause.IsSet()) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    job.printActive = 0;
  });
  EXPECT_EQ(QueryExit(hwndFrame), 1);
  EXPECT_EQ(Window().printJob.printActive, 0);
  printer.join();
}

TEST_F(ShellTest, ClosingWhilePrintingAndAnsweringYesKeepsRunning) {
  Window().printJob.printThreadId = 7;
  Window().printJob.printActive = 1;
  answer = MBID_YES;
  WinSendMsg(hwndClient, WM_CLOSE, 0, 0);
  PlatformRunUntilIdle();
  EXPECT_FALSE(PlatformQuitSeen());
  EXPECT_TRUE(WinIsWindow(hab, hwndFrame));
  Window().printJob.printActive = 0;  // no thread stands behind the job
}

TEST_F(ShellTest, SessionEndRefusedOnceIsRefusedForGood) {
  Window().printJob.printThreadId = 7;
  Window().printJob.printActive = 1;
  answer = MBID_YES;
  PlatformEndSession();
  QMSG qmsg;
  EXPECT_FALSE(WinGetMsg(hab, &qmsg, nullptr, 0, 0));
  EXPECT_EQ(QueryExit(hwndFrame), 0);
  WinCancelShutdown(hmq, TRUE);
  PlatformEndSession();
  PlatformRunUntilIdle();
  EXPECT_FALSE(PlatformQuitSeen());
  Window().printJob.printActive = 0;  // no thread stands behind the job
}

TEST_F(ShellTest, ReaderFailuresAreShownByTheClient) {
  struct Case {
    ULONG msg;
    const char* text;
  } cases[] = {
      {UM_READNOMEMORY, "Cannot allocate enough memory for file.  Read truncated."},
      {UM_READERROR, "Error reading file.  Read truncated."},
  };
  for (const Case& c : cases) {
    boxes.clear();
    WinPostMsg(hwndClient, c.msg, 0, 0);
    PlatformRunUntilIdle();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, c.text);
    EXPECT_EQ(boxes[0].owner, hwndClient);
    EXPECT_EQ(boxes[0].style, MB_OK | MB_ICONHAND);
  }
}

TEST_F(ShellTest, FirstClickOnlyActivates) {
  WinSendMsg(hwndClient, WM_ACTIVATE, FALSE, 0);
  EXPECT_EQ(Window().windowActive, 0);
  WinSendMsg(hwndClient, WM_BUTTON1DOWN, MPFROM2SHORT(5, 5), 0);
  EXPECT_EQ(Window().windowActive, 1);
  EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), hwndClient);
}

TEST_F(ShellTest, FrameHasItsControlsAndTheClientPaintsTheWindowColour) {
  for (USHORT id : {FID_TITLEBAR, FID_SYSMENU, FID_MINMAX, FID_MENU, FID_VERTSCROLL, FID_HORZSCROLL,
                    FID_CLIENT})
    EXPECT_NE(WinWindowFromID(hwndFrame, id), nullptr) << id;
  EXPECT_EQ(WinQueryWindow(hwndClient, QW_PARENT), hwndFrame);
  PlatformRunUntilIdle();
  RECTL r;
  WinQueryWindowRect(hwndClient, &r);
  ASSERT_GT(r.xRight, 10);
  EXPECT_EQ(PlatformQueryPixel(hwndClient, r.xRight / 2, r.yTop / 2), Window().windowColor);
}

// The icon comes after the first picture, at every size it is made in, on the
// main window and for the program's other windows.
TEST_F(ShellTest, TheWindowGetsItsIconAfterTheFirstPicture) {
  const ResourceModule& module = ProgramResources();
  std::vector<int> sizes;
  for (std::size_t i = 0; i < module.iconCount; ++i) sizes.push_back(module.icon[i].cx);
  std::sort(sizes.begin(), sizes.end());
  ASSERT_GE(sizes.size(), 2u);
  EXPECT_TRUE(PlatformRunUntil([&] { return PlatformWindowIconSizes(hwndFrame) == sizes; }, 2000));
  EXPECT_EQ(PlatformWindowIconSizes(nullptr), sizes);
}

}  // namespace

// A fixture with the program's real main window, started as the program starts
// it, with message boxes answered and recorded, and temporary files to open.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/help_window.h"
#include "app/main_window.h"
#include "app/shell.h"
#include "document/document_loader.h"
#include "document/file_buffer.h"
#include "document/search_hit.h"
#include "logo/logo_window.h"
#include "platform/resources.h"
#include "platform/testing.h"
#include "print/print_job.h"
#include "resources/resources.h"
#include "settings/options.h"

class MainWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    hab = WinInitialize(0);
    ASSERT_NE(hab, 0u);
    hmq = WinCreateMsgQueue(hab, 0);
    DosRegisterResources(&ProgramResources());
    BeforeStart();
    ASSERT_EQ(InitApplication(), 1);
    PlatformSetMessageBoxResponder([this](const MessageBoxRequest& r) {
      boxes.push_back(r);
      return answer;
    });
    displayOptions.displayMode = DISPLAY_TEXT;
    displayOptions.lineNumbers = 0;
    displayOptions.tabInterval = 8;
    PlatformRunUntilIdle();
  }

  // Runs before the program starts, for fixtures that set up the profile.
  virtual void BeforeStart() {}

  void TearDown() override {
    CloseDocument(Doc());
    PlatformSetMessageBoxResponder({});
    DestroyHelpWindow();
    DestroyLogoWindow();
    WinRemoveSwitchEntry(switchHandle);
    WinDestroyWindow(hwndFrame);
    PlatformRunUntilIdle();
    PlatformQuitSeen();
    for (const std::string& f : files) std::remove(f.c_str());
  }

  // Resizes the main window twice and checks that status (a Reading or Printing
  // window) stands at the client's lower right corner each time.
  void ExpectAtLowerRightAsTheWindowIsResized(HWND status) {
    for (LONG cx : {LONG{900}, LONG{450}}) {
      WinSetWindowPos(hwndFrame, nullptr, 0, 0, cx, cx * 2 / 3, SWP_SIZE);
      PlatformRunUntilIdle();
      SWP client, box;
      WinQueryWindowPos(hwndClient, &client);
      WinQueryWindowPos(status, &box);
      ASSERT_LT(client.cx, cx);
      EXPECT_EQ(box.x + box.cx, client.x + client.cx) << cx;
      EXPECT_EQ(box.y, client.y) << cx;
    }
  }

  // A temporary file holding bytes.
  std::string MakeFile(const std::string& bytes) {
    std::string path =
        "/tmp/scanlet-window-" + std::to_string(::getpid()) + "-" + std::to_string(files.size());
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    files.push_back(path);
    return path;
  }

  // Opens bytes as a document, waits until it is read, and lets the window paint.
  // The reader posts its end and its count after it lets the counts go: its
  // thread is waited for before the loop takes them, or the view may keep the
  // count of the last progress.
  void Open(const std::string& bytes) {
    ASSERT_EQ(OpenDocument(Doc(), hwndFrame, MakeFile(bytes).c_str()), 1);
    ASSERT_TRUE(PlatformRunUntil([this] { return !Doc().ReaderActive.IsSet(); }, 30000));
    StopReader(Doc());
    PlatformRunUntilIdle();
  }

  // The main window at cx by cy and active, its client told so, as a user's
  // window is before the mouse or the keys reach it.
  void SizeAndActivate(LONG cx, LONG cy) {
    WinSetWindowPos(hwndFrame, nullptr, 0, 0, cx, cy, SWP_SIZE | SWP_MOVE);
    WinSendMsg(hwndClient, WM_ACTIVATE, TRUE, MPFROMHWND(hwndClient));
    PlatformRunUntilIdle();
  }

  // The state the program's main window owns.
  MainWindow& Window() { return *MainWindowOf(hwndClient); }
  TextView& View() { return Window().mainView; }
  Document& Doc() { return Window().document; }

  std::vector<MessageBoxRequest> boxes;
  ULONG answer = MBID_OK;
  std::vector<std::string> files;
};

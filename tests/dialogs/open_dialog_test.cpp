// The Open dialog on the program's main window and a temporary tree, driven as a
// user drives it: moving between directories, patterns, typed names, and what
// the next Open remembers.
#include "dialogs/open_dialog.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/dialog_testing.h"
#include "platform/testing.h"
#include "resources/dialog_templates_open.h"
#include "resources/ids.h"
#include "tests/app/main_window_fixture.h"
#include "tests/support/dialog_script.h"

namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

LONG IndexOf(HWND dlg, USHORT id, const char* text) {
  return static_cast<SHORT>(SHORT1FROMMR(WinSendDlgItemMsg(
      dlg, id, LM_SEARCHSTRING, MPFROM2SHORT(LSS_CASESENSITIVE, static_cast<USHORT>(LIT_FIRST)),
      MPFROMP(text))));
}

// One click on an item, as the user gives it.
void Click(HWND dlg, USHORT id, const char* text) {
  LONG item = IndexOf(dlg, id, text);
  ASSERT_GE(item, 0) << text;
  WinSendDlgItemMsg(dlg, id, LM_SELECTITEM, MPFROMSHORT(static_cast<SHORT>(item)), TRUE);
}

void DoubleClick(HWND dlg, USHORT id, const char* text) {
  Click(dlg, id, text);
  WinSendMsg(dlg, WM_CONTROL, MPFROM2SHORT(id, LN_ENTER), MPFROMHWND(WinWindowFromID(dlg, id)));
}

// Typing a name into the field and pressing Enter.
void Type(HWND dlg, const char* text) {
  WinSetDlgItemText(dlg, IDE_OPENNAME, text);
  PressButton(dlg, DID_OK);
}

class OpenDialogTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    saved = fs::current_path();
    char pattern[] = "/tmp/scanlet-13-open-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root = fs::canonical(pattern).string();
    fs::create_directories(root + "/sub/deeper");
    fs::create_directory(root + "/Beta");
    for (const char* name : {"notes.txt", "b.TXT", "a.log", "README", ".hidden"})
      std::ofstream(root + "/" + name) << name << "\n";
    std::ofstream(root + "/sub/name.txt") << "in sub\n";
    std::ofstream(root + "/sub/other.c") << "c\n";
    ASSERT_EQ(chdir(root.c_str()), 0);
    // The tree is the home folder, which the drive list offers beside the root.
    if (const char* home = getenv("HOME")) savedHome = home;
    setenv("HOME", root.c_str(), 1);
    std::strcpy(openPattern, "*.*");
    openPath[0] = '\0';
    driveSel = dirSel = fileSel = -1;
  }
  void TearDown() override {
    MainWindowTest::TearDown();
    fs::current_path(saved);
    fs::remove_all(root);
    if (savedHome.empty())
      unsetenv("HOME");
    else
      setenv("HOME", savedHome.c_str(), 1);
  }

  ULONG Run(std::function<void(HWND)> script) {
    return RunDialog(OPENDLG, IDD_OPEN, hwndClient, std::move(script), &Doc());
  }

  // What the next Open shows at once.
  struct View {
    std::string directory;
    Names dirs, files;
    LONG file;
    std::string entry;
  };
  View NextOpen() {
    View v;
    Run([&](HWND dlg) {
      v = {ItemText(dlg, IDT_OPENDIR), ListItems(dlg, IDL_OPENDIRS), ListItems(dlg, IDL_OPENFILES),
           ListSelection(dlg, IDL_OPENFILES), ItemText(dlg, IDE_OPENNAME)};
      PressButton(dlg, DID_CANCEL);
    });
    return v;
  }

  std::string Cwd() { return fs::current_path().string(); }

  fs::path saved;
  std::string root;
  std::string savedHome;
};

TEST_F(OpenDialogTest, OpensOnTheCurrentDirectoryWithEverythingListed) {
  Run([&](HWND dlg) {
    EXPECT_EQ(ItemText(dlg, IDT_OPENDIR), root);
    EXPECT_EQ(ListItems(dlg, IDL_OPENDRIVES), (Names{"/", root}));
    EXPECT_EQ(ListItems(dlg, IDL_OPENDIRS), (Names{"..", "Beta", "sub"}));
    EXPECT_EQ(ListItems(dlg, IDL_OPENFILES),
              (Names{".hidden", "a.log", "b.TXT", "notes.txt", "README"}));
    EXPECT_EQ(ItemText(dlg, IDE_OPENNAME), "*.*");
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), WinWindowFromID(dlg, IDE_OPENNAME));
    for (USHORT id : {IDL_OPENDRIVES, IDL_OPENDIRS, IDL_OPENFILES})
      EXPECT_EQ(ListSelection(dlg, id), -1);
    SWP f, d;
    WinQueryWindowPos(hwndFrame, &f);
    WinQueryWindowPos(dlg, &d);
    EXPECT_EQ(d.x, f.x + f.cx / 2 - d.cx / 2);
    PressButton(dlg, DID_CANCEL);
  });
}

TEST_F(OpenDialogTest, DoubleClicksMoveDownAndUpAndPutThePatternBack) {
  Run([&](HWND dlg) {
    WinSetDlgItemText(dlg, IDE_OPENNAME, "typed");
    DoubleClick(dlg, IDL_OPENDIRS, "sub");
    EXPECT_EQ(Cwd(), root + "/sub");
    EXPECT_EQ(ItemText(dlg, IDT_OPENDIR), root + "/sub");
    EXPECT_EQ(ListItems(dlg, IDL_OPENDIRS), (Names{"..", "deeper"}));
    EXPECT_EQ(ListItems(dlg, IDL_OPENFILES), (Names{"name.txt", "other.c"}));
    EXPECT_EQ(ListSelection(dlg, IDL_OPENDIRS), -1);  // the entered position means nothing here
    EXPECT_EQ(ItemText(dlg, IDE_OPENNAME), "*.*");
    DoubleClick(dlg, IDL_OPENDIRS, "..");
    EXPECT_EQ(Cwd(), root);
    EXPECT_EQ(ListItems(dlg, IDL_OPENDIRS), (Names{"..", "Beta", "sub"}));
    // The drive list's places: the root, and the home folder.
    DoubleClick(dlg, IDL_OPENDRIVES, "/");
    EXPECT_EQ(Cwd(), "/");
    EXPECT_EQ(ItemText(dlg, IDT_OPENDIR), "/");
    EXPECT_EQ(ListSelection(dlg, IDL_OPENDRIVES), 0);
    DoubleClick(dlg, IDL_OPENDRIVES, root.c_str());
    EXPECT_EQ(Cwd(), root);
    EXPECT_EQ(ListItems(dlg, IDL_OPENDIRS), (Names{"..", "Beta", "sub"}));
    EXPECT_EQ(ListSelection(dlg, IDL_OPENDRIVES), 1);
    PressButton(dlg, DID_CANCEL);
  });
  EXPECT_TRUE(boxes.empty());
}

TEST_F(OpenDialogTest, PatternListsOnlyMatchesAndStays) {
  Run([&](HWND dlg) {
    Type(dlg, "*.txt");
    EXPECT_EQ(ListItems(dlg, IDL_OPENFILES), (Names{"b.TXT", "notes.txt"}));  // case ignored
    EXPECT_EQ(ItemText(dlg, IDE_OPENNAME), "*.txt");
    Type(dlg, "sub/*.c");  // a directory part and a pattern
    EXPECT_EQ(Cwd(), root + "/sub");
    EXPECT_EQ(ListItems(dlg, IDL_OPENFILES), Names{"other.c"});
    EXPECT_EQ(ItemText(dlg, IDE_OPENNAME), "sub/*.c");
    PressButton(dlg, DID_CANCEL);
  });
  EXPECT_STREQ(openPattern, "*.c");
  EXPECT_TRUE(boxes.empty());
  View next = NextOpen();
  EXPECT_EQ(next.directory, root + "/sub");
  EXPECT_EQ(next.files, Names{"other.c"});
  EXPECT_EQ(next.entry, "*.c");
}

TEST_F(OpenDialogTest, TypedNamesAndWhatTheyLeaveCurrent) {
  const struct {
    const char* typed;
    const char* box;      // "" for none
    const char* opened;   // the document afterwards, relative to root; "" for none
    const char* current;  // the current directory afterwards, relative to root
    bool ended;
  } cases[] = {
      {"notes.txt", "", "/notes.txt", "", true},
      {"sub/name.txt", "", "/sub/name.txt", "/sub", true},
      {"sub\\name.txt", "", "/sub/name.txt", "/sub", true},
      {"sub", "Cannot open sub", "", "/sub", false},
      {"", "Cannot open ", "", "", false},
      {"C:", "Cannot open C:", "", "", false},
      {"sub/", "Cannot open sub", "", "/sub", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    ASSERT_EQ(chdir(root.c_str()), 0);
    CloseDocument(Doc());
    boxes.clear();
    bool ended = true;
    Run([&](HWND dlg) {
      Type(dlg, c.typed);
      ended = !WinIsWindowVisible(dlg);
      if (!ended) {
        // The lists show where the name led.
        EXPECT_EQ(ItemText(dlg, IDT_OPENDIR), root + c.current);
        EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), WinWindowFromID(dlg, IDE_OPENNAME));
        PressButton(dlg, DID_CANCEL);
      }
    });
    EXPECT_EQ(ended, c.ended);
    EXPECT_EQ(Cwd(), root + c.current);
    EXPECT_EQ(std::string(Doc().fileBuffer.hostPath), c.opened[0] ? root + c.opened : "");
    if (c.box[0]) {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].text, c.box);
      EXPECT_EQ(boxes[0].style, MB_OK | MB_ICONEXCLAMATION);
    } else {
      EXPECT_TRUE(boxes.empty()) << boxes[0].text;
    }
  }
}

// A backslash is part of a name on this host: such names are listed, opened from
// the list or typed, and entered, and the next Open finds them again.
TEST_F(OpenDialogTest, NamesHoldingABackslashAreListedOpenedAndEntered) {
  std::ofstream(root + "/a\\b.txt") << "a backslash\n";
  fs::create_directory(root + "/d\\e");
  std::ofstream(root + "/d\\e/inner.txt") << "inner\n";
  Run([&](HWND dlg) {
    EXPECT_EQ(ListItems(dlg, IDL_OPENDIRS), (Names{"..", "Beta", "d\\e", "sub"}));
    EXPECT_EQ(IndexOf(dlg, IDL_OPENFILES, "a\\b.txt"), 2);  // after .hidden and a.log
    DoubleClick(dlg, IDL_OPENFILES, "a\\b.txt");
  });
  EXPECT_EQ(std::string(Doc().fileBuffer.hostPath), root + "/a\\b.txt");
  View next = NextOpen();
  ASSERT_GE(next.file, 0);
  EXPECT_EQ(next.files[static_cast<std::size_t>(next.file)], "a\\b.txt");

  Run([&](HWND dlg) {
    DoubleClick(dlg, IDL_OPENDIRS, "d\\e");
    EXPECT_EQ(Cwd(), root + "/d\\e");
    EXPECT_EQ(ItemText(dlg, IDT_OPENDIR), root + "/d\\e");
    EXPECT_EQ(ListItems(dlg, IDL_OPENFILES), Names{"inner.txt"});
    DoubleClick(dlg, IDL_OPENDIRS, "..");
    EXPECT_EQ(Cwd(), root);
    Type(dlg, "d\\e/inner.txt");
  });
  EXPECT_EQ(std::string(Doc().fileBuffer.hostPath), root + "/d\\e/inner.txt");
  EXPECT_EQ(Cwd(), root + "/d\\e");
  // Typed from elsewhere, and in a place that does not exist: that one reads as a
  // directory part, as before.
  Run([&](HWND dlg) { Type(dlg, (root + "/a\\b.txt").c_str()); });
  EXPECT_EQ(std::string(Doc().fileBuffer.hostPath), root + "/a\\b.txt");
  Run([&](HWND dlg) {
    Type(dlg, "sub\\name.txt");
    EXPECT_EQ(WinIsWindowVisible(dlg), FALSE);
  });
  EXPECT_EQ(std::string(Doc().fileBuffer.hostPath), root + "/sub/name.txt");
  EXPECT_TRUE(boxes.empty()) << boxes[0].text;
}

// Names are UTF-8 as the host spells them: listed, typed and shown in the title as
// characters; a name that is not UTF-8 shows replacement marks and still opens.
TEST_F(OpenDialogTest, UtfEightNamesAreShownTypedAndOpened) {
  const std::string file = "gr\xC3\xBC\xC3\x9F" "e.txt";           // grüße.txt
  const std::string dir = "\xC3\xBCn\xC3\xAF" "c\xC3\xB8" "d\xC3\xA9_dir";  // ünïcødé_dir
  const std::string broken = "bad\xFF" "name.txt";
  const std::string replacement = "\xEF\xBF\xBD";
  std::ofstream(root + "/" + file) << "gr\xC3\xBC\xC3\x9F" "e\n";
  std::ofstream(root + "/" + broken) << "not UTF-8\n";
  fs::create_directory(root + "/" + dir);
  std::ofstream(root + "/" + dir + "/inner.txt") << "inner\n";
  auto shownItem = [](HWND dlg, USHORT id, const std::string& name) {
    return PlatformShownText(WinWindowFromID(dlg, id), IndexOf(dlg, id, name.c_str()));
  };

  Run([&](HWND dlg) {
    EXPECT_EQ(shownItem(dlg, IDL_OPENFILES, file), file);
    EXPECT_EQ(shownItem(dlg, IDL_OPENDIRS, dir), dir);
    EXPECT_EQ(shownItem(dlg, IDL_OPENFILES, broken), "bad" + replacement + "name.txt");
    WinSetDlgItemText(dlg, IDE_OPENNAME, "");
    PlatformTypeText(WinWindowFromID(dlg, IDE_OPENNAME), file.c_str());
    PressButton(dlg, DID_OK);
  });
  EXPECT_EQ(std::string(Doc().fileBuffer.hostPath), root + "/" + file);
  EXPECT_TRUE(boxes.empty()) << boxes[0].text;
  EXPECT_EQ(PlatformShownText(hwndFrame), "Scanlet - " + root + "/" + file);

  // A click puts the broken name into the field, which shows it decoded and
  // still hands back its bytes.
  Run([&](HWND dlg) {
    Click(dlg, IDL_OPENFILES, broken.c_str());
    EXPECT_EQ(PlatformShownText(WinWindowFromID(dlg, IDE_OPENNAME)),
              "bad" + replacement + "name.txt");
    PressButton(dlg, DID_OK);
  });
  EXPECT_EQ(std::string(Doc().fileBuffer.hostPath), root + "/" + broken);

  Run([&](HWND dlg) {
    DoubleClick(dlg, IDL_OPENDIRS, dir.c_str());
    EXPECT_EQ(Cwd(), root + "/" + dir);
    EXPECT_EQ(PlatformShownText(WinWindowFromID(dlg, IDT_OPENDIR)), root + "/" + dir);
    DoubleClick(dlg, IDL_OPENFILES, "inner.txt");
  });
  EXPECT_EQ(std::string(Doc().fileBuffer.hostPath), root + "/" + dir + "/inner.txt");
  EXPECT_TRUE(boxes.empty()) << boxes[0].text;
}

// Made larger, the dialog gives the room to its lists and its long fields; it does
// not go below the size of its template.
TEST_F(OpenDialogTest, ResizedTheListsGrowWithTheDialog) {
  Run([&](HWND dlg) {
    auto pos = [dlg](USHORT id) {
      SWP swp;
      WinQueryWindowPos(id ? WinWindowFromID(dlg, id) : dlg, &swp);
      return swp;
    };
    const SWP before = pos(0), files = pos(IDL_OPENFILES), drives = pos(IDL_OPENDRIVES),
              entry = pos(IDE_OPENNAME), ok = pos(DID_OK), heading = pos(IDT_OPENHEADING);
    WinSetWindowPos(dlg, nullptr, before.x, before.y, before.cx + 200, before.cy + 100,
                    SWP_MOVE | SWP_SIZE);
    PlatformRunUntilIdle();
    ASSERT_EQ(pos(0).cx, before.cx + 200);
    EXPECT_EQ(pos(IDL_OPENFILES).cy, files.cy + 100);
    EXPECT_EQ(pos(IDL_OPENFILES).x + pos(IDL_OPENFILES).cx, files.x + files.cx + 200);
    EXPECT_EQ(pos(IDL_OPENDRIVES).cx, drives.cx + 40);
    EXPECT_EQ(pos(IDE_OPENNAME).x + pos(IDE_OPENNAME).cx, entry.x + entry.cx + 200);
    EXPECT_EQ(before.cy - heading.y, pos(0).cy - pos(IDT_OPENHEADING).y) << "the top row stays";
    EXPECT_EQ(pos(DID_OK).x, ok.x);
    EXPECT_EQ(pos(DID_OK).y, ok.y);
    WinSetWindowPos(dlg, nullptr, before.x, before.y, before.cx / 2, before.cy / 2, SWP_SIZE);
    PlatformRunUntilIdle();
    EXPECT_EQ(pos(0).cx, before.cx);
    EXPECT_EQ(pos(0).cy, before.cy);
    EXPECT_EQ(pos(IDL_OPENFILES).cy, files.cy);
    PressButton(dlg, DID_CANCEL);
  });
}

// "~" is the home folder, alone or in front of a path.
TEST_F(OpenDialogTest, TildeIsTheHomeFolder) {
  ASSERT_EQ(chdir((root + "/sub/deeper").c_str()), 0);
  Run([&](HWND dlg) {
    Type(dlg, "~/*.log");
    EXPECT_EQ(Cwd(), root);
    EXPECT_EQ(ListItems(dlg, IDL_OPENFILES), Names{"a.log"});
    ASSERT_EQ(chdir((root + "/sub/deeper").c_str()), 0);
    Type(dlg, "~");
    EXPECT_EQ(Cwd(), root);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Cannot open " + root);
    Type(dlg, "~/sub/name.txt");
  });
  EXPECT_EQ(std::string(Doc().fileBuffer.hostPath), root + "/sub/name.txt");
  EXPECT_EQ(Cwd(), root + "/sub");
  EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(OpenDialogTest, DoubleClickedFileOpensAndIsHighlightedNextTime) {
  EXPECT_EQ(Run([&](HWND dlg) {
              Click(dlg, IDL_OPENFILES, "notes.txt");
              EXPECT_EQ(ItemText(dlg, IDE_OPENNAME), "notes.txt");
              DoubleClick(dlg, IDL_OPENFILES, "notes.txt");
            }),
            1u);
  EXPECT_EQ(std::string(Doc().fileBuffer.hostPath), root + "/notes.txt");
  View next = NextOpen();
  // Cancel forgets the file: only the first Open after opening highlights it.
  ASSERT_GE(next.file, 0);
  EXPECT_EQ(next.files[static_cast<std::size_t>(next.file)], "notes.txt");
  EXPECT_EQ(NextOpen().file, -1);

  // A typed name found in the list is remembered the same way.
  Run([&](HWND dlg) { Type(dlg, "README"); });
  next = NextOpen();
  ASSERT_GE(next.file, 0);
  EXPECT_EQ(next.files[static_cast<std::size_t>(next.file)], "README");
  // One opened in another directory is not: the list was not of its directory.
  ASSERT_EQ(chdir(root.c_str()), 0);
  Run([&](HWND dlg) { Type(dlg, "sub/name.txt"); });
  EXPECT_EQ(NextOpen().file, -1);
}

TEST_F(OpenDialogTest, RememberedDirectoryOrDriveIsActedOnByAPattern) {
  Run([&](HWND dlg) {
    Click(dlg, IDL_OPENDIRS, "sub");
    WinSendDlgItemMsg(dlg, IDL_OPENDIRS, LM_SELECTITEM, MPFROMSHORT(LIT_NONE), FALSE);
    EXPECT_EQ(dirSel, IndexOf(dlg, IDL_OPENDIRS, "sub"));
    Type(dlg, "*.txt");
    EXPECT_EQ(Cwd(), root + "/sub");
    EXPECT_EQ(ListItems(dlg, IDL_OPENFILES), Names{"name.txt"});
    EXPECT_EQ(ListSelection(dlg, IDL_OPENDIRS), -1);
    EXPECT_EQ(dirSel, -1);

    Click(dlg, IDL_OPENDRIVES, root.c_str());
    EXPECT_EQ(driveSel, 1);
    Type(dlg, "*.log");
    EXPECT_EQ(Cwd(), root);
    EXPECT_EQ(ListItems(dlg, IDL_OPENFILES), Names{"a.log"});
    EXPECT_EQ(ListSelection(dlg, IDL_OPENDRIVES), -1);
    EXPECT_EQ(driveSel, -1);
    PressButton(dlg, DID_CANCEL);
  });
  EXPECT_TRUE(boxes.empty());
}

TEST_F(OpenDialogTest, CancelKeepsTheDirectoryForTheNextOpen) {
  Run([&](HWND dlg) {
    DoubleClick(dlg, IDL_OPENDIRS, "Beta");
    PressButton(dlg, DID_CANCEL);
  });
  EXPECT_EQ(Cwd(), root + "/Beta");
  View next = NextOpen();
  EXPECT_EQ(next.directory, root + "/Beta");
  EXPECT_EQ(next.dirs, Names{".."});
  EXPECT_TRUE(next.files.empty());
}

TEST_F(OpenDialogTest, DirectoryThatVanishedOrLoopsIsReportedAndLeavesTheListing) {
  fs::create_directory(root + "/gone");
  fs::create_symlink("loop", root + "/loop");  // a link to itself
  Run([&](HWND dlg) {
    Names files = ListItems(dlg, IDL_OPENFILES);
    EXPECT_NE(std::find(files.begin(), files.end(), "loop"), files.end());
    fs::remove(root + "/gone");
    DoubleClick(dlg, IDL_OPENDIRS, "gone");
    EXPECT_EQ(Cwd(), root);
    EXPECT_EQ(ListSelection(dlg, IDL_OPENDIRS), -1);
    EXPECT_EQ(ItemText(dlg, IDE_OPENNAME), "*.*");
    PressButton(dlg, DID_CANCEL);
  });
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text.substr(0, boxes[0].text.find('\n')), "Cannot access directory gone");
  EXPECT_NE(boxes[0].text.find('\n'), std::string::npos);  // and the system's reason

  // The current directory itself removed: a box, no crash, and the dialog still works.
  fs::create_directory(root + "/doomed");
  ASSERT_EQ(chdir((root + "/doomed").c_str()), 0);
  fs::remove(root + "/doomed");
  boxes.clear();
  Run([&](HWND dlg) {
    EXPECT_EQ(boxes.size(), 1u);
    Type(dlg, (root + "/*.log").c_str());
    EXPECT_EQ(ListItems(dlg, IDL_OPENFILES), Names{"a.log"});
    PressButton(dlg, DID_CANCEL);
  });
  ASSERT_GE(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text.substr(0, boxes[0].text.find('\n')), "Cannot access drive C");
}

}  // namespace

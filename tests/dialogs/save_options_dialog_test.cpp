// The Save Options dialog: the texts of its five groups, and the profile's bytes
// after each choice of groups.
#include "dialogs/save_options_dialog.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/profile.h"
#include "resources/dialog_templates_options.h"
#include "resources/ids.h"
#include "tests/app/main_window_fixture.h"
#include "tests/support/dialog_script.h"
#include "view/fonts.h"

namespace {

using Bytes = std::vector<BYTE>;

// Drives the Save Options dialog in the program's main window and checks the bytes that each
// choice of groups leaves in the profile. Tests change the global working options, run the dialog
// with some boxes ticked, then read the records back through Stored and compare them with
// DisplayBytes, or look at the message boxes collected in boxes. SaveOptionsTest restores the
// defaults before and after each test, since options and profile outlive it. The order of BOXES
// must match the ticked columns in WritesExactlyTheTickedGroups.
const USHORT BOXES[] = {IDC_SAVEFONT, IDC_SAVETABS, IDC_SAVENUMBERS, IDC_SAVEMODE, IDC_SAVEPRINTER};

// Gives an empty vector when the key cannot be read, which is how CancelWritesNothing recognises a
// missing record. The size goes in as the buffer's capacity and comes back as the record's length.
Bytes Stored(PCSZ key) {
  BYTE buffer[128];
  ULONG size = sizeof buffer;
  if (!WinQueryProfileData(0, "Scanlet", key, buffer, &size)) return {};
  return Bytes(buffer, buffer + size);
}

// Builds the expected 50-byte display record: three single bytes and a zero, then face, size and
// selection as low byte and zero high byte, then zeros. DisplayBytes(8, 0, 1, 0, 2, 0) begins 8 0
// 1 0, 0 0, 2 0, 0 0 and is followed by forty zeros.
Bytes DisplayBytes(BYTE tab, BYTE numbers, BYTE mode, BYTE face, BYTE size, BYTE selection) {
  Bytes bytes = {tab, numbers, mode, 0, face, 0, size, 0, selection, 0};
  bytes.resize(50, 0);
  return bytes;
}

class SaveOptionsTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    savedTable = fontTable;
    savedChoice = fontChoice;
    RestoreDefaults(hab);
  }
  // The base fixture is taken down last, because RestoreDefaults still needs its hab.
  void TearDown() override {
    fontTable = savedTable;
    fontChoice = savedChoice;
    RestoreDefaults(hab);
    MainWindowTest::TearDown();
  }

  // The texts of the four rows the program builds.
  std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    RunDialog(OPTIONSAVEDLG, IDD_SAVEOPTIONS, hwndClient, [&](HWND dlg) {
      for (USHORT id : {IDT_SAVETABS, IDT_SAVENUMBERS, IDT_SAVEMODE, IDT_SAVEPRINTER})
        rows.push_back(ItemText(dlg, id));
      // Every box starts ticked; the "printer only" pass of the failing save relies on this and
      // just unticks the other four.
      for (USHORT box : BOXES) EXPECT_TRUE(IsChecked(dlg, box)) << box;
      PressButton(dlg, DID_CANCEL);
    });
    return rows;
  }

  // Working options unlike the defaults in every saved field.
  void ChangeEverything() {
    displayOptions.tabInterval = 4;
    displayOptions.lineNumbers = 1;
    displayOptions.displayMode = DISPLAY_HEX | DISPLAY_7BIT;
    displayOptions.fontFaceIndex = 1;
    displayOptions.fontSizeIndex = 3;
    displayOptions.fontSelection = FONT_BOLD | FONT_ITALIC;
    // The one printer field changed, and the one the tests look for in the stored printer record.
    printerOptions.charsPerLine = 132;
  }

  FontTable savedTable;
  FontChoice savedChoice;
};

TEST_F(SaveOptionsTest, RowsDescribeTheWorkingSettings) {
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Tab Spacing (8)", "Line Numbering (off)",
                                              "ASCII display", "Printer setup"}));
  displayOptions.tabInterval = 30;
  displayOptions.lineNumbers = 1;
  displayOptions.displayMode = DISPLAY_HEX | DISPLAY_7BIT;
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Tab Spacing (30)", "Line Numbering (on)",
                                              "Hex Display (7bit)", "Printer setup"}));
  displayOptions.displayMode = DISPLAY_TEXT | DISPLAY_7BIT;
  EXPECT_EQ(Rows()[2], "ASCII display (7bit)");
}

TEST_F(SaveOptionsTest, FontDescriptionNamesSizeFaceAndAttributesWithinTheBuffer) {
  fontTable.faceCount = 1;
  // faceNames points into nameBlock, so the block must be filled first and not reassigned while
  // the names are in use.
  fontTable.nameBlock.assign({'T', 'e', 'r', 'm', '\0'});
  fontTable.faceNames = {fontTable.nameBlock.data()};
  fontTable.faces.assign(1, FontFace{});
  fontTable.faces[0].pointSize[0] = 80;
  fontTable.faces[0].pointSize[2] = 105;  // decipoints: whole points are shown
  const struct {
    USHORT size;
    USHORT selection;
    int bufferSize;
    const char* text;
  } cases[] = {
      {2, 0, 80, "10 pt Term"},
      {0, FONT_BOLD, 80, "8 pt Term Bold"},
      {2, FONT_BOLD | FONT_ITALIC, 80, "10 pt Term Bold Italic"},
      {2, FONT_ITALIC, 80, "10 pt Term Italic"},
      {2, FONT_BOLD | FONT_ITALIC, 16, "10 pt Term Bold"},
      {2, FONT_BOLD | FONT_ITALIC, 9, "10 pt Te"},
  };
  for (const auto& c : cases) {
    fontChoice.faceIndex = 0;
    fontChoice.sizeIndex = c.size;
    fontChoice.selection = c.selection;
    char text[80];
    // The filling makes a missing terminator show up in the comparison. The buffer size counts the
    // terminator: size 16 leaves 15 characters, "10 pt Term Bold", and size 9 leaves "10 pt Te".
    // The length returned is that of the cut text.
    std::memset(text, 'x', sizeof text);
    EXPECT_EQ(FontDescription(text, c.bufferSize), static_cast<int>(std::strlen(c.text)));
    EXPECT_STREQ(text, c.text);
  }
  // A choice outside the table describes nothing rather than reading past it.
  fontChoice.faceIndex = 5;
  char text[80] = "stale";
  EXPECT_EQ(FontDescription(text, sizeof text), 0);
  EXPECT_STREQ(text, "");
}

TEST_F(SaveOptionsTest, WritesExactlyTheTickedGroups) {
  const Bytes defaults = DisplayBytes(8, 0, 1, 0, 2, 0);
  const struct {
    const char* name;
    std::vector<bool> ticked;  // font, tabs, numbers, mode, printer
    Bytes display;
    std::int16_t charsPerLine;  // in the printer record afterwards
  } cases[] = {
      {"all", {1, 1, 1, 1, 1}, DisplayBytes(4, 1, 6, 1, 3, 0x21), 132},
      {"font only", {1, 0, 0, 0, 0}, DisplayBytes(8, 0, 1, 1, 3, 0x21), 80},
      {"tabs and mode", {0, 1, 0, 1, 0}, DisplayBytes(4, 0, 6, 0, 2, 0), 80},
      {"numbers only", {0, 0, 1, 0, 0}, DisplayBytes(8, 1, 1, 0, 2, 0), 80},
      {"printer only", {0, 0, 0, 0, 1}, defaults, 132},
      {"nothing", {0, 0, 0, 0, 0}, defaults, 80},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The defaults are restored first, so that the profile holds 80 characters per line and the
    // working options then differ from it. An unticked group must show the default, a ticked one
    // the changed value.
    RestoreDefaults(hab);
    ChangeEverything();
    // Even a group box alone rewrites the display record from what the profile held.
    WinWriteProfileData(hab, "Scanlet", "Options", nullptr, 0);
    RunDialog(OPTIONSAVEDLG, IDD_SAVEOPTIONS, hwndClient, [&](HWND dlg) {
      for (std::size_t i = 0; i < std::size(BOXES); ++i) SetChecked(dlg, BOXES[i], c.ticked[i]);
      PressButton(dlg, DID_OK);
    });
    // The "Options" key was removed before the dialog ran, so even with nothing ticked OK must
    // have written this record.
    EXPECT_EQ(Stored("Options"), c.display);
    Bytes printer = Stored("Printer Options");
    ASSERT_EQ(printer.size(), 74u);
    EXPECT_EQ(static_cast<std::int16_t>(printer[0] | printer[1] << 8), c.charsPerLine);
  }
}

TEST_F(SaveOptionsTest, CancelWritesNothing) {
  ChangeEverything();
  // A null key removes the whole section, so whatever the dialog wrote would be found below.
  WinWriteProfileData(hab, "Scanlet", nullptr, nullptr, 0);
  RunDialog(OPTIONSAVEDLG, IDD_SAVEOPTIONS, hwndClient,
            [&](HWND dlg) { PressButton(dlg, DID_CANCEL); });
  EXPECT_TRUE(Stored("Options").empty());
  EXPECT_TRUE(Stored("Printer Options").empty());
}

// A folder nobody may write in: read-only, and for root, who writes anyway,
// immutable as well. Undone when it goes.
class ReadOnlyFolder {
 public:
  ReadOnlyFolder() {
    char pattern[] = "/tmp/scanlet-readonly-XXXXXX";
    path = mkdtemp(pattern);
    // The file has to be made before the folder is closed to new entries. Only the folder is
    // locked; the file's own mode is left alone.
    std::ofstream(path + "/profile.ini") << "; mine\n[Scanlet]\n";
    chmod(path.c_str(), 0555);
    if (geteuid() == 0) SetImmutable(true);
  }
  ~ReadOnlyFolder() {
    // The immutable flag must go first, since it also blocks the chmod and the removal that
    // follow.
    if (geteuid() == 0) SetImmutable(false);
    chmod(path.c_str(), 0755);
    std::filesystem::remove_all(path);
  }
  // Tries to create a file instead of trusting the mode bits, because SetImmutable passes over its
  // failures silently and root is not held by the mode.
  bool Holds() const {
    std::string probe = path + "/probe";
    int fd = open(probe.c_str(), O_CREAT | O_WRONLY, 0600);
    if (fd < 0) return true;
    close(fd);
    unlink(probe.c_str());
    return false;
  }
  std::string path;

 private:
  void SetImmutable(bool on) {
    int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    int flags = 0;
    // The flags are read before they are written, so that the folder's other attributes survive.
    if (ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
      flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
      ioctl(fd, FS_IOC_SETFLAGS, &flags);
    }
    close(fd);
  }
};

TEST_F(SaveOptionsTest, ASaveThatDoesNotReachTheFileSaysWhy) {
  std::string usual = PrfQueryProfileFile();
  ReadOnlyFolder folder;
  // Skipping here comes before the profile is switched, so there is nothing to put back.
  if (!folder.Holds()) GTEST_SKIP() << "no folder here can be made read-only";
  std::string profile = folder.path + "/profile.ini";
  PrfUseProfileFile(profile.c_str());
  ChangeEverything();
  for (bool printerOnly : {false, true}) {
    SCOPED_TRACE(printerOnly ? "printer only" : "all");
    boxes.clear();
    RunDialog(OPTIONSAVEDLG, IDD_SAVEOPTIONS, hwndClient, [&](HWND dlg) {
      if (printerOnly)
        for (USHORT box : {IDC_SAVEFONT, IDC_SAVETABS, IDC_SAVENUMBERS, IDC_SAVEMODE})
          SetChecked(dlg, box, false);
      PressButton(dlg, DID_OK);
    });
    // One box is expected per save, even when all five groups fail to be written.
    ASSERT_EQ(boxes.size(), 1u);
    std::string expected = "Cannot save the options in " + profile + "\n";
    EXPECT_EQ(boxes[0].text.substr(0, expected.size()), expected);
    // The std::min keeps substr from throwing when the text is shorter than expected, so the test
    // fails with a message instead.
    std::string reason = boxes[0].text.substr(std::min(expected.size(), boxes[0].text.size()));
    // The mode bits give EACCES; the immutable flag, used for root, gives EPERM.
    EXPECT_TRUE(reason == std::strerror(EACCES) || reason == std::strerror(EPERM)) << reason;
    EXPECT_EQ(boxes[0].caption, "Scanlet");
  }
  // Restore Defaults writes too, and says so the same way.
  boxes.clear();
  WinSendMsg(hwndClient, WM_COMMAND, MPFROMSHORT(IDM_RESTOREDEFAULTS),
             MPFROM2SHORT(CMDSRC_MENU, FALSE));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text.substr(0, 27), "Cannot save the options in ");
  std::ifstream kept(profile);
  // The failed saves must leave the old file whole, its comment line included.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "; mine\n[Scanlet]\n");
  PrfUseProfileFile(usual.c_str());
}

}  // namespace

// The File Statistics dialog on real files: sizes as the file system reports
// them, the last-change text, the attribute text, and a file that has gone.
#include "dialogs/file_info_dialog.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "document/file_buffer.h"
#include "platform/testing.h"
#include "resources/dialog_templates_fileinfo.h"
#include "resources/ids.h"
#include "resources/resources.h"
#include "tests/support/dialog_script.h"

namespace {

namespace fs = std::filesystem;

// Runs the dialog against files made in a temporary folder and compares its four text fields with
// what the file system says. Each test makes a file, perhaps changes its size or time, and calls
// Show, which opens it, fills the file buffer as an open document would, reads the fields and
// presses OK. The file buffer belongs to the fixture and its handle is zeroed after each run, so
// Show can be called more than once in a test.
MRESULT ClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// The dialog's texts, copied out because its controls are gone once it closes.
struct Shown {
  std::string allocated, size, written, attributes;
};

class FileInfoTest : public testing::Test {
 protected:
  void SetUp() override {
    HAB hab = WinInitialize(0);
    WinCreateMsgQueue(hab, 0);
    DosRegisterResources(&ProgramResources());
    WinRegisterClass(hab, "FileInfoTestClient", ClientProc, 0, 0);
    ULONG flags = FCF_TITLEBAR;
    frame = WinCreateStdWindow(HWND_DESKTOP, 0, &flags, "FileInfoTestClient", "Main", 0, NULLHANDLE,
                               0, &client);
    ASSERT_NE(frame, nullptr);
    WinSetWindowPos(frame, nullptr, 100, 80, 640, 480, SWP_SIZE | SWP_MOVE | SWP_SHOW);
    // An array, not a pointer to a literal, because mkdtemp writes the chosen name over the X
    // characters.
    char pattern[] = "/tmp/scanlet-13-info-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
  }
  void TearDown() override {
    WinDestroyWindow(frame);
    PlatformRunUntilIdle(200);
    fs::remove_all(folder);
  }

  std::string MakeFile(const std::string& name, const std::string& bytes) {
    std::string path = folder + "/" + name;
    // The stream is a temporary, so it is closed and its bytes written before the path is
    // returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  // What the dialog shows for path as the open document; remove runs once the
  // document has been opened.
  Shown Show(const std::string& path, std::function<void()> remove = nullptr) {
    ULONG action;
    EXPECT_TRUE(DosOpen(path.c_str(), &fileBuffer.fileHandle, &action, 0, 0,
                        OPEN_ACTION_OPEN_IF_EXISTS, OPEN_ACCESS_READONLY));
    // The handle is already open here, so a callback may even delete the file.
    if (remove) remove();
    // strncpy fills the rest with zeros, so a shorter path in a second call leaves no tail of the
    // first.
    std::strncpy(fileBuffer.hostPath, path.c_str(), sizeof fileBuffer.hostPath - 1);
    // The document name takes a drive and backslashes: /tmp/a becomes C:\tmp\a, while hostPath
    // keeps the real path.
    std::string shown = "C:" + path;
    std::replace(shown.begin(), shown.end(), '/', '\\');
    std::strncpy(fileBuffer.documentName, shown.c_str(), sizeof fileBuffer.documentName - 1);
    Shown s;
    EXPECT_EQ(RunDialog(
                  FILEINFODLG, IDD_FILEINFO, client,
                  [&](HWND dlg) {
                    s = {ItemText(dlg, IDT_FILEALLOCATED), ItemText(dlg, IDT_FILESIZE),
                         ItemText(dlg, IDT_FILEWRITTEN), ItemText(dlg, IDT_FILEATTRIBUTES)};
                    PressButton(dlg, DID_OK);
                  },
                  &fileBuffer),
              1u);
    DosClose(fileBuffer.fileHandle);
    fileBuffer.fileHandle = 0;
    return s;
  }

  // Takes local time. The struct tm counts years from 1900 and months from 0, so March 1991 is
  // stored as 91 and 2.
  static void SetWritten(const std::string& path, int year, int month, int day, int hour,
                         int minute) {
    struct tm local = {};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    // Lets mktime decide whether summer time applies on that date.
    local.tm_isdst = -1;
    struct timespec times[2] = {{mktime(&local), 0}, {mktime(&local), 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  }

  HWND frame = nullptr;
  HWND client = nullptr;
  FileBuffer fileBuffer;  // the document shown
  std::string folder;
};

TEST_F(FileInfoTest, ShowsSizeAllocationAsReportedAndLastChange) {
  std::string path = MakeFile("one.txt", "x");
  SetWritten(path, 1991, 3, 7, 14, 5);
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  Shown s = Show(path);
  // st_blocks counts units of 512 bytes, whatever block size the file system uses.
  EXPECT_EQ(s.allocated, std::to_string(static_cast<std::uint64_t>(st.st_blocks) * 512));
  EXPECT_EQ(s.size, "1");
  // The hour is padded to two places, hence two spaces before the 2.
  EXPECT_EQ(s.written, "03/07/91  2:05 pm");
  EXPECT_EQ(s.attributes, "Normal ");
}

TEST_F(FileInfoTest, FileOverFourGigabytesShowsItsExactSize) {
  std::string path = MakeFile("big.bin", "");
  // 5 << 30 is 5368709120, beyond the 4294967296 values of 32 bits. A size cut to 32 bits would
  // read 1073741824.
  ASSERT_EQ(truncate(path.c_str(), 5LL << 30), 0);  // sparse: nothing allocated
  Shown s = Show(path);
  EXPECT_EQ(s.size, "5368709120");
  EXPECT_EQ(s.allocated, "0");
}

// A packed date counts its years from 1980, so 1975 has no form. The other fields must still be
// filled.
TEST_F(FileInfoTest, DateThePackedFormCannotHoldLeavesLastUpdateEmpty) {
  std::string path = MakeFile("old.txt", "abc");
  SetWritten(path, 1975, 6, 1, 12, 0);
  Shown s = Show(path);
  EXPECT_EQ(s.written, "");
  EXPECT_EQ(s.size, "3");
}

TEST_F(FileInfoTest, HiddenFileAndNameWithWildcardCharacters) {
  EXPECT_EQ(Show(MakeFile(".profile", "p")).attributes, "Hidden");
  // "a?c" as a pattern matches "a!c" too, which sorts before it; the dialog
  // must describe the open file, not a neighbour.
  MakeFile("a!c", "1234567");
  // The two sizes, 7 and 2 bytes, tell which file was described.
  EXPECT_EQ(Show(MakeFile("a?c", "12")).size, "2");
}

// The open file is the one shown, even once its name is gone.
TEST_F(FileInfoTest, FileDeletedSinceItWasOpenedIsStillDescribed) {
  std::string path = MakeFile("gone.txt", "gone");
  // Removing the name leaves the file alive as long as the handle is open, so size and attributes
  // can come from the handle.
  Shown s = Show(path, [&] { fs::remove(path); });
  EXPECT_EQ(s.size, "4");
  EXPECT_EQ(s.attributes, "Normal ");
}

// The buffer is passed with no file opened in it. The joined text is empty only if all four fields
// are.
TEST_F(FileInfoTest, NoOpenFileShowsNothing) {
  Shown s;
  RunDialog(
      FILEINFODLG, IDD_FILEINFO, client,
      [&](HWND dlg) {
        s = {ItemText(dlg, IDT_FILEALLOCATED), ItemText(dlg, IDT_FILESIZE),
             ItemText(dlg, IDT_FILEWRITTEN), ItemText(dlg, IDT_FILEATTRIBUTES)};
        PressButton(dlg, DID_OK);
      },
      &fileBuffer);
  EXPECT_EQ(s.allocated + s.size + s.written + s.attributes, "");
}

}  // namespace

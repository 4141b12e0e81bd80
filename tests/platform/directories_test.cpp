// Drive C:, the current directory, name matching and directory searches on a
// temporary tree.
#include "platform/directories.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/clock_testing.h"
#include "tests/support/program_path.h"

namespace {

namespace fs = std::filesystem;

// Turns the query into a value EXPECT_EQ can compare: a refused call yields "<failed>", which
// equals no path the tests expect. The text has no drive and no leading backslash, so the root
// directory comes back as an empty string.
std::string CurrentDir() {
  char buffer[CCHMAXPATH];
  ULONG length = sizeof buffer;
  return DosQCurDir(0, buffer, &length) ? buffer : "<failed>";
}

// A small tree, entered as the current directory, with one entry of each kind.
class DirectoryTree : public testing::Test {
 protected:
  // mkdtemp fills in the X's in place, so the pattern has to be a writable array. The path is made
  // canonical because the system reports the current directory with links resolved, and the tests
  // compare against root. Entering the tree comes last; after that the tests can use bare names.
  void SetUp() override {
    saved = fs::current_path();
    char pattern[] = "/tmp/scanlet-dirs-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root = fs::canonical(pattern).string();
    Write("Notes.TXT", std::string(1000, 'x'));
    Write("readme", "r");
    Write(".hidden", "h");
    Write("ro.txt", "r");
    // The mode is set only after the content is written, since an ordinary user could not open the
    // file for writing afterwards.
    chmod((root + "/ro.txt").c_str(), 0444);
    Write("back\\slash", "b");
    // A listing must leave this entry out; the size check in AttributesSelectAndDescribeEntries
    // relies on its being here.
    Write(std::string("escape") + HOST_BACKSLASH + "byte", "e");
    fs::create_directory(root + "/sub");
    Write("sub/inner.txt", "i");
    ASSERT_EQ(mkfifo((root + "/fifo").c_str(), 0644), 0);
    fs::create_directory_symlink(root + "/sub", root + "/link");
    ASSERT_EQ(chdir(root.c_str()), 0);
  }

  // Tests leave searches open on the system handle, so it is closed first. The process then leaves
  // the tree before it is deleted; otherwise the next SetUp would ask for a current directory that
  // no longer exists.
  void TearDown() override {
    DosFindClose(HDIR_SYSTEM);
    fs::current_path(saved);
    fs::remove_all(root);
  }

  // The name is relative to root and its directory must already exist, as sub does before
  // sub/inner.txt. The temporary stream closes at the end of the statement, so the data is in the
  // file when the call returns.
  void Write(const std::string& name, const std::string& data) {
    std::ofstream(root + "/" + name) << data;
  }

  // Every entry a search yields, by name.
  std::map<std::string, FILEFINDBUF> FindAll(const char* searchPath, USHORT attributes) {
    std::map<std::string, FILEFINDBUF> found;
    HDIR dir = HDIR_SYSTEM;
    FILEFINDBUF entry;
    for (BOOL more = DosFindFirst(searchPath, &dir, attributes, &entry); more;
         more = DosFindNext(dir, &entry)) {
      // The entry is copied because the next step overwrites the same buffer. The map sorts by
      // byte value, so tests of the search's own order collect names in a vector instead.
      found[entry.achName] = entry;
    }
    return found;
  }

  fs::path saved;
  std::string root;
};

TEST(Drives, OnlyDriveCExists) {
  USHORT drive = 0;
  ULONG map = 0;
  EXPECT_EQ(DosQCurDisk(&drive, &map), TRUE);
  EXPECT_EQ(drive, 3);
  // Drives count from 1 but map bits from 0: C is number 3 and sets bit 2, a map of 4.
  EXPECT_EQ(map, 1u << 2);
  for (USHORT d : {0, 1, 2, 4, 26}) EXPECT_EQ(DosSelectDisk(d), FALSE) << d;
  EXPECT_EQ(DosSelectDisk(3), TRUE);
}

TEST_F(DirectoryTree, ChangeAndReportCurrentDirectory) {
  // For a root of /tmp/x the program's form is C:\tmp\x, and what remains is tmp\x, the form
  // CurrentDir returns.
  const std::string shown = ProgramPath(root).substr(3);  // without "C:\"
  EXPECT_EQ(CurrentDir(), shown);

  // The rows run in order, each from the directory the one before left. A refused change must
  // leave the directory alone, so SUB still shows the tree's root. After the lone backslash the
  // current directory is the drive's root, shown as empty text, and the last three rows stay
  // there.
  struct Case {
    const char* path;
    BOOL ok;
    std::string after;
  } cases[] = {
      {"sub", TRUE, shown + "\\sub"},
      {"..", TRUE, shown},
      {"SUB", FALSE, shown},  // names keep their case
      {"c:sub", TRUE, shown + "\\sub"},
      {"\\", TRUE, ""},
      {"", FALSE, ""},
      {"D:\\", FALSE, ""},
      {"C:", TRUE, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DosChDir(c.path), c.ok) << c.path;
    EXPECT_EQ(CurrentDir(), c.after) << c.path;
  }
  std::string backslashed = ProgramPath(root + "/sub");
  EXPECT_EQ(DosChDir(backslashed.c_str()), TRUE);
  EXPECT_EQ(CurrentDir(), shown + "\\sub");
  std::string slashed = "c:" + root + "/sub/..";
  EXPECT_EQ(DosChDir(slashed.c_str()), TRUE);
  EXPECT_EQ(CurrentDir(), shown);

  // A directory whose name holds a backslash is reported so that the path leads
  // back to it and reads as the host writes it.
  fs::create_directory(root + "/back\\dir");
  ASSERT_EQ(chdir((root + "/back\\dir").c_str()), 0);
  std::string reported = "C:\\" + CurrentDir();
  // Moving away first means the next change can succeed only by resolving the reported text, not
  // by already being in the right place.
  ASSERT_EQ(chdir("/"), 0);
  EXPECT_EQ(DosChDir(reported.c_str()), TRUE);
  EXPECT_EQ(fs::current_path().string(), root + "/back\\dir");
  char host[CCHMAXPATH];
  ASSERT_EQ(HostPathFromDisplay(reported.c_str(), host, sizeof host), TRUE);
  EXPECT_EQ(std::string(host), root + "/back\\dir");
  ASSERT_EQ(chdir(root.c_str()), 0);

  char small[4];
  ULONG length = sizeof small;
  EXPECT_EQ(DosQCurDir(0, small, &length), FALSE);
  // On a buffer that is too small the call fails and stores the size needed, the terminating zero
  // included.
  EXPECT_EQ(length, shown.size() + 1);
  // The failed call replaced length with the needed size, so it is set again; left alone, it would
  // claim more room than small has.
  length = sizeof small;
  EXPECT_EQ(DosQCurDir(4, small, &length), FALSE);
}

TEST(Directories, HostPathFromDisplay) {
  struct Case {
    const char* display;
    BOOL ok;
    const char* host;
  } cases[] = {
      {"C:\\tmp\\notes.txt", TRUE, "/tmp/notes.txt"},
      {"c:/tmp/notes.txt", TRUE, "/tmp/notes.txt"},
      {"sub\\Mixed.Case", TRUE, "sub/Mixed.Case"},
      {"\\etc\\hosts", TRUE, "/etc/hosts"},
      {"C:", TRUE, "."},
      {"D:\\x", FALSE, ""},
  };
  for (const Case& c : cases) {
    char host[64] = "";
    EXPECT_EQ(HostPathFromDisplay(c.display, host, sizeof host), c.ok) << c.display;
    // The output is compared only for accepted paths; the host text in the refused row is just a
    // filler.
    if (c.ok) {
      EXPECT_STREQ(host, c.host) << c.display;
    }
  }
  // The converted path /tmp/x takes 7 bytes with its terminating zero, so 5 cannot hold it.
  char tiny[5];
  EXPECT_EQ(HostPathFromDisplay("C:\\tmp\\x", tiny, sizeof tiny), FALSE);
}

// The pattern must cover the whole name, so *.t does not match a.txt. Case is ignored, and ? takes
// exactly one character. A final .* may also match nothing: x.* accepts x, yet it refuses xy
// because a further character has to follow a dot.
TEST(Directories, MatchFileName) {
  struct Case {
    const char* pattern;
    const char* name;
    BOOL matches;
  } cases[] = {
      {"*.*", "README", TRUE},      {"*.*", "a.b.c", TRUE},       {"*.*", ".hidden", TRUE},
      {"*.txt", "Notes.TXT", TRUE}, {"*.TXT", "notes.txt", TRUE}, {"*.txt", "notes.txt~", FALSE},
      {"N?tes.*", "nOtes.c", TRUE}, {"?", "ab", FALSE},           {"??", "ab", TRUE},
      {"a*b", "aXYZb", TRUE},       {"a*b", "aXYZc", FALSE},      {"*a*", "bab", TRUE},
      {"READ*.*", "readme", TRUE},  {"x.*", "x", TRUE},           {"x.*", "xy", FALSE},
      {"*.t", "a.txt", FALSE},      {"*", "anything", TRUE},      {"notes", "Notes", TRUE},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MatchFileName(c.pattern, c.name), c.matches) << c.pattern << " / " << c.name;
}

TEST_F(DirectoryTree, AttributesSelectAndDescribeEntries) {
  const USHORT ALL = FILE_DIRECTORY | FILE_HIDDEN | FILE_SYSTEM | FILE_READONLY;
  auto all = FindAll("*.*", ALL);
  // The read-only attribute reflects whether this user can write the file, not its mode bits
  // alone, so under root ro.txt is expected to be normal in spite of mode 0444.
  const bool privileged = geteuid() == 0;  // root may write anything
  struct Expect {
    const char* name;
    USHORT attributes;
  } expected[] = {
      {".", FILE_DIRECTORY | FILE_HIDDEN},
      {"..", FILE_DIRECTORY | FILE_HIDDEN},
      {".hidden", FILE_HIDDEN},
      {"Notes.TXT", FILE_NORMAL},
      {"back\\slash", FILE_NORMAL},
      {"fifo", FILE_SYSTEM},
      {"link", FILE_DIRECTORY},
      {"readme", FILE_NORMAL},
      {"ro.txt", static_cast<USHORT>(privileged ? FILE_NORMAL : FILE_READONLY)},
      {"sub", FILE_DIRECTORY},
  };
  // Comparing the count first catches entries that should not be there, which the loop over
  // expected names below would miss.
  ASSERT_EQ(all.size(), std::size(expected))
      << "the name holding the byte that stands for a backslash is left out";
  for (const Expect& e : expected) {
    // The name is checked with count before it is indexed, because operator[] on a map would
    // quietly add an empty entry for a missing one.
    ASSERT_TRUE(all.count(e.name)) << e.name;
    EXPECT_EQ(all[e.name].attrFile, e.attributes) << e.name;
    EXPECT_EQ(all[e.name].cchName, std::strlen(e.name));
  }

  // Without the special bits only normal and read-only files are found.
  auto plain = FindAll("*", FILE_NORMAL);
  std::vector<std::string> names;
  for (auto& [name, entry] : plain) names.push_back(name);
  // Read-only files need no attribute bit to be found, while the hidden file, the directories, the
  // link and the fifo do. Capital N sorts before the small letters here because the names come out
  // of a map.
  EXPECT_EQ(names, (std::vector<std::string>{"Notes.TXT", "back\\slash", "readme", "ro.txt"}));
  EXPECT_EQ(FindAll("*", FILE_DIRECTORY).count("sub"), 1u);
  EXPECT_EQ(FindAll("*", FILE_DIRECTORY).count("fifo"), 0u);
}

TEST_F(DirectoryTree, SizesAndPackedLocalDates) {
  // 7 March 2021 14:05:31 local time.
  struct tm when = {};
  // struct tm counts years from 1900 and months from 0, so 121 and 2 mean March 2021.
  when.tm_year = 121;
  when.tm_mon = 2;
  when.tm_mday = 7;
  when.tm_hour = 14;
  when.tm_min = 5;
  when.tm_sec = 31;
  // A negative value lets mktime work out whether daylight saving applies, so the hour stays 14 in
  // whatever zone the test runs.
  when.tm_isdst = -1;
  struct timespec times[2] = {{mktime(&when), 0}, {mktime(&when), 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, "Notes.TXT", times, 0), 0);
  times[0].tv_sec = times[1].tv_sec = 3600;  // 1970: before the packed form's years
  ASSERT_EQ(utimensat(AT_FDCWD, "readme", times, 0), 0);

  HDIR dir = HDIR_SYSTEM;
  FILEFINDBUF entry;
  ASSERT_EQ(DosFindFirst("Notes.TXT", &dir, 7, &entry), TRUE);
  struct stat st;
  ASSERT_EQ(stat("Notes.TXT", &st), 0);
  EXPECT_EQ(entry.cbFile, 1000u);
  // st_blocks counts units of 512 bytes, whatever block size the file system uses.
  EXPECT_EQ(entry.cbFileAlloc, static_cast<std::uint64_t>(st.st_blocks) * 512);
  EXPECT_EQ(entry.fdateLastWrite.day, 7);
  EXPECT_EQ(entry.fdateLastWrite.month, 3);
  // Packed years count from 1980: 2021 - 1980 = 41.
  EXPECT_EQ(entry.fdateLastWrite.year, 41);
  EXPECT_EQ(entry.ftimeLastWrite.hours, 14);
  EXPECT_EQ(entry.ftimeLastWrite.minutes, 5);
  // Seconds are stored in steps of two, so 31 becomes 15 and the odd second is lost.
  EXPECT_EQ(entry.ftimeLastWrite.twosecs, 15);
  EXPECT_EQ(entry.attrFile & FILE_ARCHIVED, 0);
  EXPECT_EQ(DosFindNext(dir, &entry), FALSE) << "a plain name finds one entry";

  ASSERT_EQ(DosFindFirst("readme", &dir, 7, &entry), TRUE);
  EXPECT_EQ(entry.fdateLastWrite.month, 0) << "no date the packed form can hold";
}

TEST_F(DirectoryTree, SpecsWithDirectoriesCaseAndHandles) {
  HDIR dir = HDIR_SYSTEM;
  FILEFINDBUF entry;
  struct Case {
    std::string searchPath;
    BOOL found;
  } cases[] = {
      {"Notes.TXT", TRUE},
      {"notes.txt", FALSE},  // a plain name is looked up in its own case
      {"sub\\inner.txt", TRUE},
      {"sub/INNER.*", TRUE},  // a pattern ignores case
      {ProgramPath(root) + "\\sub\\inner.txt", TRUE},
      {"c:" + root + "/sub/inner.txt", TRUE},
      {"missing\\*.*", FALSE},
      {"*.none", FALSE},
      {"sub\\", FALSE},
      {"D:\\*.*", FALSE},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DosFindFirst(c.searchPath.c_str(), &dir, 7, &entry), c.found) << c.searchPath;
  }

  // A handle of its own runs beside the system handle.
  HDIR own = HDIR_CREATE;
  // HDIR_CREATE asks for a new handle, which the call stores over it in own. The search on the
  // system handle below runs between two steps of this one and must not disturb its position.
  ASSERT_EQ(DosFindFirst("*.txt", &own, 7, &entry), TRUE);
  EXPECT_NE(own, HDIR_SYSTEM);
  EXPECT_STREQ(entry.achName, "Notes.TXT");
  dir = HDIR_SYSTEM;
  ASSERT_EQ(DosFindFirst("sub\\*", &dir, 7, &entry), TRUE);
  EXPECT_STREQ(entry.achName, "inner.txt");
  ASSERT_EQ(DosFindNext(own, &entry), TRUE);
  EXPECT_STREQ(entry.achName, "ro.txt");
  EXPECT_EQ(DosFindNext(own, &entry), FALSE);
  EXPECT_EQ(DosFindClose(own), TRUE);
  // A closed handle is refused rather than continued.
  EXPECT_EQ(DosFindNext(own, &entry), FALSE);
}

TEST_F(DirectoryTree, EntriesComeInListOrderAndDescribedWhenTaken) {
  const USHORT ALL = FILE_DIRECTORY | FILE_HIDDEN | FILE_SYSTEM | FILE_READONLY;
  std::vector<std::string> order;
  HDIR dir = HDIR_SYSTEM;
  FILEFINDBUF entry;
  for (BOOL more = DosFindFirst("*", &dir, ALL, &entry); more; more = DosFindNext(dir, &entry))
    order.push_back(entry.achName);
  // The list order ignores case, which puts Notes.TXT between link and readme; plain byte order
  // would put it ahead of back\slash.
  EXPECT_EQ(order, (std::vector<std::string>{".", "..", ".hidden", "back\\slash", "fifo", "link",
                                             "Notes.TXT", "readme", "ro.txt", "sub"}));

  // Names only: the kind and the name decide the attributes; nothing is measured.
  std::map<std::string, FILEFINDBUF> named;
  for (BOOL more = DosFindFirst("*", &dir, ALL, &entry, FIL_NAMES); more;
       more = DosFindNext(dir, &entry))
    named[entry.achName] = entry;
  // Notes.TXT holds 1000 bytes, so a zero here shows that FIL_NAMES skipped the measuring.
  EXPECT_EQ(named["Notes.TXT"].cbFile, 0u);
  EXPECT_EQ(named["Notes.TXT"].attrFile, FILE_NORMAL);
  EXPECT_EQ(named["link"].attrFile, FILE_DIRECTORY);  // a link is followed
  EXPECT_EQ(named["fifo"].attrFile, FILE_SYSTEM);
  EXPECT_EQ(named[".hidden"].attrFile, FILE_HIDDEN);
  EXPECT_EQ(named["sub"].attrFile, FILE_DIRECTORY);

  // A name removed after the search began is passed over, not reported.
  ASSERT_EQ(DosFindFirst("*", &dir, FILE_NORMAL, &entry), TRUE);
  EXPECT_STREQ(entry.achName, "back\\slash");
  ASSERT_EQ(DosFindNext(dir, &entry), TRUE);
  EXPECT_STREQ(entry.achName, "Notes.TXT");
  // The search is standing on Notes.TXT and readme would come next, so the following step has to
  // skip it and go on to ro.txt.
  fs::remove(root + "/readme");
  ASSERT_EQ(DosFindNext(dir, &entry), TRUE);
  EXPECT_STREQ(entry.achName, "ro.txt");
  EXPECT_EQ(DosFindNext(dir, &entry), FALSE);
}

// A listing kept from an earlier search must not outlive a change to the directory. Two equal
// searches come first, then an added and a removed file each have to show in the very next search.
TEST_F(DirectoryTree, ListingReusedOnlyWhileTheDirectoryIsUnchanged) {
  auto names = [](const char* pattern) {
    std::vector<std::string> found;
    HDIR dir = HDIR_SYSTEM;
    FILEFINDBUF entry;
    for (BOOL more = DosFindFirst(pattern, &dir, FILE_NORMAL, &entry, FIL_NAMES); more;
         more = DosFindNext(dir, &entry))
      found.push_back(entry.achName);
    return found;
  };
  // Old enough for a second search to reuse what the first one read.
  PlatformAdvanceClock(std::chrono::milliseconds(2200));
  EXPECT_EQ(names("sub\\*"), std::vector<std::string>{"inner.txt"});
  EXPECT_EQ(names("sub\\*"), std::vector<std::string>{"inner.txt"});
  // What changes from now on is as new as it is.
  PlatformResetClock();
  Write("sub/added.txt", "a");
  EXPECT_EQ(names("sub\\*"), (std::vector<std::string>{"added.txt", "inner.txt"}));
  fs::remove(root + "/sub/inner.txt");
  EXPECT_EQ(names("sub\\*"), std::vector<std::string>{"added.txt"});
}

// Names that agree in their first sixteen letters, or differ only in case, in
// their length or beyond ASCII, come in list order all the same.
TEST_F(DirectoryTree, LongAndNearlyEqualNamesComeInListOrder) {
  // Letters are compared without case first, so the capitalised name ending in r follows those
  // ending in q. Where only case differs, the capital comes first, as with Zeta and zeta. A
  // shorter name precedes a longer one that begins with it, and bytes beyond ASCII come after the
  // letters.
  const std::vector<std::string> ordered = {"abcdefghijklmno",
                                            "abcdefghijklmnop",
                                            "abcdefghijklmnopQ",
                                            "abcdefghijklmnopq",
                                            "abcdefghijklmnopqrstuvwxyz0",
                                            "abcdefghijklmnopqrstuvwxyz1",
                                            "ABCDEFGHIJKLMNOPr",
                                            "eve",
                                            "Zeta",
                                            "zeta",
                                            "\xC3\xA9mile"};
  fs::create_directory(root + "/order");
  // The files are created in reverse, so a listing that merely followed creation order would fail.
  for (auto name = ordered.rbegin(); name != ordered.rend(); ++name) Write("order/" + *name, "");
  std::vector<std::string> found;
  HDIR dir = HDIR_SYSTEM;
  FILEFINDBUF entry;
  for (BOOL more = DosFindFirst("order\\*", &dir, FILE_NORMAL, &entry, FIL_NAMES); more;
       more = DosFindNext(dir, &entry))
    found.push_back(entry.achName);
  EXPECT_EQ(found, ordered);
}

// This searches the machine's real root, whose contents vary, so only the absence of the two dot
// names is checked. In the temporary tree both are expected, since that directory has a parent to
// go up to.
TEST(Directories, RootHasNoDotEntries) {
  auto saved = std::filesystem::current_path();
  HDIR dir = HDIR_SYSTEM;
  FILEFINDBUF entry;
  bool dots = false;
  for (BOOL more = DosFindFirst("\\*.*", &dir, 0x17, &entry); more;
       more = DosFindNext(dir, &entry)) {
    if (!std::strcmp(entry.achName, ".") || !std::strcmp(entry.achName, "..")) dots = true;
  }
  EXPECT_FALSE(dots);
  std::filesystem::current_path(saved);
}

}  // namespace

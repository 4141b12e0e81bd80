// Tests of the user profile: exact binary values, names that the INI store would
// otherwise fold together, integers and text, the installed system default, and
// the file as another process sees it.
#include "platform/profile.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

const HAB hab = 1;

class ProfileTest : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/scanlet-profile-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
    path = folder + "/profile.ini";
    PrfUseProfileFile(path.c_str());
  }
  void TearDown() override {
    PrfUseProfileFile(nullptr);
    std::filesystem::remove_all(folder);
  }

  // Writes the file as a person with an editor would, before the layer opens it.
  void WriteFileText(const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
    PrfUseProfileFile(path.c_str());
  }

  std::string FileText() {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::vector<BYTE> Read(PCSZ app, PCSZ key) {
    ULONG size = 0;
    if (!WinQueryProfileData(hab, app, key, nullptr, &size)) return {};
    std::vector<BYTE> bytes(size);
    EXPECT_TRUE(WinQueryProfileData(hab, app, key, bytes.data(), &size));
    EXPECT_EQ(size, bytes.size());
    return bytes;
  }

  std::string folder;
  std::string path;
};

TEST_F(ProfileTest, BinaryValuesRoundTripByteForByte) {
  std::vector<BYTE> everyByte;
  for (int b = 255; b >= 0; --b) everyByte.push_back(static_cast<BYTE>(b));
  const std::vector<std::vector<BYTE>> values = {
      {},
      std::vector<BYTE>(50, 0),
      {0, 0, 'x', 0, 0},
      {'@', 'B', 'y', 't', 'e', 'A', 'r', 'r', 'a', 'y', '(', ')', '"', '\\', '\n', '\r', ';'},
      everyByte,
  };
  for (std::size_t i = 0; i < values.size(); ++i) {
    std::string key = "Record " + std::to_string(i);
    // An empty vector's data() may be null, which would mean "remove the key".
    const BYTE* data = values[i].empty() ? everyByte.data() : values[i].data();
    ASSERT_TRUE(WinWriteProfileData(hab, "Scanlet", key.c_str(), data,
                                    static_cast<ULONG>(values[i].size())));
  }
  // Read back through a fresh start of the layer, so the bytes come from the file.
  PrfUseProfileFile(path.c_str());
  for (std::size_t i = 0; i < values.size(); ++i) {
    std::string key = "Record " + std::to_string(i);
    ULONG size = 0;
    ASSERT_TRUE(WinQueryProfileData(hab, "Scanlet", key.c_str(), nullptr, &size)) << key;
    EXPECT_EQ(Read("Scanlet", key.c_str()), values[i]) << key;
  }
}

TEST_F(ProfileTest, QueryReportsTheStoredSizeAndCopiesOnlyWhatFits) {
  const BYTE record[51] = {1, 2, 3, 4, 5};
  ASSERT_TRUE(WinWriteProfileData(hab, "Scanlet", "Options", record, sizeof record));

  BYTE buffer[50 + 4];
  std::memset(buffer, 0xEE, sizeof buffer);
  ULONG size = 50;
  EXPECT_TRUE(WinQueryProfileData(hab, "Scanlet", "Options", buffer, &size));
  EXPECT_EQ(size, 51u);  // so a caller expecting 50 bytes sees the mismatch
  EXPECT_EQ(0, std::memcmp(buffer, record, 50));
  EXPECT_EQ(buffer[50], 0xEE);  // nothing beyond the buffer size given

  size = 50;
  EXPECT_FALSE(WinQueryProfileData(hab, "Scanlet", "Missing", buffer, &size));
  EXPECT_EQ(size, 0u);
  size = 50;
  EXPECT_FALSE(WinQueryProfileData(hab, "No Such App", "Options", buffer, &size));
}

TEST_F(ProfileTest, NamesStayDistinctAndKeepTheirCase) {
  struct Entry {
    PCSZ app;
    PCSZ key;
  };
  // Pairs that a store splitting names at "/" or "\" or ignoring case would merge.
  const Entry entries[] = {
      {"Scanlet", "Options"},
      {"Scanlet", "options"},
      {"scanlet", "Options"},
      {"Scanlet", "Printer Options"},
      {"Printer Ports", "LPT1"},
      {"A/B", "C"},
      {"A", "B/C"},
      {"A", "B\\C"},
      {"A", "B%2FC"},
      {"General", "x"},
      {" Lead", "trail "},
  };
  const int count = sizeof entries / sizeof entries[0];
  for (int i = 0; i < count; ++i) {
    BYTE value = static_cast<BYTE>(i + 1);
    ASSERT_TRUE(WinWriteProfileData(hab, entries[i].app, entries[i].key, &value, 1));
  }
  PrfUseProfileFile(path.c_str());
  for (int i = 0; i < count; ++i) {
    EXPECT_EQ(Read(entries[i].app, entries[i].key), std::vector<BYTE>{static_cast<BYTE>(i + 1)})
        << entries[i].app << " / " << entries[i].key;
  }
}

TEST_F(ProfileTest, NullDataRemovesTheKeyAndNullKeyTheApplication) {
  const BYTE one = 1;
  WinWriteProfileData(hab, "Scanlet", "Options", &one, 1);
  WinWriteProfileData(hab, "Scanlet", "Printer Options", &one, 1);
  WinWriteProfileData(hab, "Other", "Options", &one, 1);

  EXPECT_TRUE(WinWriteProfileData(hab, "Scanlet", "Options", nullptr, 0));
  EXPECT_TRUE(Read("Scanlet", "Options").empty());
  EXPECT_EQ(Read("Scanlet", "Printer Options").size(), 1u);

  EXPECT_TRUE(WinWriteProfileData(hab, "Scanlet", nullptr, nullptr, 0));
  EXPECT_TRUE(Read("Scanlet", "Printer Options").empty());
  EXPECT_EQ(Read("Other", "Options").size(), 1u);
}

TEST_F(ProfileTest, IntegersFromTheFileOrTheDefault) {
  WriteFileText(
      "[PM_ControlPanel]\nLogoDisplayTime=750\n"
      "[Test]\nPlain=42\nSpaced= -7 \nWord=abc\nEmpty=\n");
  EXPECT_EQ(WinQueryProfileInt(hab, "PM_ControlPanel", "LogoDisplayTime", -1), 750);
  EXPECT_EQ(WinQueryProfileInt(hab, "Test", "Plain", -1), 42);
  EXPECT_EQ(WinQueryProfileInt(hab, "Test", "Spaced", -1), -7);
  EXPECT_EQ(WinQueryProfileInt(hab, "Test", "Word", -1), -1);
  EXPECT_EQ(WinQueryProfileInt(hab, "Test", "Empty", -1), -1);
  EXPECT_EQ(WinQueryProfileInt(hab, "Test", "Missing", 65535), 65535);
  EXPECT_EQ(WinQueryProfileInt(hab, "Missing", "Plain", 3), 3);
  EXPECT_EQ(WinQueryProfileInt(hab, nullptr, "Plain", 3), 3);

  const char text[] = "123";  // a number written as zero-terminated data
  WinWriteProfileData(hab, "Test", "Data", text, sizeof text);
  EXPECT_EQ(WinQueryProfileInt(hab, "Test", "Data", -1), 123);
}

TEST_F(ProfileTest, FreshProfileGetsTheInstalledLogoTimeOnce) {
  EXPECT_EQ(WinQueryProfileInt(hab, "PM_ControlPanel", "LogoDisplayTime", -1), 2000);
  EXPECT_NE(FileText().find("LogoDisplayTime=2000"), std::string::npos);

  // Once there, the layer leaves it to the user: removing the key is not undone.
  WinWriteProfileData(hab, "PM_ControlPanel", "LogoDisplayTime", nullptr, 0);
  WinWriteProfileString(hab, "PM_ControlPanel", "Other", "x");
  PrfUseProfileFile(path.c_str());
  EXPECT_EQ(WinQueryProfileInt(hab, "PM_ControlPanel", "LogoDisplayTime", -1), -1);
}

TEST_F(ProfileTest, UserLogoTimeIsNeverOverwritten) {
  WriteFileText("[PM_ControlPanel]\nLogoDisplayTime=0\n");
  EXPECT_EQ(WinQueryProfileInt(hab, "PM_ControlPanel", "LogoDisplayTime", -1), 0);
  const BYTE one = 1;
  WinWriteProfileData(hab, "Scanlet", "Options", &one, 1);
  PrfUseProfileFile(path.c_str());
  EXPECT_EQ(WinQueryProfileInt(hab, "PM_ControlPanel", "LogoDisplayTime", -1), 0);
}

TEST_F(ProfileTest, TextValuesWithDefaultsAndTruncation) {
  char buffer[16];
  EXPECT_EQ(WinQueryProfileString(hab, "Printer Ports", "LPT1", "/dev/lp0", buffer, sizeof buffer),
            9u);
  EXPECT_STREQ(buffer, "/dev/lp0");
  EXPECT_EQ(WinQueryProfileString(hab, "Printer Ports", "LPT1", nullptr, buffer, sizeof buffer),
            1u);
  EXPECT_STREQ(buffer, "");

  const char* command = "|lp -o raw, \"quoted\" ; #x";
  ASSERT_TRUE(WinWriteProfileString(hab, "Printer Ports", "LPT2", command));
  PrfUseProfileFile(path.c_str());
  char wide[64];
  EXPECT_EQ(WinQueryProfileString(hab, "Printer Ports", "LPT2", "", wide, sizeof wide),
            std::strlen(command) + 1);
  EXPECT_STREQ(wide, command);
  EXPECT_EQ(WinQueryProfileString(hab, "Printer Ports", "LPT2", "", buffer, 6), 6u);
  EXPECT_STREQ(buffer, "|lp -");
  EXPECT_EQ(WinQueryProfileString(hab, "Printer Ports", "LPT2", "", buffer, 0), 0u);

  // Text reads as data with its terminator, as it does for any reader of the key.
  std::vector<BYTE> bytes(command, command + std::strlen(command) + 1);
  EXPECT_EQ(Read("Printer Ports", "LPT2"), bytes);
}

TEST_F(ProfileTest, HandEditedTextIsReadAsTyped) {
  WriteFileText(
      "[Printer%20Ports]\nLPT1=/tmp/printer out\nLPT2=|lp -o raw,x\n"
      "LPT3=\"/dev/usb/lp0\"\n");
  char buffer[64];
  WinQueryProfileString(hab, "Printer Ports", "LPT1", "", buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "/tmp/printer out");
  WinQueryProfileString(hab, "Printer Ports", "LPT2", "", buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "|lp -o raw,x");
  WinQueryProfileString(hab, "Printer Ports", "LPT3", "", buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "/dev/usb/lp0");
}

TEST_F(ProfileTest, EachWriteIsInTheFileAndMergesWithOtherProcesses) {
  const BYTE mine[] = {1, 0, 2};
  ASSERT_TRUE(WinWriteProfileData(hab, "Scanlet", "Mine", mine, sizeof mine));
  EXPECT_NE(FileText().find("[Scanlet]"), std::string::npos);

  // Another process writes a key of its own after this one read the file.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    PrfUseProfileFile(path.c_str());
    char seen[8] = {};
    ULONG size = sizeof seen;
    bool sawMine = WinQueryProfileData(hab, "Scanlet", "Mine", seen, &size) && size == 3 &&
                   std::memcmp(seen, mine, 3) == 0;
    const BYTE theirs[] = {9, 9, 9, 9};
    bool wrote = WinWriteProfileData(hab, "Scanlet", "Theirs", theirs, sizeof theirs);
    _exit(sawMine && wrote ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);

  // This process sees their key, and its next write keeps it.
  EXPECT_EQ(Read("Scanlet", "Theirs"), (std::vector<BYTE>{9, 9, 9, 9}));
  const BYTE later = 5;
  ASSERT_TRUE(WinWriteProfileData(hab, "Scanlet", "Later", &later, 1));
  PrfUseProfileFile(path.c_str());
  EXPECT_EQ(Read("Scanlet", "Theirs").size(), 4u);
  EXPECT_EQ(Read("Scanlet", "Mine"), (std::vector<BYTE>{1, 0, 2}));
  EXPECT_EQ(Read("Scanlet", "Later"), std::vector<BYTE>{5});
}

TEST_F(ProfileTest, UnwritableProfileFailsWithoutHarm) {
  std::ofstream(folder + "/plain") << "not a folder";
  std::string blocked = folder + "/plain/profile.ini";
  PrfUseProfileFile(blocked.c_str());
  const BYTE one = 1;
  EXPECT_FALSE(WinWriteProfileData(hab, "Scanlet", "Options", &one, 1));
  EXPECT_FALSE(WinWriteProfileString(hab, "Printer Ports", "LPT1", "/dev/null"));
  ULONG size = 1;
  EXPECT_FALSE(WinQueryProfileData(hab, "Scanlet", "Options", nullptr, &size));
  EXPECT_EQ(WinQueryProfileInt(hab, "PM_ControlPanel", "LogoDisplayTime", -1), -1);
}

TEST_F(ProfileTest, ALinkToARegularFileIsFollowedAndStaysALink) {
  std::string target = folder + "/real/profile.ini";
  std::filesystem::create_directories(folder + "/real");
  std::ofstream(target) << "[Scanlet]\nTab=4\n";
  std::filesystem::create_symlink("real/profile.ini", path);
  PrfUseProfileFile(path.c_str());
  EXPECT_EQ(WinQueryProfileInt(hab, "Scanlet", "Tab", 0), 4);
  ASSERT_TRUE(WinWriteProfileString(hab, "Scanlet", "Tab", "6"));
  EXPECT_TRUE(std::filesystem::is_symlink(path));
  EXPECT_NE(FileText().find("Tab=6"), std::string::npos);
  // A link to a file not made yet: the first write makes the target.
  std::filesystem::remove(target);
  PrfUseProfileFile(path.c_str());
  ASSERT_TRUE(WinWriteProfileString(hab, "Scanlet", "Tab", "2"));
  EXPECT_TRUE(std::filesystem::is_symlink(path));
  EXPECT_TRUE(std::filesystem::is_regular_file(target));
  EXPECT_EQ(WinQueryProfileInt(hab, "Scanlet", "Tab", 0), 2);
}

TEST_F(ProfileTest, AProfileThatIsNoRegularFileIsNeverOpenedAndSaidOnce) {
  // Each kind, reached directly and through a link: reads give the defaults at
  // once (a FIFO would block an open for good), writes fail and change nothing.
  struct Case {
    const char* kind;
    std::function<void(const std::string&)> make;
  } cases[] = {
      {"FIFO", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }},
      {"directory", [](const std::string& p) { std::filesystem::create_directory(p); }},
      // A node of its own (as root), so that a fault cannot harm the system's.
      {"device",
       [](const std::string& p) { ASSERT_EQ(mknod(p.c_str(), S_IFCHR | 0600, makedev(1, 3)), 0); }},
      {"link loop", [](const std::string& p) { std::filesystem::create_symlink(p, p); }},
  };
  for (const Case& c : cases) {
    for (bool viaLink : {false, true}) {
      SCOPED_TRACE(std::string(c.kind) + (viaLink ? " via a link" : ""));
      std::filesystem::remove_all(folder);
      std::filesystem::create_directories(folder);
      std::string node = viaLink ? folder + "/node" : path;
      c.make(node);
      if (viaLink && node != path) std::filesystem::create_symlink(node, path);
      struct stat before;
      ASSERT_EQ(lstat(node.c_str(), &before), 0);
      PrfUseProfileFile(path.c_str());
      testing::internal::CaptureStderr();
      EXPECT_EQ(WinQueryProfileInt(hab, "PM_ControlPanel", "LogoDisplayTime", -1), -1);
      EXPECT_FALSE(WinWriteProfileString(hab, "Scanlet", "Tab", "6"));
      BYTE record[4] = {1, 2, 3, 4};
      EXPECT_FALSE(WinWriteProfileData(hab, "Scanlet", "Options", record, sizeof record));
      std::string said = testing::internal::GetCapturedStderr();
      EXPECT_EQ(said.find("profile " + path), said.rfind("profile " + path)) << said;
      EXPECT_NE(said.find("defaults"), std::string::npos) << said;
      struct stat after;
      ASSERT_EQ(lstat(node.c_str(), &after), 0);
      EXPECT_EQ(after.st_mode, before.st_mode);
      EXPECT_EQ(after.st_ino, before.st_ino);
    }
  }
}

TEST(ProfileLocation, FollowsTheConfigurationFolder) {
  std::string savedConfig = getenv("XDG_CONFIG_HOME") ? getenv("XDG_CONFIG_HOME") : "";
  std::string savedHome = getenv("HOME") ? getenv("HOME") : "";
  setenv("XDG_CONFIG_HOME", "/tmp/scanlet-config-test", 1);
  PrfUseProfileFile(nullptr);
  EXPECT_STREQ(PrfQueryProfileFile(), "/tmp/scanlet-config-test/Scanlet/profile.ini");
  setenv("XDG_CONFIG_HOME", "relative/ignored", 1);
  setenv("HOME", "/tmp/scanlet-home-test", 1);
  PrfUseProfileFile(nullptr);
  EXPECT_STREQ(PrfQueryProfileFile(), "/tmp/scanlet-home-test/.config/Scanlet/profile.ini");
  setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);
  setenv("HOME", savedHome.c_str(), 1);
  PrfUseProfileFile(nullptr);
}

}  // namespace

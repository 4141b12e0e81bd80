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

#include "platform/failure_reason.h"

namespace {

// Exercises the calls that read and write the profile against a real INI file in a temporary
// folder. The layer keeps the file's name, and what it has read, as state of the process, so tests
// name the file again with PrfUseProfileFile after writing it directly, or where values must come
// from the disk. Results are checked from two sides: as the query calls return them, and as the
// text that stands in the file. Some tests go further, to a second process, the system's count of
// bytes read, links, and nodes that are no regular file.
const HAB hab = 1;

class ProfileTest : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/scanlet-profile-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
    // Only the name is given to the layer. No file exists yet, so a test that writes none starts
    // with an absent profile.
    path = folder + "/profile.ini";
    PrfUseProfileFile(path.c_str());
  }
  void TearDown() override {
    // Null takes the layer off the test's file, back to the location worked out from the
    // environment, before the folder goes.
    PrfUseProfileFile(nullptr);
    std::filesystem::remove_all(folder);
  }

  // Writes the file as a person with an editor would, before the layer opens it.
  void WriteFileText(const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
    // Naming the same file again gives a fresh start, so nothing read before the text changed can
    // answer a query.
    PrfUseProfileFile(path.c_str());
  }

  // Reads the file without going through the layer, line ends included, so that a test can compare
  // the text itself.
  std::string FileText() {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // Asks twice: with a null buffer the query only reports the size, then a buffer of that size
  // takes the bytes. A missing key and a stored empty value both give an empty vector, so a test
  // that must tell them apart has to query the key itself.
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
  // The counter is an int because an unsigned byte is never below 0 and the loop would not end.
  // Counting down puts the zero byte last, where code treating the value as text would lose it.
  for (int b = 255; b >= 0; --b) everyByte.push_back(static_cast<BYTE>(b));
  // Values that text handling could spoil: nothing at all, only zeros, zeros at both ends, a
  // look-alike of the file's own @ByteArray form with quotes and line ends, and each possible
  // byte.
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
    // Read gives an empty vector for a missing key too, so the empty first value needs this check
    // that its key is there.
    ASSERT_TRUE(WinQueryProfileData(hab, "Scanlet", key.c_str(), nullptr, &size)) << key;
    EXPECT_EQ(Read("Scanlet", key.c_str()), values[i]) << key;
  }
}

TEST_F(ProfileTest, QueryReportsTheStoredSizeAndCopiesOnlyWhatFits) {
  // One byte longer than the 50 the caller below offers; the 46 bytes not listed are zero.
  const BYTE record[51] = {1, 2, 3, 4, 5};
  ASSERT_TRUE(WinWriteProfileData(hab, "Scanlet", "Options", record, sizeof record));

  // Four guard bytes follow the 50 offered. The record holds no 0xEE, so a copy that runs too far
  // shows.
  BYTE buffer[50 + 4];
  std::memset(buffer, 0xEE, sizeof buffer);
  // The size goes in as the room in the buffer and comes out as the stored length, so it is set
  // again before each call.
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
    // Each pair stores its own number, 1 to 11. If two names fell together, the earlier would read
    // back the later one's number: "A/B" with "C" and "A" with "B/C", for example, both join to
    // "A/B/C".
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
  // The same key name under another application must outlast both removals.
  EXPECT_EQ(Read("Other", "Options").size(), 1u);
}

TEST_F(ProfileTest, IntegersFromTheFileOrTheDefault) {
  WriteFileText(
      "[PM_ControlPanel]\nLogoDisplayTime=750\n"
      "[Test]\nPlain=42\nSpaced= -7 \nWord=abc\nEmpty=\n");
  EXPECT_EQ(WinQueryProfileInt(hab, "PM_ControlPanel", "LogoDisplayTime", -1), 750);
  EXPECT_EQ(WinQueryProfileInt(hab, "Test", "Plain", -1), 42);
  EXPECT_EQ(WinQueryProfileInt(hab, "Test", "Spaced", -1), -7);
  // Text that is no number, and an empty value, count like a missing key: the caller's default
  // comes back.
  EXPECT_EQ(WinQueryProfileInt(hab, "Test", "Word", -1), -1);
  EXPECT_EQ(WinQueryProfileInt(hab, "Test", "Empty", -1), -1);
  EXPECT_EQ(WinQueryProfileInt(hab, "Test", "Missing", 65535), 65535);
  EXPECT_EQ(WinQueryProfileInt(hab, "Missing", "Plain", 3), 3);
  EXPECT_EQ(WinQueryProfileInt(hab, nullptr, "Plain", 3), 3);

  const char text[] = "123";  // a number written as zero-terminated data
  // The size counts the terminator, so four bytes are stored, the last of them zero, and they must
  // still read as 123.
  WinWriteProfileData(hab, "Test", "Data", text, sizeof text);
  EXPECT_EQ(WinQueryProfileInt(hab, "Test", "Data", -1), 123);
}

TEST_F(ProfileTest, TheInstalledLogoTimeIsReadWhereTheProfileSetsNone) {
  // A fresh profile: the desktop's installed 2 s, and no file made for it.
  EXPECT_EQ(WinQueryProfileInt(hab, "PM_ControlPanel", "LogoDisplayTime", -1), 2000);
  char text[8];
  WinQueryProfileString(hab, "PM_ControlPanel", "LogoDisplayTime", "", text, sizeof text);
  EXPECT_STREQ(text, "2000");
  EXPECT_FALSE(std::filesystem::exists(path));

  // A profile whose control-panel group lacks the key reads the same, and stays
  // as it is.
  WriteFileText("[PM_ControlPanel]\nOther=x\n");
  EXPECT_EQ(WinQueryProfileInt(hab, "PM_ControlPanel", "LogoDisplayTime", -1), 2000);
  EXPECT_EQ(FileText(), "[PM_ControlPanel]\nOther=x\n");
}

TEST_F(ProfileTest, UserLogoTimeIsNeverOverwritten) {
  WriteFileText("[PM_ControlPanel]\nLogoDisplayTime=0\n");
  // Zero is a setting, not a missing one; taking it for unset would bring back the installed 2000.
  EXPECT_EQ(WinQueryProfileInt(hab, "PM_ControlPanel", "LogoDisplayTime", -1), 0);
  const BYTE one = 1;
  // Writing an unrelated key changes the file, which must not put the installed time in place of
  // the user's 0.
  WinWriteProfileData(hab, "Scanlet", "Options", &one, 1);
  PrfUseProfileFile(path.c_str());
  EXPECT_EQ(WinQueryProfileInt(hab, "PM_ControlPanel", "LogoDisplayTime", -1), 0);
}

TEST_F(ProfileTest, TextValuesWithDefaultsAndTruncation) {
  char buffer[16];
  // The result counts the terminator: the default has 8 characters, so 9. A null default acts as
  // empty text and gives 1.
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
  // Room for 6 holds 5 characters and the terminator, and the result is the 6 copied, not the full
  // length; the data query differs, as it reports the stored size. With no room at all the result
  // is 0.
  EXPECT_EQ(WinQueryProfileString(hab, "Printer Ports", "LPT2", "", buffer, 6), 6u);
  EXPECT_STREQ(buffer, "|lp -");
  EXPECT_EQ(WinQueryProfileString(hab, "Printer Ports", "LPT2", "", buffer, 0), 0u);

  // Text reads as data with its terminator, as it does for any reader of the key.
  std::vector<BYTE> bytes(command, command + std::strlen(command) + 1);
  EXPECT_EQ(Read("Printer Ports", "LPT2"), bytes);
}

TEST_F(ProfileTest, HandWrittenValuesAreReadExactlyAsTyped) {
  // Port lines as the README invites them: everything after "=" is the value,
  // whatever a shell makes of it; only the blanks around it go.
  const std::string values[] = {
      "/tmp/printer out",
      "|lp -o raw,x",
      "\"/dev/usb/lp0\"",
      "|cat > x; touch y",
      "|cat > \"/tmp/quo ted.txt\"",
      "|printf '\\x41' # not a comment",
      "a=b",
      "\\",
      "@@x",
  };
  // The group must be found under its plain name, with its blank escaped as %20, and with blanks
  // around the brackets.
  for (const char* group : {"[Printer Ports]", "[Printer%20Ports]", "  [Printer Ports]  "}) {
    for (const std::string& value : values) {
      SCOPED_TRACE(std::string(group) + " " + value);
      // The two blanks before the value and the blank and tab after it must go, while quotes and
      // blanks inside the value stay.
      WriteFileText(std::string("; my printers\n") + group + "\nLPT2 =  " + value + " \t\n");
      char buffer[64];
      WinQueryProfileString(hab, "Printer Ports", "LPT2", "", buffer, sizeof buffer);
      EXPECT_EQ(std::string(buffer), value);
    }
  }
}

TEST_F(ProfileTest, WrittenTextReadsBackAndStandsInTheFileAsWritten) {
  // Bare @ByteArray belongs here because, without a parenthesis after it, it is ordinary text and
  // needs no encoding.
  const std::string plain[] = {
      "|cat > x; touch y", "|cat > \"/tmp/quo ted.txt\"", "\\x41", "a # b", "", "@ByteArray"};
  for (const std::string& value : plain) {
    SCOPED_TRACE(value);
    ASSERT_TRUE(WinWriteProfileString(hab, "Printer Ports", "LPT1", value.c_str()));
    // The line ends on both sides of the pattern pin down the whole line, so quotes or escapes
    // added to the value would fail the test.
    EXPECT_NE(FileText().find("\nLPT1=" + value + "\n"), std::string::npos) << FileText();
    PrfUseProfileFile(path.c_str());
    char buffer[64];
    // The default is "?" so that a lost key cannot pass for the stored empty text.
    WinQueryProfileString(hab, "Printer Ports", "LPT1", "?", buffer, sizeof buffer);
    EXPECT_EQ(std::string(buffer), value);
  }
  // Text that a line cannot hold as it is still reads back exactly.
  const std::string odd[] = {" lead", "trail\t", "two\nlines", "cr\r", "@ByteArray(x)"};
  // Written as they are, blanks at either end would be trimmed on reading, a line end would break
  // up the line, and @ByteArray(x) would be taken for encoded data.
  for (const std::string& value : odd) {
    SCOPED_TRACE(value);
    ASSERT_TRUE(WinWriteProfileString(hab, "Printer Ports", "LPT1", value.c_str()));
    PrfUseProfileFile(path.c_str());
    char buffer[64];
    WinQueryProfileString(hab, "Printer Ports", "LPT1", "?", buffer, sizeof buffer);
    EXPECT_EQ(std::string(buffer), value);
  }
}

TEST_F(ProfileTest, WhatTheUserWroteSurvivesWritesOfOtherKeys) {
  // The text holds what a rewrite of the whole file could easily lose: comments, blanks around a
  // name, a line without an equals sign, CRLF line ends, and a last line with no end.
  const std::string handWritten =
      "# Scanlet, as I keep it\r\n"
      "[Printer Ports]\r\n"
      "LPT1=|lp -o raw -d Office ; the laser\r\n"
      "  LPT2 = /dev/usb/lp0\r\n"
      "no equals sign here\r\n"
      "\r\n"
      "; the viewer's own\r\n"
      "[Scanlet]\r\n"
      "Mine=1\r\n"
      "; before the next group\r\n"
      "[Other]\r\n"
      "Key=Value";
  WriteFileText(handWritten);
  const BYTE record[] = {8, 0, 1};
  ASSERT_TRUE(WinWriteProfileData(hab, "Scanlet", "Options", record, sizeof record));
  ASSERT_TRUE(WinWriteProfileString(hab, "Printer Ports", "LPT2", "/dev/usb/lp1"));
  ASSERT_TRUE(WinWriteProfileString(hab, "Other", "New", "n"));
  ASSERT_TRUE(WinWriteProfileString(hab, "Fresh Group", "K", "v"));
  // LPT2 keeps its indent and the blanks around "="; only the value changes. Options follows the
  // last entry of its group, ahead of the comment that leads the next one, and its bytes 8, 0, 1
  // stand as \b, \0 and \x1. Added lines take the file's CRLF. Key=Value first gets the line end
  // it lacked, so that New=n starts a line of its own, and a new group goes last, after a blank
  // line.
  EXPECT_EQ(FileText(),
            "# Scanlet, as I keep it\r\n"
            "[Printer Ports]\r\n"
            "LPT1=|lp -o raw -d Office ; the laser\r\n"
            "  LPT2 = /dev/usb/lp1\r\n"
            "no equals sign here\r\n"
            "\r\n"
            "; the viewer's own\r\n"
            "[Scanlet]\r\n"
            "Mine=1\r\n"
            "Options=@ByteArray(\\b\\0\\x1)\r\n"
            "; before the next group\r\n"
            "[Other]\r\n"
            "Key=Value\r\n"
            "New=n\r\n"
            "\r\n"
            "[Fresh Group]\r\n"
            "K=v\r\n");

  // Removing takes only the lines of the key, or of the group.
  ASSERT_TRUE(WinWriteProfileData(hab, "Scanlet", "Options", nullptr, 0));
  ASSERT_TRUE(WinWriteProfileData(hab, "Fresh Group", nullptr, nullptr, 0));
  ASSERT_TRUE(WinWriteProfileData(hab, "Other", "New", nullptr, 0));
  // Two line ends stay behind: the one that Key=Value was given, and the blank line put in before
  // the fresh group. The only lp0 in the text is in LPT2's value, so the replacement below touches
  // nothing else.
  std::string expected = handWritten + "\r\n\r\n";
  expected.replace(expected.find("lp0"), 3, "lp1");
  EXPECT_EQ(FileText(), expected);
}

TEST_F(ProfileTest, AProfileOfEarlierVersionsReadsUnchanged) {
  // As earlier versions wrote it, with their escapes and quotes.
  const std::string earlier =
      "[PM_ControlPanel]\n"
      "LogoDisplayTime=750\n"
      "\n"
      "[Printer%20Ports]\n"
      "LPT1=|lp -o raw\n"
      "\n"
      "[Scanlet]\n"
      "Options=@ByteArray(\\x4\\x1\\x6\\0\\xff\\xff\\t\\0!\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0"
      "\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0"
      "\\0\\0)\n"
      "Printer%20Options=\"@ByteArray(\\x84\\0\\x42\\0\\x2\\0\\x3\\0\\0\\0\\x1\\0\\x1\\0\\0"
      "\\0\\\\e@;=,\\\"\\0old\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0"
      "\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0)\"\n";
  WriteFileText(earlier);
  // The 50 bytes of the Options line: in the file \t stands for 0x09 and "!" for 0x21, and the
  // rest after these ten are zero.
  std::vector<BYTE> display = {0x04, 0x01, 0x06, 0x00, 0xFF, 0xFF, 0x09, 0x00, 0x21, 0x00};
  display.resize(50, 0);
  std::vector<BYTE> printer = {0x84, 0x00, 0x42, 0x00, 0x02, 0x00, 0x03, 0x00,
                               0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00};
  printer.resize(74, 0);
  // The size takes in the zero in the middle and the one at the end, so all 12 bytes go in at
  // offset 16. The "old" behind the inner zero must survive, which it would not if the record were
  // read as text.
  const char setup[] = "\\e@;=,\"\0old";
  std::memcpy(printer.data() + 16, setup, sizeof setup);
  EXPECT_EQ(Read("Scanlet", "Options"), display);
  EXPECT_EQ(Read("Scanlet", "Printer Options"), printer);
  EXPECT_EQ(WinQueryProfileInt(hab, "PM_ControlPanel", "LogoDisplayTime", -1), 750);
  char port[32];
  WinQueryProfileString(hab, "Printer Ports", "LPT1", "", port, sizeof port);
  EXPECT_STREQ(port, "|lp -o raw");

  // The same records written again are the same lines: the file stays as it was.
  ASSERT_TRUE(WinWriteProfileData(hab, "Scanlet", "Options", display.data(), 50));
  ASSERT_TRUE(WinWriteProfileData(hab, "Scanlet", "Printer Options", printer.data(), 74));
  EXPECT_EQ(FileText(), earlier);
}

// The bytes this process has read so far, as the system counts them.
std::uint64_t BytesReadByThisProcess() {
  std::ifstream io("/proc/self/io");
  std::string name;
  std::uint64_t value = 0;
  // Each line of that file is a name and a number, so it can be read as pairs. The rchar counter
  // includes reads served from the page cache, so reading a cached file again still shows.
  while (io >> name >> value)
    if (name == "rchar:") return value;
  return 0;
}

TEST_F(ProfileTest, ALargeProfileIsReadOnceNotForEveryQuery) {
  // 16 MiB, made of 16384 lines of 1024 bytes, so that a single extra read of the file stands out
  // against the small reads around it.
  constexpr std::uint64_t SIZE = 16 << 20;
  {
    std::ofstream out(path, std::ios::binary);
    out << "[Scanlet]\nTab=4\n[Bulk]\n";
    std::string line(1023, 'x');
    line += '\n';
    for (std::uint64_t i = 0; i < SIZE / line.size(); ++i) out << line;
  }
  PrfUseProfileFile(path.c_str());
  std::uint64_t before = BytesReadByThisProcess();
  char text[16];
  ULONG size = 0;
  // Forty queries mix a key that is there, the installed default and keys that are missing,
  // because a miss must not send the layer back to the file either.
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(WinQueryProfileInt(hab, "Scanlet", "Tab", 0), 4);
    EXPECT_EQ(WinQueryProfileInt(hab, "PM_ControlPanel", "LogoDisplayTime", -1), 2000);
    WinQueryProfileString(hab, "Printer Ports", "LPT1", "", text, sizeof text);
    WinQueryProfileData(hab, "Scanlet", "Options", nullptr, &size);
  }
  // A write reads the file afresh once; what it wrote is known without a read.
  ASSERT_TRUE(WinWriteProfileString(hab, "Scanlet", "Tab", "6"));
  for (int i = 0; i < 10; ++i) EXPECT_EQ(WinQueryProfileInt(hab, "Scanlet", "Tab", 0), 6);
  // One read for the queries and one for the write come to about 2 * SIZE, or 32 MiB. The limit
  // leaves room for small reads but not for a third pass over the file.
  EXPECT_LT(BytesReadByThisProcess() - before, 3 * SIZE);
}

TEST_F(ProfileTest, EachWriteIsInTheFileAndMergesWithOtherProcesses) {
  const BYTE mine[] = {1, 0, 2};
  ASSERT_TRUE(WinWriteProfileData(hab, "Scanlet", "Mine", mine, sizeof mine));
  EXPECT_NE(FileText().find("[Scanlet]"), std::string::npos);

  // Another process writes a key of its own after this one read the file.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child inherits the layer's state through the fork, so it starts afresh to judge what is
    // really on the disk.
    PrfUseProfileFile(path.c_str());
    char seen[8] = {};
    ULONG size = sizeof seen;
    bool sawMine = WinQueryProfileData(hab, "Scanlet", "Mine", seen, &size) && size == 3 &&
                   std::memcmp(seen, mine, 3) == 0;
    const BYTE theirs[] = {9, 9, 9, 9};
    bool wrote = WinWriteProfileData(hab, "Scanlet", "Theirs", theirs, sizeof theirs);
    // Expectations that fail in the child would not reach the parent, so the exit status carries
    // the outcome. _exit also keeps the child from running on into TearDown, which would remove
    // the folder while the parent still uses it.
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
  // A regular file stands where the path needs a folder, so creating the profile fails even for
  // root, whom permissions alone would not stop.
  std::ofstream(folder + "/plain") << "not a folder";
  std::string blocked = folder + "/plain/profile.ini";
  PrfUseProfileFile(blocked.c_str());
  const BYTE one = 1;
  EXPECT_FALSE(WinWriteProfileData(hab, "Scanlet", "Options", &one, 1));
  EXPECT_FALSE(WinWriteProfileString(hab, "Printer Ports", "LPT1", "/dev/null"));
  EXPECT_NE(std::string(QueryFailureReason()).find("Not a directory"), std::string::npos);
  ULONG size = 1;
  // The failed write must leave nothing behind in memory: a query may not find a value that never
  // reached the file.
  EXPECT_FALSE(WinQueryProfileData(hab, "Scanlet", "Options", nullptr, &size));
  EXPECT_EQ(WinQueryProfileInt(hab, "PM_ControlPanel", "LogoDisplayTime", -1), 2000);
}

TEST_F(ProfileTest, ALinkToARegularFileIsFollowedAndStaysALink) {
  std::string target = folder + "/real/profile.ini";
  std::filesystem::create_directories(folder + "/real");
  std::ofstream(target) << "[Scanlet]\nTab=4\n";
  // The link's target is relative, so it has to be resolved from the folder the link is in, not
  // from the working directory.
  std::filesystem::create_symlink("real/profile.ini", path);
  PrfUseProfileFile(path.c_str());
  EXPECT_EQ(WinQueryProfileInt(hab, "Scanlet", "Tab", 0), 4);
  ASSERT_TRUE(WinWriteProfileString(hab, "Scanlet", "Tab", "6"));
  // Renaming a new file over the path would replace the link and leave the target as it was; the
  // change has to land in the target.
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
    const char* reason;  // why a write failed
  } cases[] = {
      {"FIFO", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }, "Is a FIFO"},
      {"directory", [](const std::string& p) { std::filesystem::create_directory(p); },
       "Is a directory"},
      // A node of its own (as root), so that a fault cannot harm the system's.
      {"device",
       [](const std::string& p) { ASSERT_EQ(mknod(p.c_str(), S_IFCHR | 0600, makedev(1, 3)), 0); },
       "Is a device"},
      {"link loop", [](const std::string& p) { std::filesystem::create_symlink(p, p); },
       "Too many levels of symbolic links"},
  };
  for (const Case& c : cases) {
    for (bool viaLink : {false, true}) {
      SCOPED_TRACE(std::string(c.kind) + (viaLink ? " via a link" : ""));
      // The folder is made anew for each round, because mkfifo and the other calls fail on a name
      // that is already taken.
      std::filesystem::remove_all(folder);
      std::filesystem::create_directories(folder);
      // Without a link the node stands at the profile's own path; with one it stands beside it,
      // and the path becomes a link to it.
      std::string node = viaLink ? folder + "/node" : path;
      c.make(node);
      if (viaLink && node != path) std::filesystem::create_symlink(node, path);
      struct stat before;
      // lstat looks at the node itself, where stat would fail on the link loop. This also ends the
      // test if the node was not made, since an ASSERT inside make returns only from that
      // function.
      ASSERT_EQ(lstat(node.c_str(), &before), 0);
      PrfUseProfileFile(path.c_str());
      testing::internal::CaptureStderr();
      // The desktop's defaults, the installed logo time among them.
      EXPECT_EQ(WinQueryProfileInt(hab, "PM_ControlPanel", "LogoDisplayTime", -1), 2000);
      EXPECT_FALSE(WinWriteProfileString(hab, "Scanlet", "Tab", "6"));
      EXPECT_STREQ(QueryFailureReason(), c.reason);
      BYTE record[4] = {1, 2, 3, 4};
      EXPECT_FALSE(WinWriteProfileData(hab, "Scanlet", "Options", record, sizeof record));
      std::string said = testing::internal::GetCapturedStderr();
      // The first and last places found agree only if the message stands there no more than once,
      // although one read and two writes met the node. The next check then makes sure that
      // something was said.
      EXPECT_EQ(said.find("profile " + path), said.rfind("profile " + path)) << said;
      EXPECT_NE(said.find("defaults"), std::string::npos) << said;
      struct stat after;
      ASSERT_EQ(lstat(node.c_str(), &after), 0);
      // The same type, permissions and inode show that the failed writes neither replaced the node
      // nor made it again.
      EXPECT_EQ(after.st_mode, before.st_mode);
      EXPECT_EQ(after.st_ino, before.st_ino);
    }
  }
}

TEST(ProfileLocation, FollowsTheConfigurationFolder) {
  // getenv gives null for an unset variable, from which no string can be made. The values are
  // copied because the setenv calls below may invalidate the pointers.
  std::string savedConfig = getenv("XDG_CONFIG_HOME") ? getenv("XDG_CONFIG_HOME") : "";
  std::string savedHome = getenv("HOME") ? getenv("HOME") : "";
  setenv("XDG_CONFIG_HOME", "/tmp/scanlet-config-test", 1);
  PrfUseProfileFile(nullptr);
  EXPECT_STREQ(PrfQueryProfileFile(), "/tmp/scanlet-config-test/Scanlet/profile.ini");
  // A relative configuration folder is passed over, and .config under HOME is used instead. The
  // location is worked out again by the call with null, so that call follows each change to the
  // environment.
  setenv("XDG_CONFIG_HOME", "relative/ignored", 1);
  setenv("HOME", "/tmp/scanlet-home-test", 1);
  PrfUseProfileFile(nullptr);
  EXPECT_STREQ(PrfQueryProfileFile(), "/tmp/scanlet-home-test/.config/Scanlet/profile.ini");
  setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);
  setenv("HOME", savedHome.c_str(), 1);
  // Puts the layer back on the location given by the restored environment, so that no later test
  // works with the folders named here.
  PrfUseProfileFile(nullptr);
}

}  // namespace

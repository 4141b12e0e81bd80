// Tests of the option records: the bytes they leave in the profile at first start,
// the replacement of malformed records, and saving exactly the groups chosen.
#include "settings/options.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/profile.h"

namespace {

const HAB hab = 1;

using Bytes = std::vector<BYTE>;

Bytes DefaultDisplayBytes() {
  Bytes bytes = {0x08, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00};
  bytes.resize(50, 0);
  return bytes;
}

Bytes DefaultPrinterBytes() {
  Bytes bytes = {0x50, 0x00, 0x38, 0x00, 0x01, 0x00, 0x01, 0x00,
                 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00};
  bytes.resize(74, 0);
  return bytes;
}

// A printer record unlike the defaults in every field: 132 characters, 66 lines,
// 2 copies, LPT3, header, wrap, no eject, setup string "\e@" with stale bytes
// behind its terminator.
Bytes CustomPrinterBytes() {
  Bytes bytes = {0x84, 0x00, 0x42, 0x00, 0x02, 0x00, 0x03, 0x00,
                 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00};
  bytes.resize(74, 0);
  const char setup[] = "\\e@\0old";
  std::memcpy(bytes.data() + 16, setup, sizeof setup);
  return bytes;
}

class OptionsTest : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/scanlet-options-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
    path = folder + "/Scanlet/profile.ini";
    PrfUseProfileFile(path.c_str());
    // Whatever a previous test left must not pass for a loaded record.
    std::memset(&displayOptions, 0xAB, sizeof displayOptions);
    std::memset(&printerOptions, 0xAB, sizeof printerOptions);
    std::memset(&storedDisplayOptions, 0xAB, sizeof storedDisplayOptions);
    std::memset(&storedPrinterOptions, 0xAB, sizeof storedPrinterOptions);
  }
  void TearDown() override {
    PrfUseProfileFile(nullptr);
    std::filesystem::remove_all(folder);
  }

  static void Store(PCSZ key, const Bytes& bytes) {
    ASSERT_TRUE(
        WinWriteProfileData(hab, "Scanlet", key, bytes.data(), static_cast<ULONG>(bytes.size())));
  }

  static Bytes Stored(PCSZ key) {
    ULONG size = 0;
    if (!WinQueryProfileData(hab, "Scanlet", key, nullptr, &size)) return {};
    Bytes bytes(size);
    WinQueryProfileData(hab, "Scanlet", key, bytes.data(), &size);
    return bytes;
  }

  std::string folder;
  std::string path;
};

template <typename Record>
Bytes ImageOf(const Record& record) {
  const BYTE* p = reinterpret_cast<const BYTE*>(&record);
  return Bytes(p, p + sizeof record);
}

TEST_F(OptionsTest, FirstStartLoadsTheDefaultsAndWritesNothing) {
  LoadOptionRecords(hab);

  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_TRUE(Stored("Options").empty());
  EXPECT_TRUE(Stored("Printer Options").empty());

  EXPECT_EQ(displayOptions.tabInterval, 8);
  EXPECT_EQ(displayOptions.lineNumbers, 0);
  EXPECT_EQ(displayOptions.displayMode, DISPLAY_TEXT);
  EXPECT_EQ(displayOptions.fontFaceIndex, 0);
  EXPECT_EQ(displayOptions.fontSizeIndex, 2);
  EXPECT_EQ(displayOptions.fontSelection, 0);
  EXPECT_EQ(printerOptions.charsPerLine, 80);
  EXPECT_EQ(printerOptions.linesPerPage, 56);
  EXPECT_EQ(printerOptions.copies, 1);
  EXPECT_EQ(printerOptions.printerPort, 1);
  EXPECT_EQ(printerOptions.pageHeader, 0);
  EXPECT_EQ(printerOptions.wrapLines, 0);
  EXPECT_EQ(printerOptions.pageEject, 1);
  EXPECT_EQ(printerOptions.setupString[0], '\0');
  // On this little-endian host the in-memory records are the stored images.
  EXPECT_EQ(ImageOf(displayOptions), DefaultDisplayBytes());
  EXPECT_EQ(ImageOf(storedDisplayOptions), DefaultDisplayBytes());
  EXPECT_EQ(ImageOf(printerOptions), DefaultPrinterBytes());
  EXPECT_EQ(ImageOf(storedPrinterOptions), DefaultPrinterBytes());
}

TEST_F(OptionsTest, ValidRecordsAreLoadedFieldByFieldAndLeftAsTheyAre) {
  // tab 4, numbers on, hex with 7-bit, face -1, a typed size of 40 points, bold
  // and italic.
  Bytes display = {0x04, 0x01, 0x06, 0x00, 0xFF, 0xFF, 0x0F, 0x00, 0x21, 0x00, 0x90, 0x01};
  display.resize(50, 0);
  Store("Options", display);
  Store("Printer Options", CustomPrinterBytes());

  LoadOptionRecords(hab);

  EXPECT_EQ(displayOptions.tabInterval, 4);
  EXPECT_EQ(displayOptions.lineNumbers, 1);
  EXPECT_EQ(displayOptions.displayMode, DISPLAY_HEX | DISPLAY_7BIT);
  EXPECT_EQ(displayOptions.fontFaceIndex, -1);
  EXPECT_EQ(displayOptions.fontSizeIndex, 15);
  EXPECT_EQ(displayOptions.fontSelection, 0x21);
  EXPECT_EQ(displayOptions.fontPointSize, 400);

  // The UTF-8 display keeps its bit, which a record of before left free, in
  // text display and in hex display, where it is the text form to come back to.
  for (USHORT mode : {DISPLAY_TEXT | DISPLAY_UTF8, DISPLAY_HEX | DISPLAY_UTF8}) {
    display[2] = static_cast<BYTE>(mode);
    Store("Options", display);
    LoadOptionRecords(hab);
    EXPECT_EQ(displayOptions.displayMode, mode);
  }
  EXPECT_EQ(ImageOf(storedDisplayOptions), display);
  EXPECT_EQ(printerOptions.charsPerLine, 132);
  EXPECT_EQ(printerOptions.linesPerPage, 66);
  EXPECT_EQ(printerOptions.copies, 2);
  EXPECT_EQ(printerOptions.printerPort, 3);
  EXPECT_EQ(printerOptions.pageHeader, 1);
  EXPECT_EQ(printerOptions.wrapLines, 1);
  EXPECT_EQ(printerOptions.pageEject, 0);
  EXPECT_STREQ(printerOptions.setupString, "\\e@");
  EXPECT_EQ(ImageOf(storedPrinterOptions), CustomPrinterBytes());

  EXPECT_EQ(Stored("Options"), display);
  EXPECT_EQ(Stored("Printer Options"), CustomPrinterBytes());
}

TEST_F(OptionsTest, MalformedRecordGivesTheDefaultsWhileItsNeighbourIsUsed) {
  for (std::size_t size : {0, 1, 49, 51, 74}) {
    SCOPED_TRACE(size);
    Store("Options", Bytes(size, 0x03));
    Store("Printer Options", CustomPrinterBytes());
    LoadOptionRecords(hab);
    EXPECT_EQ(ImageOf(displayOptions), DefaultDisplayBytes());
    EXPECT_EQ(ImageOf(storedDisplayOptions), DefaultDisplayBytes());
    EXPECT_EQ(ImageOf(storedPrinterOptions), CustomPrinterBytes());
    EXPECT_EQ(printerOptions.charsPerLine, 132);
    // The profile stays as it was until the user saves.
    EXPECT_EQ(Stored("Options"), Bytes(size, 0x03));
    EXPECT_EQ(Stored("Printer Options"), CustomPrinterBytes());
  }
  for (std::size_t size : {0, 50, 73, 75}) {
    SCOPED_TRACE(size);
    Bytes display = DefaultDisplayBytes();
    display[0] = 3;
    Store("Options", display);
    Store("Printer Options", Bytes(size, 0x07));
    LoadOptionRecords(hab);
    EXPECT_EQ(ImageOf(printerOptions), DefaultPrinterBytes());
    EXPECT_EQ(Stored("Printer Options"), Bytes(size, 0x07));
    EXPECT_EQ(displayOptions.tabInterval, 3);
  }
  // A value typed by hand in the file is text, not a record.
  WinWriteProfileString(hab, "Scanlet", "Options", "tab=4");
  LoadOptionRecords(hab);
  EXPECT_EQ(ImageOf(displayOptions), DefaultDisplayBytes());
}

TEST_F(OptionsTest, FieldsOutOfRangeFallBackToTheirDefaultsAndTheRestIsKept) {
  // Each case spoils one field of a record that differs from the defaults
  // elsewhere: that field loads as its default, the others as stored. (A face
  // index is checked against the fonts there are when the font is selected.)
  // Flags have no range: any value but 0 is on (below).
  struct Case {
    const char* field;
    std::size_t offset;
    std::vector<BYTE> value;
  };
  Bytes display = DefaultDisplayBytes();
  display[0] = 4;     // tab interval
  display[1] = 1;     // line numbers
  display[2] = 6;     // hex with 7 bits
  display[6] = 5;     // size index
  display[8] = 0x21;  // bold italic
  const Case displayCases[] = {
      {"tabInterval", 0, {31}},
      {"tabInterval", 0, {255}},
      {"displayMode", 2, {0xFF, 0xFF}},
      {"displayMode", 2, {0, 0}},
      {"displayMode", 2, {5, 0}},
      {"displayMode", 2, {2, 0}},
      {"displayMode", 2, {8, 0}},   // UTF-8 is a form of the text display
      {"displayMode", 2, {11, 0}},  // and no 7-bit one
      {"displayMode", 2, {14, 0}},
      {"displayMode", 2, {16, 0}},
      {"fontSizeIndex", 6, {16, 0}},
      {"fontSizeIndex", 6, {0xFF, 0xFF}},
      // The typed slot without a size, and a size beside a listed slot.
      {"fontSizeIndex", 6, {15, 0}},
      {"fontPointSize", 10, {0x2C, 0x01}},
  };
  for (const Case& c : displayCases) {
    SCOPED_TRACE(std::string(c.field) + " " + std::to_string(c.value[0]));
    Bytes spoilt = display;
    std::copy(c.value.begin(), c.value.end(), spoilt.begin() + c.offset);
    Store("Options", spoilt);
    LoadOptionRecords(hab);
    Bytes expected = display;
    const Bytes defaults = DefaultDisplayBytes();
    std::copy_n(defaults.begin() + c.offset, c.value.size(), expected.begin() + c.offset);
    EXPECT_EQ(ImageOf(displayOptions), expected);
    EXPECT_EQ(Stored("Options"), spoilt);  // the profile is not rewritten on load
  }

  const Case printerCases[] = {
      {"charsPerLine", 0, {0xE8, 0x03}}, {"charsPerLine", 0, {0x00, 0x80}},
      {"linesPerPage", 2, {0x9C, 0xFF}}, {"copies", 4, {100, 0}},
      {"printerPort", 6, {0, 0}},        {"printerPort", 6, {4, 0}},
  };
  for (const Case& c : printerCases) {
    SCOPED_TRACE(c.field);
    Bytes spoilt = CustomPrinterBytes();
    std::copy(c.value.begin(), c.value.end(), spoilt.begin() + c.offset);
    Store("Printer Options", spoilt);
    LoadOptionRecords(hab);
    Bytes expected = CustomPrinterBytes();
    const Bytes defaults = DefaultPrinterBytes();
    std::copy_n(defaults.begin() + c.offset, c.value.size(), expected.begin() + c.offset);
    EXPECT_EQ(ImageOf(printerOptions), expected);
  }
  // The ends of the ranges are kept.
  Bytes edge = CustomPrinterBytes();
  edge[0] = 0x9D, edge[1] = 0xFF;  // -99
  edge[2] = 0xE7, edge[3] = 0x03;  // 999
  Store("Printer Options", edge);
  LoadOptionRecords(hab);
  EXPECT_EQ(ImageOf(printerOptions), edge);
}

TEST_F(OptionsTest, FlagsAreOnWhenNotZero) {
  // As the print thread and the painting test them; the working copy holds 1,
  // the stored copy what the profile holds.
  struct Case {
    const char* record;
    const char* field;
    std::size_t offset;
    std::vector<BYTE> value;
    std::vector<BYTE> working;
  };
  const Case cases[] = {
      {"Options", "lineNumbers", 1, {2}, {1}},
      {"Options", "lineNumbers", 1, {0xFF}, {1}},
      {"Printer Options", "pageHeader", 10, {2, 0}, {1, 0}},
      {"Printer Options", "wrapLines", 12, {0xFF, 0xFF}, {1, 0}},
      {"Printer Options", "pageEject", 14, {0, 7}, {1, 0}},
      {"Printer Options", "pageEject", 14, {0, 0}, {0, 0}},
      // Selection bits are flags as well: bold and italic stay, the rest go.
      {"Options", "fontSelection", 8, {0x23, 0x80}, {0x21, 0}},
      // The view flags too: the status line's bit stays, bits of no meaning go.
      {"Options", "viewFlags", 12, {0xFF}, {VIEW_NO_STATUS_LINE}},
      {"Options", "viewFlags", 12, {0xFE}, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " " + std::to_string(c.value[0]));
    bool display = std::strcmp(c.record, "Options") == 0;
    Bytes record = display ? DefaultDisplayBytes() : CustomPrinterBytes();
    std::copy(c.value.begin(), c.value.end(), record.begin() + c.offset);
    Store(c.record, record);
    LoadOptionRecords(hab);
    Bytes expected = record;
    std::copy(c.working.begin(), c.working.end(), expected.begin() + c.offset);
    EXPECT_EQ(display ? ImageOf(displayOptions) : ImageOf(printerOptions), expected);
    EXPECT_EQ(display ? ImageOf(storedDisplayOptions) : ImageOf(storedPrinterOptions), record);
  }
}

TEST_F(OptionsTest, UnterminatedSetupStringIsCutInTheWorkingCopyOnly) {
  Bytes printer = CustomPrinterBytes();
  std::memset(printer.data() + 16, 'A', 58);
  Store("Printer Options", printer);
  LoadOptionRecords(hab);
  EXPECT_EQ(std::strlen(printerOptions.setupString), 57u);
  EXPECT_EQ(ImageOf(storedPrinterOptions), printer);
  EXPECT_EQ(Stored("Printer Options"), printer);
}

TEST_F(OptionsTest, SaveDisplayOptionsWritesExactlyTheTickedGroups) {
  struct Case {
    BOOL font, tab, numbers, mode;
  };
  const Case cases[] = {
      {TRUE, FALSE, FALSE, FALSE}, {FALSE, TRUE, FALSE, FALSE},  {FALSE, FALSE, TRUE, FALSE},
      {FALSE, FALSE, FALSE, TRUE}, {FALSE, FALSE, FALSE, FALSE}, {TRUE, TRUE, TRUE, TRUE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.font << c.tab << c.numbers << c.mode);
    PrfUseProfileFile((folder + "/case.ini").c_str());
    WinWriteProfileData(hab, "Scanlet", nullptr, nullptr, 0);
    // Stored reserved bytes that some other writer left must not survive a save.
    Bytes display = DefaultDisplayBytes();
    display[10] = 0x55;
    display[49] = 0x66;
    Store("Options", display);
    LoadOptionRecords(hab);
    const Bytes printerBefore = Stored("Printer Options");

    displayOptions.tabInterval = 4;
    displayOptions.lineNumbers = 1;
    displayOptions.displayMode = DISPLAY_HEX | DISPLAY_7BIT;
    displayOptions.fontFaceIndex = 3;
    displayOptions.fontSizeIndex = 5;
    displayOptions.fontSelection = 0x21;
    displayOptions.viewFlags = VIEW_NO_STATUS_LINE;
    printerOptions.copies = 9;
    const Bytes working = ImageOf(displayOptions);

    SaveDisplayOptions(hab, c.font, c.tab, c.numbers, c.mode);

    Bytes expected = DefaultDisplayBytes();
    if (c.tab) expected[0] = 4;
    if (c.numbers) expected[1] = 1;
    if (c.mode) {
      expected[2] = 6;
      expected[12] = VIEW_NO_STATUS_LINE;  // the status line goes with the display
    }
    if (c.font) {
      expected[4] = 3;
      expected[6] = 5;
      expected[8] = 0x21;
    }
    EXPECT_EQ(Stored("Options"), expected);
    EXPECT_EQ(ImageOf(storedDisplayOptions), expected);
    EXPECT_EQ(ImageOf(displayOptions), working);
    EXPECT_EQ(Stored("Printer Options"), printerBefore);
  }
}

TEST_F(OptionsTest, SavePrinterOptionsWritesTheWorkingRecord) {
  LoadOptionRecords(hab);
  const Bytes displayBefore = Stored("Options");
  const Bytes custom = CustomPrinterBytes();
  std::memcpy(&printerOptions, custom.data(), custom.size());
  printerOptions.reserved = 0x1234;

  SavePrinterOptions(hab);

  EXPECT_EQ(Stored("Printer Options"), custom);
  EXPECT_EQ(ImageOf(storedPrinterOptions), custom);
  EXPECT_EQ(Stored("Options"), displayBefore);
}

TEST_F(OptionsTest, ASaveKeepsWhatAnotherInstanceSavedSinceThisOneStarted) {
  LoadOptionRecords(hab);
  // Another instance, started meanwhile, saves line numbers on.
  pid_t other = fork();
  ASSERT_GE(other, 0);
  if (other == 0) {
    PrfUseProfileFile(path.c_str());
    LoadOptionRecords(hab);
    displayOptions.lineNumbers = 1;
    _exit(SaveDisplayOptions(hab, FALSE, FALSE, TRUE, FALSE) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(other, &status, 0), other);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  // This one saves the tab interval only, its line numbers off.
  displayOptions.tabInterval = 4;
  ASSERT_TRUE(SaveDisplayOptions(hab, FALSE, TRUE, FALSE, FALSE));
  Bytes expected = DefaultDisplayBytes();
  expected[0] = 4;
  expected[1] = 1;
  EXPECT_EQ(Stored("Options"), expected);
  EXPECT_EQ(ImageOf(storedDisplayOptions), expected);
  EXPECT_EQ(displayOptions.lineNumbers, 0);  // the working copy is this instance's
}

TEST_F(OptionsTest, RestoreDefaultsWritesBothRecordsAtOnce) {
  Bytes display = DefaultDisplayBytes();
  display[0] = 12;
  Store("Options", display);
  Store("Printer Options", CustomPrinterBytes());
  LoadOptionRecords(hab);

  RestoreDefaults(hab);

  EXPECT_EQ(Stored("Options"), DefaultDisplayBytes());
  EXPECT_EQ(Stored("Printer Options"), DefaultPrinterBytes());
  EXPECT_EQ(ImageOf(displayOptions), DefaultDisplayBytes());
  EXPECT_EQ(ImageOf(storedPrinterOptions), DefaultPrinterBytes());

  // A change that is not saved stays out of the profile.
  displayOptions.tabInterval = 2;
  EXPECT_EQ(Stored("Options"), DefaultDisplayBytes());
}

}  // namespace

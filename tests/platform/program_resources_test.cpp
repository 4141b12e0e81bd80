// The program's own resource tables: the menu bar, the accelerator keys and the
// key labels that advertise them, the string table and the icon.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/resources.h"
#include "platform/window.h"
#include "resources/ids.h"
#include "resources/resources.h"

namespace {

// Puts the program's own module in place for the length of a test, so that the lookups by id
// (DosFindMenu, DosFindAccelTable, DosFindBitmap, DosGetResource, WinLoadString) answer from it,
// and afterwards restores whatever was registered before. The tests compare what those lookups and
// ProgramResources() return with literals written out here, so a changed id, label or key has to
// be changed in both places. The menu, the accelerators and the help text are also checked against
// each other, through key names built from the accelerator table.
class ProgramResourceTables : public testing::Test {
 protected:
  void SetUp() override {
    previous = DosQueryResources();
    DosRegisterResources(&ProgramResources());
  }
  void TearDown() override { DosRegisterResources(previous); }
  const ResourceModule* previous = nullptr;
};

// Goes through WinLoadString as a caller would, and checks on the way that the count it returns is
// the length of the text without its zero. The check is an EXPECT because an ASSERT cannot be used
// in a function that returns a value.
std::string LoadString(ULONG id) {
  char buffer[80];
  LONG count = WinLoadString(0, NULLHANDLE, id, sizeof buffer, buffer);
  EXPECT_EQ(count, static_cast<LONG>(std::strlen(buffer)));
  return buffer;
}

constexpr USHORT SEP = 0xFFFF;  // marks a separator in the expected table
// Expected in the style field as the whole value, with no MIS_TEXT beside it. The attribute of
// such an item stays 0, while a separator has MIA_DISABLED in its attribute.
constexpr USHORT DISABLED_STYLE = 0x4000;

struct ExpectedItem {
  USHORT id;
  const char* text;
  USHORT style;
};

struct ExpectedPullDown {
  USHORT id;
  const char* text;
  std::vector<ExpectedItem> items;
};

// The order of the rows is part of what is checked. In a label the tilde stands before the
// mnemonic and a tab before the keys. The keys must read as KeyName writes them, in the order of
// the accelerator table: "F5, Ctrl+R" for 14, because its F5 entry comes before its Ctrl+R entry.
const std::vector<ExpectedPullDown>& ExpectedMenuBar() {
  static const std::vector<ExpectedPullDown> bar = {
      {1,
       "~File",
       {{10, "~Open...\tCtrl+O", MIS_TEXT},
        {SEP, nullptr, 0},
        {12, "~Clear", DISABLED_STYLE},
        {13, "~FileInfo", DISABLED_STYLE},
        {14, "~Reload\tF5, Ctrl+R", DISABLED_STYLE},
        {SEP, nullptr, 0},
        {11, "~Print", MIS_TEXT},
        {SEP, nullptr, 0},
        {15, "E~xit\tF3, Ctrl+Q", MIS_TEXT}}},
      {2,
       "~Edit",
       {{21, "~Copy\tCtrl+Ins, Ctrl+C", DISABLED_STYLE},
        {22, "~Print", DISABLED_STYLE},
        {SEP, nullptr, 0},
        {24, "~Mark", MIS_TEXT},
        {23, "~Select All\tCtrl+A", MIS_TEXT}}},
      {6,
       "~View",
       {{32, "~ASCII Display", MIS_TEXT},
        {33, "7 ~Bit Display", MIS_TEXT},
        {28, "~UTF-8 Display", MIS_TEXT},
        {34, "~Hex Display", MIS_TEXT},
        {31, "~Line Numbers", MIS_TEXT},
        {35, "~Status Line", MIS_TEXT},
        {39, "~Raw Bytes", DISABLED_STYLE},
        {SEP, nullptr, 0},
        {26, "Follow ~End\tF", DISABLED_STYLE}}},
      {3,
       "~Options",
       {{7, "~Font...", MIS_TEXT},
        {30, "~Tabs...", MIS_TEXT},
        {37, "~Printer Setup...", MIS_TEXT},
        {SEP, nullptr, 0},
        {38, "Restore ~Defaults", MIS_TEXT},
        {36, "~Save...", MIS_TEXT}}},
      {4,
       "~Search",
       {{40, "~Find...\tF7, Ctrl+F", DISABLED_STYLE},
        {41, "~Next\tF8, Ctrl+G", DISABLED_STYLE},
        {42, "~Reverse\tF9, Ctrl+Shift+G", DISABLED_STYLE},
        {SEP, nullptr, 0},
        {43, "~Go To...\tCtrl+L", DISABLED_STYLE}}},
      {5, "~Help", {{50, "~Extended Help\tF1", MIS_TEXT}, {51, "~About...", MIS_TEXT}}},
  };
  return bar;
}

TEST_F(ProgramResourceTables, MenuBarHasEveryPullDownAndItemInOrder) {
  const MenuTemplate* menu = DosFindMenu(ID_RESOURCE);
  ASSERT_NE(menu, nullptr);
  const auto& expected = ExpectedMenuBar();
  // Both tables are walked with one index, so the counts must agree before the loop starts.
  ASSERT_EQ(menu->count, expected.size());
  for (std::size_t p = 0; p < expected.size(); ++p) {
    const MenuItemTemplate& pullDown = menu->items[p];
    SCOPED_TRACE(expected[p].text);
    EXPECT_EQ(pullDown.id, expected[p].id);
    EXPECT_STREQ(pullDown.text, expected[p].text);
    EXPECT_EQ(pullDown.style, MIS_SUBMENU | MIS_TEXT);
    EXPECT_EQ(pullDown.attribute, 0);
    ASSERT_NE(pullDown.submenu, nullptr);
    ASSERT_EQ(pullDown.submenuCount, expected[p].items.size());
    for (std::size_t i = 0; i < pullDown.submenuCount; ++i) {
      const MenuItemTemplate& item = pullDown.submenu[i];
      const ExpectedItem& want = expected[p].items[i];
      SCOPED_TRACE(testing::Message() << "item " << i);
      // No item opens a further menu, which is why two nested loops are enough to reach every
      // command in the tests below.
      EXPECT_EQ(item.submenu, nullptr);
      // SEP lives only in the expected table. The id of a real separator is not compared, only its
      // style, attribute and null text.
      if (want.id == SEP) {
        EXPECT_EQ(item.style, MIS_SEPARATOR);
        EXPECT_EQ(item.attribute, MIA_DISABLED);
        EXPECT_EQ(item.text, nullptr);
      } else {
        EXPECT_EQ(item.id, want.id);
        EXPECT_STREQ(item.text, want.text);
        EXPECT_EQ(item.style, want.style);
        EXPECT_EQ(item.attribute, 0);
      }
    }
  }
}

// These rules are checked on the registered menu itself, not on the expected table. Command ids
// must differ across the whole bar, mnemonics only within one pull-down: "~Print" stands under
// both File and Edit, with ids 11 and 22.
TEST_F(ProgramResourceTables, MenuCommandIdsAreUniqueAndEachTextHasOneMnemonic) {
  const MenuTemplate* menu = DosFindMenu(ID_RESOURCE);
  ASSERT_NE(menu, nullptr);
  std::set<USHORT> commands;
  // Cuts the label at the tab first, so that only the visible name is judged, then asks for
  // exactly one tilde with a character after it. "E~xit\tF3, Ctrl+Q" becomes "E~xit": the tilde is
  // at 1, and 2 is less than the length 5.
  auto checkMnemonic = [](const char* text) {
    std::string label(text);
    label = label.substr(0, label.find('\t'));
    std::size_t tilde = label.find('~');
    ASSERT_NE(tilde, std::string::npos) << text;
    EXPECT_LT(tilde + 1, label.size()) << text;
    EXPECT_EQ(label.find('~', tilde + 1), std::string::npos) << text;
  };
  std::set<char> barMnemonics;
  for (std::size_t p = 0; p < menu->count; ++p) {
    const MenuItemTemplate& pullDown = menu->items[p];
    checkMnemonic(pullDown.text);
    barMnemonics.insert(std::toupper(std::strchr(pullDown.text, '~')[1]));
    std::set<char> mnemonics;
    for (std::size_t i = 0; i < pullDown.submenuCount; ++i) {
      const MenuItemTemplate& item = pullDown.submenu[i];
      // A separator has a null text, so it must be passed over before anything reads its label.
      if (item.style == MIS_SEPARATOR) continue;
      checkMnemonic(item.text);
      EXPECT_TRUE(commands.insert(item.id).second) << "duplicate command " << item.id;
      // Letters are compared in upper case, so "~x" and "~X" in one pull-down count as the same
      // mnemonic.
      EXPECT_TRUE(mnemonics.insert(std::toupper(std::strchr(item.text, '~')[1])).second)
          << "mnemonic shared in " << pullDown.text << ": " << item.text;
    }
  }
  // Two pull-downs with the same letter would leave one entry in the set and make it smaller than
  // the count.
  EXPECT_EQ(barMnemonics.size(), menu->count);
}

// An accelerator as a menu names it.
std::string KeyName(const AcceleratorEntry& entry) {
  // The order is fixed, Ctrl before Shift, whatever the order of the flags: 'G' with both gives
  // "Ctrl+Shift+G". The menu labels and the help text have to use the same order.
  std::string name;
  if (entry.flags & AF_CONTROL) name += "Ctrl+";
  if (entry.flags & AF_SHIFT) name += "Shift+";
  if (entry.flags & AF_CHAR) return name + static_cast<char>(entry.key);
  if (entry.key == VK_INSERT) return name + "Ins";
  // What is neither a character nor Insert is taken for a function key and numbered from VK_F1, so
  // VK_F1 + 2 gives "F3". Another kind of virtual key in the table needs its own case above.
  return name + "F" + std::to_string(entry.key - VK_F1 + 1);
}

// Works in three steps that share keysOf: the table is compared with the expected entries while
// the key names are collected by command, the names are compared with the menu labels, and then,
// with more keys added, with the help text.
TEST_F(ProgramResourceTables, AcceleratorsReachTheirCommandsAndEveryMenuItemNamesItsKeys) {
  const AcceleratorTable* table = DosFindAccelTable(ID_RESOURCE);
  ASSERT_NE(table, nullptr);
  const std::pair<AcceleratorEntry, USHORT> expected[] = {
      {{AF_VIRTUALKEY, VK_F3, 0}, 15},
      {{AF_VIRTUALKEY, VK_F5, 0}, 14},
      {{AF_VIRTUALKEY, VK_F7, 0}, 40},
      {{AF_VIRTUALKEY, VK_F8, 0}, 41},
      {{AF_VIRTUALKEY, VK_F9, 0}, 42},
      {{AF_VIRTUALKEY | AF_CONTROL, VK_INSERT, 0}, 21},
      {{AF_CHAR | AF_CONTROL, 'O', 0}, 10},
      {{AF_CHAR | AF_CONTROL, 'F', 0}, 40},
      {{AF_CHAR | AF_CONTROL, 'G', 0}, 41},
      {{AF_CHAR | AF_CONTROL | AF_SHIFT, 'G', 0}, 42},
      {{AF_CHAR | AF_CONTROL, 'C', 0}, 21},
      {{AF_CHAR | AF_CONTROL, 'A', 0}, 23},
      {{AF_CHAR | AF_CONTROL, 'L', 0}, 43},
      {{AF_CHAR | AF_CONTROL, 'Q', 0}, 15},
      {{AF_CHAR | AF_CONTROL, 'R', 0}, 14},
  };
  ASSERT_EQ(table->count, std::size(expected));
  // F1 is the frame's help key, outside the table.
  std::map<USHORT, std::string> keysOf = {{50, "F1"}};
  for (std::size_t i = 0; i < table->count; ++i) {
    const AcceleratorEntry& entry = table->entries[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(entry.flags, expected[i].first.flags);
    EXPECT_EQ(entry.key, expected[i].first.key);
    EXPECT_EQ(entry.command, expected[i].second);
    // The first key of a command creates an empty string here, and later ones are joined to it.
    // Command 41 grows from "F8" to "F8, Ctrl+G", so moving entries in the table changes the text
    // the menu must show.
    std::string& keys = keysOf[entry.command];
    keys += (keys.empty() ? "" : ", ") + KeyName(entry);
  }
  // The key the main window takes itself, as a character.
  keysOf[26] = "F";
  // A key that works but is not shown is as bad as one shown that does nothing.
  const MenuTemplate* menu = DosFindMenu(ID_RESOURCE);
  ASSERT_NE(menu, nullptr);
  for (std::size_t p = 0; p < menu->count; ++p)
    for (std::size_t i = 0; i < menu->items[p].submenuCount; ++i) {
      const MenuItemTemplate& item = menu->items[p].submenu[i];
      if (item.style == MIS_SEPARATOR) continue;
      const char* tab = std::strchr(item.text, '\t');
      auto keys = keysOf.find(item.id);
      // Works in both directions: a label without a tab gives "", which matches only a command
      // that has no keys. The other side is a std::string, so the texts are compared and not the
      // pointers.
      EXPECT_EQ(tab ? tab + 1 : "", keys == keysOf.end() ? "" : keys->second) << item.text;
    }
  // The help window's key list names the same keys, a command's keys on one line,
  // and after them the main window's keys of less for the same command.
  const std::map<USHORT, std::string> lessKeys = {{15, "q"}, {40, "/"}, {41, "n"}, {42, "N"}};
  // Must come after the menu loop, because the menu labels do not show these keys. For 41 the help
  // text is then expected to say "F8, Ctrl+G, n".
  for (const auto& [command, key] : lessKeys) keysOf[command] += ", " + key;
  const RawResource* help = DosGetResource(NULLHANDLE, RT_MARKUPTEXT, IDT_HELP);
  ASSERT_NE(help, nullptr);
  // Built from pointer and size, so the search does not depend on a zero after the text.
  std::string helpText(help->data, help->size);
  // The newline and K in front and the tab behind pin down the whole key list. A help line with a
  // key too many, too few or in another order is not found.
  for (const auto& [command, keys] : keysOf)
    EXPECT_NE(helpText.find("\nK" + keys + "\t"), std::string::npos) << keys;
}

// The spaces at the ends and the double spaces inside count: "Cannot open " without its last space
// would fail.
TEST_F(ProgramResourceTables, KeyStringsReadExactly) {
  const std::pair<ULONG, const char*> strings[] = {
      {19, "Scanlet"},
      {22, " (untitled)"},
      {32, "Normal "},
      {37, "Print job is active.  Do you want to finish printing?"},
      {100, "Cannot open "},
      {115, "Cannot allocate enough memory for file.  Read truncated."},
      {116, "Error reading file.  Read truncated."},
      {117, "File is empty ( 0 bytes )"},
  };
  for (const auto& [id, text] : strings) EXPECT_EQ(LoadString(id), text) << "string " << id;
}

TEST_F(ProgramResourceTables, EveryStringIsUniqueNonEmptyAndFitsItsBuffer) {
  const ResourceModule& module = ProgramResources();
  ASSERT_GT(module.stringCount, 0u);
  std::set<USHORT> ids;
  for (std::size_t i = 0; i < module.stringCount; ++i) {
    const StringResource& string = module.strings[i];
    SCOPED_TRACE(testing::Message() << "string " << string.id);
    EXPECT_TRUE(ids.insert(string.id).second) << "duplicate id";
    ASSERT_NE(string.text, nullptr);
    std::size_t length = std::strlen(string.text);
    EXPECT_GT(length, 0u);
    EXPECT_LT(length, 80u);  // every caller loads into 80 bytes
    // The cast matters where char is signed: a byte of 0x80 or more, as in UTF-8 text, would be
    // negative there and be reported as a control byte.
    for (std::size_t b = 0; b < length; ++b)
      EXPECT_GE(static_cast<unsigned char>(string.text[b]), 0x20) << "control byte at " << b;
    // The same text must come back through the lookup by id, uncut; at most 79 bytes and the zero
    // fit into the buffer of LoadString.
    EXPECT_EQ(LoadString(string.id), string.text);
  }
  // Ids that callers load by number; a gap here is a message that shows empty.
  for (ULONG id : {19,  20,  21,  22,  23,  24,  25,  27,  28,  29,  30,  32,  33,
                   34,  35,  36,  37,  40,  41,  42,  43,  44,  45,  46,  100, 101,
                   102, 103, 105, 107, 108, 109, 111, 112, 113, 114, 115, 116, 117})
    EXPECT_TRUE(ids.count(static_cast<USHORT>(id))) << "missing string " << id;
}

// The size a PNG file says it has, from its header; 0 x 0 when it is no PNG.
std::pair<LONG, LONG> PngSize(const BitmapResource& b) {
  static const unsigned char SIGNATURE[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // 24 bytes are the least that hold both numbers: 8 of signature, 8 for the length and type of
  // the first chunk, then 4 each for width and height.
  if (!b.encoded || b.encodedSize < 24 || std::memcmp(b.encoded, SIGNATURE, 8) != 0) return {0, 0};
  auto word = [&](int at) {
    // PNG stores numbers with the highest byte first: 00 00 01 00 is 256.
    return static_cast<LONG>(b.encoded[at] << 24 | b.encoded[at + 1] << 16 |
                             b.encoded[at + 2] << 8 | b.encoded[at + 3]);
  };
  return {word(16), word(20)};
}

TEST_F(ProgramResourceTables, IconAtEverySizeDesktopsUseAndTheWideLogoBitmap) {
  const ResourceModule& module = ProgramResources();
  ASSERT_NE(module.icon, nullptr);
  std::set<LONG> sizes;
  for (std::size_t i = 0; i < module.iconCount; ++i) {
    const BitmapResource& icon = module.icon[i];
    EXPECT_EQ(icon.id, ID_RESOURCE);
    EXPECT_EQ(icon.cx, icon.cy);
    // The declared size must be the one in the PNG header. Missing or foreign data gives 0 x 0 and
    // so fails for any real size. Only the header is read; the picture is not decoded.
    EXPECT_EQ(PngSize(icon), std::make_pair(icon.cx, icon.cy)) << "icon " << icon.cx;
    sizes.insert(icon.cx);
  }
  // Further sizes are allowed; these must be there.
  for (LONG size : {16, 24, 32, 48, 64, 128, 256}) EXPECT_TRUE(sizes.count(size)) << size;

  const BitmapResource* logo = DosFindBitmap(IDB_LOGO);
  ASSERT_NE(logo, nullptr);
  EXPECT_EQ(PngSize(*logo), std::make_pair(logo->cx, logo->cy));
  // A banner: the About window draws it between a quarter and a half of its width.
  EXPECT_GE(logo->cx, 2 * logo->cy);
}

}  // namespace

// Resource lookup against a small registered module: string copying and
// truncation, missing ids, and finding each kind of record by id.
#include "platform/resources.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>

namespace {

const StringResource STRINGS[] = {
    {1, "Hello"},
    {2, ""},
    {7, "Trailing space "},
    {300, "Three hundred"},
};
const MenuItemTemplate MENU_ITEMS[] = {{5, MIS_TEXT, 0, "~Item", nullptr, 0}};
const MenuTemplate MENUS[] = {{1, MENU_ITEMS, std::size(MENU_ITEMS)}};
const AcceleratorEntry KEYS[] = {{AF_CHAR, 'a', 5}};
const AcceleratorTable ACCELERATORS[] = {{4, KEYS, std::size(KEYS)}};
const DialogTemplate DIALOGS[] = {{9, "Dialog", 0, 0, 10, 10, 0, nullptr, 0}};
const std::uint32_t PIXELS[] = {0x00FF0000};
const BitmapResource BITMAPS[] = {{201, 1, 1, PIXELS}};
const char TEXT_ONE[] = "one";
const char TEXT_TWO[] = "two";
const RawResource RAW[] = {{1024, 1, TEXT_ONE, 3}, {1024, 2, TEXT_TWO, 3}};

const ResourceModule SMALL_MODULE = {
    STRINGS, std::size(STRINGS), MENUS,   std::size(MENUS),   ACCELERATORS, std::size(ACCELERATORS),
    DIALOGS, std::size(DIALOGS), BITMAPS, std::size(BITMAPS), RAW,          std::size(RAW),
    nullptr,
};

const ResourceModule EMPTY_MODULE = {};

// Registers a module for one test and puts back whatever was registered before.
class ResourceLookup : public testing::Test {
 protected:
  void SetUp() override {
    previous = DosQueryResources();
    DosRegisterResources(&SMALL_MODULE);
  }
  void TearDown() override { DosRegisterResources(previous); }
  const ResourceModule* previous = nullptr;
};

struct LoadCase {
  ULONG id;
  LONG bufferSize;
  LONG expectedCount;
  const char* expectedText;
};

TEST_F(ResourceLookup, LoadStringCopiesAndTruncatesWithinTheBuffer) {
  const LoadCase cases[] = {
      {1, 80, 5, "Hello"},
      {1, 6, 5, "Hello"},  // exactly room for the text and its zero
      {1, 5, 4, "Hell"},   // one short: cut to bufferSize - 1
      {1, 1, 0, ""},       // room only for the zero
      {7, 80, 15, "Trailing space "},
      {300, 80, 13, "Three hundred"},
      {2, 80, 0, ""},            // an empty text
      {3, 80, 0, ""},            // missing id
      {1 + 0x10000, 80, 0, ""},  // ids above 16 bits must not wrap onto id 1
  };
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "id " << c.id << " size " << c.bufferSize);
    char buffer[100];
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(WinLoadString(0, NULLHANDLE, c.id, c.bufferSize, buffer), c.expectedCount);
    EXPECT_STREQ(buffer, c.expectedText);
    // Nothing is written past the buffer the caller gave.
    for (std::size_t i = static_cast<std::size_t>(c.bufferSize); i < sizeof buffer; ++i)
      ASSERT_EQ(buffer[i], '#') << "byte " << i;
  }
}

TEST_F(ResourceLookup, LoadStringWithoutUsableBufferOrModuleLoadsNothing) {
  char buffer[8] = "unused";
  EXPECT_EQ(WinLoadString(0, NULLHANDLE, 1, 0, buffer), 0);
  EXPECT_STREQ(buffer, "unused");  // a zero-sized buffer is not touched
  EXPECT_EQ(WinLoadString(0, NULLHANDLE, 1, -1, buffer), 0);
  EXPECT_STREQ(buffer, "unused");
  EXPECT_EQ(WinLoadString(0, NULLHANDLE, 1, 8, nullptr), 0);

  // Only the registered module (NULLHANDLE) holds resources.
  EXPECT_EQ(WinLoadString(0, 12345, 1, 8, buffer), 0);
  EXPECT_STREQ(buffer, "");

  DosRegisterResources(nullptr);
  std::strcpy(buffer, "unused");
  EXPECT_EQ(WinLoadString(0, NULLHANDLE, 1, 8, buffer), 0);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(DosFindMenu(1), nullptr);
  EXPECT_EQ(DosGetResource(NULLHANDLE, 1024, 1), nullptr);
}

TEST_F(ResourceLookup, FindsEachKindOfRecordById) {
  EXPECT_EQ(DosQueryResources(), &SMALL_MODULE);
  EXPECT_EQ(DosFindMenu(1), &MENUS[0]);
  EXPECT_EQ(DosFindMenu(2), nullptr);
  EXPECT_EQ(DosFindAccelTable(4), &ACCELERATORS[0]);
  EXPECT_EQ(DosFindAccelTable(1), nullptr);
  EXPECT_EQ(DosFindDialog(9), &DIALOGS[0]);
  EXPECT_EQ(DosFindDialog(1), nullptr);
  EXPECT_EQ(DosFindBitmap(201), &BITMAPS[0]);
  EXPECT_EQ(DosFindBitmap(1), nullptr);

  // Raw resources need both the type and the id to match.
  EXPECT_EQ(DosGetResource(NULLHANDLE, 1024, 1), &RAW[0]);
  EXPECT_EQ(DosGetResource(NULLHANDLE, 1024, 2), &RAW[1]);
  EXPECT_EQ(DosGetResource(NULLHANDLE, 1024, 3), nullptr);
  EXPECT_EQ(DosGetResource(NULLHANDLE, 1025, 1), nullptr);
  EXPECT_EQ(DosGetResource(12345, 1024, 1), nullptr);
}

TEST_F(ResourceLookup, ModuleWithEmptyListsFindsNothing) {
  DosRegisterResources(&EMPTY_MODULE);
  char buffer[8];
  EXPECT_EQ(WinLoadString(0, NULLHANDLE, 1, 8, buffer), 0);
  EXPECT_EQ(DosFindMenu(1), nullptr);
  EXPECT_EQ(DosFindAccelTable(1), nullptr);
  EXPECT_EQ(DosFindDialog(1), nullptr);
  EXPECT_EQ(DosFindBitmap(1), nullptr);
  EXPECT_EQ(DosGetResource(NULLHANDLE, 1024, 1), nullptr);
}

}  // namespace

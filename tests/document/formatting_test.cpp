// The dump row and line-number layouts.
#include "document/formatting.h"

#include <gtest/gtest.h>

#include <string>

#include "settings/options.h"

namespace {

std::string Row(std::uint64_t offset, const BYTE* bytes) {
  char buffer[HEX_ROW_BUFFER_SIZE];
  int length = FormatHexRow(FileOffset{offset}, bytes, buffer);
  EXPECT_EQ(static_cast<std::size_t>(length), std::string(buffer).size());
  return buffer;
}

std::string Address(std::uint64_t offset) {
  char buffer[HEX_ROW_BUFFER_SIZE];
  BYTE zeros[16] = {};
  FormatHexRow(FileOffset{offset}, zeros, buffer);
  std::string row = buffer;
  return row.substr(0, row.size() - 51);  // everything before the space that ends the address
}

std::string Number(std::int64_t n) {
  char buffer[LINE_NUMBER_BUFFER_SIZE];
  int length = FormatLineNumber(n, buffer);
  EXPECT_EQ(static_cast<std::size_t>(length), std::string(buffer).size());
  return buffer;
}

class FormattingTest : public testing::Test {
 protected:
  void SetUp() override { displayOptions.displayMode = DISPLAY_HEX; }
  void TearDown() override { displayOptions.displayMode = DISPLAY_TEXT; }
};

TEST_F(FormattingTest, RowAddressesAreUniqueAcrossEveryOffset) {
  struct Case {
    std::uint64_t offset;
    const char* address;
  } cases[] = {
      {0, "0000:0000"},
      {0xFFF0, "0000:FFF0"},
      {0x10000, "0001:0000"},
      {0xFFFFFFF0, "FFFF:FFF0"},
      // From 4 GiB on the high part takes the digits it needs.
      {0x100000000, "10000:0000"},
      {0x123456789ABCDEF0, "123456789ABC:DEF0"},
  };
  for (const Case& c : cases) EXPECT_EQ(Address(c.offset), c.address) << std::hex << c.offset;
}

TEST_F(FormattingTest, RowShowsBothHalvesAndTheCharacters) {
  BYTE letters[16];
  for (int i = 0; i < 16; ++i) letters[i] = static_cast<BYTE>('A' + i);
  EXPECT_EQ(Row(0x40, letters), "0000:0040 4142434445464748 494A4B4C4D4E4F50 ABCDEFGHIJKLMNOP");
  BYTE zeros[16] = {};
  std::string row = Row(0, zeros);
  EXPECT_EQ(row, "0000:0000 0000000000000000 0000000000000000 ................");
  EXPECT_EQ(row.size(), static_cast<std::size_t>(HEX_ROW_LENGTH));
  EXPECT_EQ(Row(0x100000000, zeros).size(), static_cast<std::size_t>(HEX_ROW_LENGTH + 1));
  char longest[HEX_ROW_BUFFER_SIZE];
  EXPECT_EQ(FormatHexRow(FileOffset{~std::uint64_t{0} - 15}, zeros, longest), HEX_ROW_MAX_LENGTH);
}

TEST_F(FormattingTest, CharacterColumnShowsPrintablesOnlyAndMasksWithSevenBit) {
  BYTE bytes[16] = {0x00, 0x1F, 0x7F, 0x80, 0xC1, 0xFF, ' ',  '~',
                    0x09, 0x0A, 0x0D, 'a',  'z',  '0',  0xE1, 0xA0};
  std::string plain = Row(0, bytes).substr(HEX_ROW_CHAR_COLUMN);
  EXPECT_EQ(plain, "...... ~...az0..");
  displayOptions.displayMode = DISPLAY_HEX | DISPLAY_7BIT;
  std::string row = Row(0, bytes);
  EXPECT_EQ(row.substr(HEX_ROW_CHAR_COLUMN), "....A. ~...az0a ");
  EXPECT_EQ(row.substr(10, 16), "001F7F80C1FF207E");  // the hex columns stay unmasked
}

TEST_F(FormattingTest, HexDigits) {
  EXPECT_EQ(std::string(1, HexDigit(0)) + HexDigit(9) + HexDigit(10) + HexDigit(15), "09AF");
}

// Every byte value in every column of a row, in both character modes.
TEST_F(FormattingTest, EveryByteValueInEveryColumn) {
  const char* digits = "0123456789ABCDEF";
  for (bool sevenBit : {false, true}) {
    displayOptions.displayMode = sevenBit ? DISPLAY_HEX | DISPLAY_7BIT : DISPLAY_HEX;
    for (int first = 0; first < 256; ++first) {
      BYTE bytes[16];
      std::string hex, chars;
      for (int i = 0; i < 16; ++i) {
        int b = (first + i * 17) % 256;
        bytes[i] = static_cast<BYTE>(b);
        if (i == 8) hex += ' ';
        hex += digits[b >> 4];
        hex += digits[b & 15];
        int shown = sevenBit ? b & 0x7F : b;
        chars += shown >= 32 && shown <= 126 ? static_cast<char>(shown) : '.';
      }
      ASSERT_EQ(Row(0x30, bytes), "0000:0030 " + hex + " " + chars) << first << " " << sevenBit;
    }
  }
}

TEST(LineNumberTest, FieldIsTenCharactersUnlessTheNumberIsLonger) {
  struct Case {
    std::int64_t number;
    const char* field;
  } cases[] = {
      {1, "1         "},
      {123456, "123456    "},
      {1234567890, "1234567890"},
      {12345678901, "12345678901"},
      {9223372036854775807, "9223372036854775807"},
  };
  for (const Case& c : cases) EXPECT_EQ(Number(c.number), c.field);
}

}  // namespace

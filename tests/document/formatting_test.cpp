// The dump row and line-number layouts.
#include "document/formatting.h"

#include <gtest/gtest.h>

#include <string>

#include "settings/options.h"

namespace {

constexpr std::uint64_t GiB4 = std::uint64_t{1} << 32;

// The row of 16 bytes at offset in a file that runs on beyond it (or ends at
// fileSize when that is given).
std::string Row(std::uint64_t offset, const BYTE* bytes, std::uint64_t fileSize = 0,
                int count = 16) {
  char buffer[HEX_ROW_BUFFER_SIZE];
  if (fileSize == 0) fileSize = offset + 16;
  int length = FormatHexRow(FileOffset{offset}, bytes, count, FileOffset{fileSize}, buffer);
  EXPECT_EQ(static_cast<std::size_t>(length), std::string(buffer).size());
  EXPECT_EQ(length, HexRowLength(FileOffset{fileSize}));
  return buffer;
}

std::string Address(std::uint64_t offset, std::uint64_t fileSize) {
  BYTE zeros[16] = {};
  std::string row = Row(offset, zeros, fileSize);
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

// One address length for every row of a file, so that the columns line up down
// the whole dump, and every row's address its own.
TEST_F(FormattingTest, EveryRowOfAFileHasTheAddressLengthOfItsSize) {
  struct Case {
    std::uint64_t fileSize;
    std::uint64_t offset;
    const char* address;
  } cases[] = {
      {100, 0, "0000:0000"},
      {0x20000, 0x10000, "0001:0000"},
      {GiB4 - 1, GiB4 - 16, "FFFF:FFF0"},
      // From 4 GiB on every row, the first included, has a third group.
      {GiB4, 0, "0000:0000:0000"},
      {GiB4, GiB4 - 16, "0000:FFFF:FFF0"},
      {GiB4 + 1, GiB4, "0001:0000:0000"},
      {0x123456789ABCull, 0x123456789AB0ull, "1234:5678:9AB0"},
      // And from 256 TiB on a fourth.
      {std::uint64_t{1} << 48, 0x10, "0000:0000:0000:0010"},
      {~std::uint64_t{0}, ~std::uint64_t{0} - 15, "FFFF:FFFF:FFFF:FFF0"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Address(c.offset, c.fileSize), c.address) << std::hex << c.offset;
  // The character column follows the address.
  EXPECT_EQ(HexCharColumn(FileOffset{GiB4 - 1}), HEX_ROW_CHAR_COLUMN);
  EXPECT_EQ(HexCharColumn(FileOffset{GiB4}), HEX_ROW_CHAR_COLUMN + 5);
  EXPECT_EQ(HexRowLength(FileOffset{~std::uint64_t{0}}), HEX_ROW_MAX_LENGTH);
}

TEST_F(FormattingTest, RowShowsBothHalvesAndTheCharacters) {
  BYTE letters[16];
  for (int i = 0; i < 16; ++i) letters[i] = static_cast<BYTE>('A' + i);
  EXPECT_EQ(Row(0x40, letters), "0000:0040 4142434445464748 494A4B4C4D4E4F50 ABCDEFGHIJKLMNOP");
  EXPECT_EQ(Row(GiB4 + 0x40, letters),
            "0001:0000:0040 4142434445464748 494A4B4C4D4E4F50 ABCDEFGHIJKLMNOP");
  BYTE zeros[16] = {};
  std::string row = Row(0, zeros);
  EXPECT_EQ(row, "0000:0000 0000000000000000 0000000000000000 ................");
  EXPECT_EQ(row.size(), static_cast<std::size_t>(HEX_ROW_LENGTH));
}

// The bytes a last row does not have are blank in both columns, whatever the
// buffer holds there; the row keeps its length, so its columns line up.
TEST_F(FormattingTest, ALastRowShowsNoByteTheFileDoesNotHave) {
  BYTE letters[16];
  for (int i = 0; i < 16; ++i) letters[i] = static_cast<BYTE>('A' + i);
  struct Case {
    int count;
    std::uint64_t fileSize;
    const char* row;
  } cases[] = {
      {1, 0x31, "0000:0030 41                                A               "},
      {8, 0x38, "0000:0030 4142434445464748                  ABCDEFGH        "},
      {9, 0x39, "0000:0030 4142434445464748 49               ABCDEFGHI       "},
      {15, 0x3F, "0000:0030 4142434445464748 494A4B4C4D4E4F   ABCDEFGHIJKLMNO "},
      {3, GiB4 + 0x33, "0001:0000:0030 414243                            ABC             "},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Row(c.fileSize & ~std::uint64_t{15}, letters, c.fileSize, c.count), c.row)
        << c.count;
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

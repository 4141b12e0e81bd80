// The setup string's escapes and the decimal reading the dialog shares with it.
#include "print/setup_string.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace {

std::string Expand(const std::string& typed) {
  char field[SETUP_STRING_SIZE] = {};
  std::memcpy(field, typed.data(), std::min(typed.size(), sizeof field));
  BYTE bytes[SETUP_STRING_SIZE];
  int count = ExpandSetupString(field, bytes);
  return std::string(reinterpret_cast<char*>(bytes), static_cast<std::size_t>(count));
}

TEST(SetupStringTest, EscapesBecomeBytes) {
  struct Case {
    const char* typed;
    std::string bytes;
  } cases[] = {
      {"", ""},
      {"\\027&dD", "\x1b&dD"},
      {"\\027E", "\x1b" "E"},
      {"\\27E", "\x1b"},           // the E is the escape's third character
      {"\\300", ","},              // 300 modulo 256 = 44
      {"A\\000B", "A"},            // a zero byte ends what is sent
      {"A\\xyzB", "A"},            // no digits: 0
      {"\\ 12x", "\x0c" "x"},      // a leading blank is skipped
      {"\\-01", "\xff"},           // -1, low 8 bits
      {"ab\\12", "ab\x0c"},        // cut short by the end: what is there
      {"ab\\", "ab"},
      {"\\\\065", "\x00" "65"},    // the second backslash is a character of the first
  };
  for (const Case& c : cases) {
    std::string expected = c.bytes;
    // A zero in the expected text means: nothing from there on.
    expected = expected.substr(0, strnlen(expected.c_str(), expected.size()));
    EXPECT_EQ(Expand(c.typed), expected) << c.typed;
  }
}

TEST(SetupStringTest, FullFieldWithoutTerminatorStaysInsideIt) {
  // 58 characters and no terminator, ending in a backslash that has nothing after it.
  std::string typed(57, 'x');
  typed += '\\';
  EXPECT_EQ(Expand(typed), std::string(57, 'x'));
  std::string escapeAtEnd = std::string(55, 'y') + "\\65";
  EXPECT_EQ(Expand(escapeAtEnd), std::string(55, 'y') + "A");
}

TEST(SetupStringTest, DecimalValueReadsAsTheCLibrary) {
  struct Case {
    const char* text;
    LONG value;
  } cases[] = {
      {"abc", 0}, {"-5", -5}, {"12a", 12}, {"  42", 42}, {"+7", 7}, {"", 0}, {"-", 0}, {"080", 80},
      {"99999999999", 2147483647}, {"-99999999999", INT32_MIN},
  };
  for (const Case& c : cases) EXPECT_EQ(DecimalValue(c.text, std::strlen(c.text)), c.value) << c.text;
  EXPECT_EQ(DecimalValue("123", 2), 12);  // never past the length given
}

}  // namespace

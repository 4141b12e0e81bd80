// The attribute text of a directory entry, from the string table.
#include "document/file_info.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/resources.h"
#include "resources/resources.h"

namespace {

TEST(FileAttributesTest, JoinsTheSetBitsInOrder) {
  // The attribute names come from the string table, so it is registered before the first call.
  DosRegisterResources(&ProgramResources());
  // No bits at all give "Normal " with its trailing space. The directory bit has no text of its
  // own, yet it keeps "Normal " away, so alone it gives an empty string.
  const struct {
    USHORT attributes;
    const char* text;
  } cases[] = {
      {0, "Normal "},
      {FILE_READONLY | FILE_HIDDEN, "Read Only+Hidden"},
      {FILE_ARCHIVED, "Not Archived"},
      {FILE_SYSTEM | FILE_ARCHIVED | FILE_HIDDEN | FILE_READONLY,
       "Read Only+Hidden+Not Archived+System"},
      {FILE_DIRECTORY, ""},
      {FILE_DIRECTORY | FILE_SYSTEM, "System"},
  };
  for (const auto& c : cases) {
    char text[80];
    EXPECT_EQ(FormatFileAttributes(0, c.attributes, text, sizeof text),
              static_cast<int>(std::strlen(c.text)));
    EXPECT_STREQ(text, c.text) << c.attributes;
  }
  // Six bytes hold five characters and the terminator, so "Read Only+Hidden" is cut to "Read ".
  char small[6];
  FormatFileAttributes(0, FILE_READONLY | FILE_HIDDEN, small, sizeof small);
  EXPECT_STREQ(small, "Read ");
}

}  // namespace

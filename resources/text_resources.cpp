// The text resources in the line-code markup: the help text and the About text,
// built from help.txt and about.txt beside this file.
#include <iterator>

#include "resources/ids.h"
#include "resources/tables.h"

extern const unsigned char HELP_TEXT[];
extern const std::size_t HELP_TEXT_SIZE;
extern const unsigned char ABOUT_TEXT[];
extern const std::size_t ABOUT_TEXT_SIZE;

const RawResource* ProgramTextResources(std::size_t* count) {
  // Built on first use: the sizes are constants of other files.
  static const RawResource texts[] = {
      {RT_MARKUPTEXT, IDT_HELP, reinterpret_cast<const char*>(HELP_TEXT), HELP_TEXT_SIZE},
      {RT_MARKUPTEXT, IDT_ABOUT, reinterpret_cast<const char*>(ABOUT_TEXT), ABOUT_TEXT_SIZE},
  };
  *count = std::size(texts);
  return texts;
}

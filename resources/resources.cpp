// Ties the program's resource tables into the one module the platform looks up.
#include "resources/resources.h"

#include "resources/dialog_templates.h"
#include "resources/tables.h"

const ResourceModule& ProgramResources() {
  // Built on first use, so that a lookup made while another file is being
  // statically initialised still finds the whole module.
  static std::size_t textCount = 0;
  static const RawResource* texts = ProgramTextResources(&textCount);
  static std::size_t bitmapCount = 0;
  static const BitmapResource* bitmaps = ProgramBitmaps(&bitmapCount);
  static std::size_t iconCount = 0;
  static const BitmapResource* icons = ProgramIcons(&iconCount);
  static const ResourceModule module = {
      PROGRAM_STRINGS,
      PROGRAM_STRING_COUNT,
      PROGRAM_MENUS,
      PROGRAM_MENU_COUNT,
      PROGRAM_ACCELERATORS,
      PROGRAM_ACCELERATOR_COUNT,
      PROGRAM_DIALOGS,
      PROGRAM_DIALOG_COUNT,
      bitmaps,
      bitmapCount,
      texts,
      textCount,
      icons,
      iconCount,
  };
  return module;
}

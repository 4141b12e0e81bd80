// Ties the program's resource tables into the one module the platform looks up.
#include "resources/resources.h"

#include "resources/dialog_templates.h"
#include "resources/tables.h"

const ResourceModule& ProgramResources() {
  // Built on first use, so that a lookup made while another file is being
  // statically initialised still finds the whole module.
  static std::size_t textCount = 0;
  static const RawResource* texts = ProgramTextResources(&textCount);
  static const ResourceModule module = {
      PROGRAM_STRINGS,
      PROGRAM_STRING_COUNT,
      PROGRAM_MENUS,
      PROGRAM_MENU_COUNT,
      PROGRAM_ACCELERATORS,
      PROGRAM_ACCELERATOR_COUNT,
      PROGRAM_DIALOGS,
      PROGRAM_DIALOG_COUNT,
      nullptr,  // bitmaps
      0,
      texts,
      textCount,
      &ProgramIcon(),
  };
  return module;
}

// The program's pictures: the icon (id 1) at the sizes desktops use and the logo
// bitmap (201) of the About window, PNG files made from resources/logo.svg by
// scripts/make_pictures.sh and built into the program.
#include <iterator>

#include "resources/ids.h"
#include "resources/tables.h"

#define SCANLET_PICTURE(name)        \
  extern const unsigned char name[]; \
  extern const std::size_t name##_SIZE;
SCANLET_PICTURE(ICON_16_PNG)
SCANLET_PICTURE(ICON_22_PNG)
SCANLET_PICTURE(ICON_24_PNG)
SCANLET_PICTURE(ICON_32_PNG)
SCANLET_PICTURE(ICON_48_PNG)
SCANLET_PICTURE(ICON_64_PNG)
SCANLET_PICTURE(ICON_128_PNG)
SCANLET_PICTURE(ICON_256_PNG)
SCANLET_PICTURE(LOGO_PNG)
#undef SCANLET_PICTURE

namespace {

BitmapResource Png(USHORT id, LONG cx, LONG cy, const unsigned char* data, std::size_t size) {
  BitmapResource bitmap{id, cx, cy, nullptr};
  bitmap.encoded = data;
  bitmap.encodedSize = size;
  return bitmap;
}

}  // namespace

const BitmapResource* ProgramIcons(std::size_t* count) {
  // Built on first use: the sizes are constants of other files.
  static const BitmapResource icons[] = {
      Png(ID_RESOURCE, 16, 16, ICON_16_PNG, ICON_16_PNG_SIZE),
      Png(ID_RESOURCE, 22, 22, ICON_22_PNG, ICON_22_PNG_SIZE),
      Png(ID_RESOURCE, 24, 24, ICON_24_PNG, ICON_24_PNG_SIZE),
      Png(ID_RESOURCE, 32, 32, ICON_32_PNG, ICON_32_PNG_SIZE),
      Png(ID_RESOURCE, 48, 48, ICON_48_PNG, ICON_48_PNG_SIZE),
      Png(ID_RESOURCE, 64, 64, ICON_64_PNG, ICON_64_PNG_SIZE),
      Png(ID_RESOURCE, 128, 128, ICON_128_PNG, ICON_128_PNG_SIZE),
      Png(ID_RESOURCE, 256, 256, ICON_256_PNG, ICON_256_PNG_SIZE),
  };
  *count = std::size(icons);
  return icons;
}

const BitmapResource* ProgramBitmaps(std::size_t* count) {
  static const BitmapResource bitmaps[] = {
      Png(IDB_LOGO, 680, 256, LOGO_PNG, LOGO_PNG_SIZE),
  };
  *count = std::size(bitmaps);
  return bitmaps;
}

// The tables that make up the program's resource module, one source file each;
// resources.cpp ties them into the ResourceModule.
#pragma once

#include <cstddef>

#include "platform/resources.h"

extern const StringResource PROGRAM_STRINGS[];
extern const std::size_t PROGRAM_STRING_COUNT;

extern const MenuTemplate PROGRAM_MENUS[];
extern const std::size_t PROGRAM_MENU_COUNT;

extern const AcceleratorTable PROGRAM_ACCELERATORS[];
extern const std::size_t PROGRAM_ACCELERATOR_COUNT;

// The help and About texts; *count receives the number of entries.
const RawResource* ProgramTextResources(std::size_t* count);

// The icon at each of its sizes and the bitmaps; *count receives the number of
// entries.
const BitmapResource* ProgramIcons(std::size_t* count);
const BitmapResource* ProgramBitmaps(std::size_t* count);

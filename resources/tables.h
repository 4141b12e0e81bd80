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

// Built on first use; the picture never changes afterwards.
const BitmapResource& ProgramIcon();

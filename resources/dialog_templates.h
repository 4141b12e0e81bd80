// The program's dialog templates, in dialog units; resources.cpp lists them in
// the program's resource module.
#pragma once

#include <cstddef>

#include "platform/resources.h"

extern const DialogTemplate PROGRAM_DIALOGS[];
extern const std::size_t PROGRAM_DIALOG_COUNT;

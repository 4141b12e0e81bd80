// The system's file descriptor behind a handle of the layer (0 is no handle).
#pragma once

#include "platform/types.h"

inline int Descriptor(HFILE file) {
  return file == 0 ? -1 : static_cast<int>(file - 1);
}

// Which of the user's running instances of the program this one is, so that a
// second window is not placed exactly over the first.
#pragma once

#include "platform/types.h"

// 0 for the first instance still running on this display, 1 for the next and so
// on: the lowest index whose lock no other live instance on the display holds
// (instances on other displays do not count). The lock is held until the
// process ends (a crashed instance frees its index at once). Asked once; later
// calls give the same answer.
ULONG QueryInstanceIndex();

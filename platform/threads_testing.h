// Seam for tests of the event-serving wait: work that arrives on the main
// thread's event loop the way a desktop event would. Never used by the program.
#pragma once

#include "platform/types.h"

// Queues function(argument) to run on the main thread's event loop, from any
// thread. FALSE when the window system is not running.
BOOL PlatformCallOnMainThread(void (*function)(void* argument), void* argument);

// Turns the main-thread checks of CheckMainThread on or off (on by default in
// debug builds only).
void PlatformSetMainThreadChecks(bool on);

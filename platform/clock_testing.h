// Seam for tests of what depends on time having passed. Never used by the program.
#pragma once

#include <chrono>

// Both clocks of the layer read this much later from now on, as if the time had
// passed; the steps add up.
void PlatformAdvanceClock(std::chrono::milliseconds step);

// Back to the system's clocks as they are.
void PlatformResetClock();

// The check of the fuzz targets: a rule that does not hold ends the run with a
// crash, which libFuzzer keeps with the input that made it.
#pragma once

#include <cstdlib>

inline void Check(bool holds) {
  if (!holds) std::abort();
}

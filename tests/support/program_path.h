// The program's form of a host path, as the tests expect the layer to give it.
#pragma once

#include <algorithm>
#include <string>

// "C:\" and the rest of host (an absolute path) with backslashes.
inline std::string ProgramPath(const std::string& host) {
  std::string shown = "C:\\" + host.substr(1);
  std::replace(shown.begin(), shown.end(), '/', '\\');
  return shown;
}

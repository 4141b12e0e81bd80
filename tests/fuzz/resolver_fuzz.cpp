// The path resolver on names of any bytes, in a small tree of its own: it never
// writes past its buffers, always terminates what it writes, and a file path it
// gives is the current directory (which it changed to) and the last component.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "dialogs/resolve_file_name.h"
#include "platform/directories.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

const std::string& Sandbox() {
  static const std::string root = [] {
    std::string r = "/tmp/scanlet-fuzz-resolve-" + std::to_string(getpid());
    for (const char* d : {"", "/a", "/a/b", "/Sub", "/Sub/deeper"}) mkdir((r + d).c_str(), 0700);
    return r;
  }();
  return root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t size) {
  if (size < 1) return 0;
  Check(chdir(Sandbox().c_str()) == 0);
  // The first byte chooses the output's size: the full one, or one that is short.
  ULONG outSize = input[0] & 1 ? RESOLVE_PATH_SIZE : 4 + input[0] / 2;
  std::vector<char> name(input + 1, input + size);
  name.push_back('\0');
  std::vector<char> out(outSize + 16, '\x55');
  ResolveFault fault;
  ResolveResult result = ResolvePath(out.data(), outSize, name.data(), &fault);
  Check(result == ResolveResult::ERROR || result == ResolveResult::NOFILE ||
        result == ResolveResult::FILE);
  for (std::size_t i = outSize; i < out.size(); ++i) Check(out[i] == '\x55');
  Check(strnlen(out.data(), outSize) < outSize);
  Check(strnlen(fault.text, sizeof fault.text) < sizeof fault.text);
  if (result == ResolveResult::ERROR) Check(fault.kind != ResolveFaultKind::NONE);
  if (result == ResolveResult::FILE) {
    Check(std::strncmp(out.data(), "C:\\", 3) == 0);
    char host[CCHMAXPATH];
    Check(HostPathFromDisplay(out.data(), host, sizeof host));
    std::string path = host;
    std::string directory = path.substr(0, path.find_last_of('/'));
    if (directory.empty()) directory = "/";
    char here[CCHMAXPATH + 1];
    Check(getcwd(here, sizeof here) != nullptr);
    Check(directory == here);
    std::string last = path.substr(path.find_last_of('/') + 1);
    Check(!last.empty() && last.size() <= static_cast<std::size_t>(CCHMAXCOMP));
  }
  return 0;
}

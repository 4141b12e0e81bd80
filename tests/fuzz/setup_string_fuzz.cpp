// The setup string from a field of any bytes, terminated or not: the expansion
// stays inside the field and its own room, holds no zero byte, and a field
// without escapes stands for its own text.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "print/setup_string.h"
#include "tests/fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t size) {
  // A field of exactly its size on the heap, so that reading past it is caught.
  auto field = std::make_unique<char[]>(SETUP_STRING_SIZE);
  std::memset(field.get(), 0, SETUP_STRING_SIZE);
  std::memcpy(field.get(), input, std::min<std::size_t>(size, SETUP_STRING_SIZE));
  auto bytes = std::make_unique<BYTE[]>(SETUP_STRING_SIZE);
  int length = ExpandSetupString(field.get(), bytes.get());
  Check(length >= 0 && length <= SETUP_STRING_SIZE);
  for (int i = 0; i < length; ++i) Check(bytes[i] != 0);
  if (!std::memchr(field.get(), '\\', SETUP_STRING_SIZE)) {
    std::size_t text = strnlen(field.get(), SETUP_STRING_SIZE);
    Check(static_cast<std::size_t>(length) == text);
    Check(std::memcmp(bytes.get(), field.get(), text) == 0);
  }
  DecimalValue(field.get(), SETUP_STRING_SIZE);
  return 0;
}

// Reading hex byte patterns.
#include "document/hex_pattern.h"

namespace {

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool ParseHexBytes(const char* text, std::vector<BYTE>* bytes, int* errorAt) {
  bytes->clear();
  *errorAt = 0;
  int high = -1;  // the first digit of a pair, while its second is awaited
  int position = 0;
  for (const char* p = text; *p; ++p) {
    ++position;
    // A pair is never split: "D EAD" is a mistake, not DE AD.
    if (*p == ' ') {
      if (high >= 0) break;
      continue;
    }
    int value = DigitValue(*p);
    if (value < 0) {
      *errorAt = position;
      return false;
    }
    if (high < 0) {
      high = value;
    } else {
      bytes->push_back(static_cast<BYTE>(high * 16 + value));
      high = -1;
    }
  }
  if (high >= 0) {
    // The lone digit: the last one read before the space or the end.
    *errorAt = position - (text[position - 1] == ' ' ? 1 : 0);
    return false;
  }
  return !bytes->empty();
}

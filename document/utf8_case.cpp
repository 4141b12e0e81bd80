// Folding through the system's case tables, and the case forms of a character
// found once by asking the tables of every character.
#include "document/utf8_case.h"

#include <map>
#include <mutex>

#include "platform/characters.h"
#include "platform/utf8.h"

int FoldUtf8Character(const BYTE* bytes, ULONG size, BYTE* out, int* outLength) {
  int length = Utf8SequenceLength(bytes, size);
  // Covers both 0 (invalid) and UTF8_NEEDS_MORE (-1), so a sequence cut off by the end passes
  // through one byte at a time.
  if (length <= 0) {
    out[0] = bytes[0];
    *outLength = 1;
    return 1;
  }
  *outLength = EncodeUtf8(FoldCase(Utf8CodePoint(bytes, length)), out);
  return length;
}

int FoldUtf8Text(const char* text, int length, char* out, int capacity) {
  const BYTE* bytes = reinterpret_cast<const BYTE*>(text);
  int written = 0;
  for (int i = 0; i < length;) {
    BYTE folded[4];
    int n = 0;
    i += FoldUtf8Character(bytes + i, static_cast<ULONG>(length - i), folded, &n);
    // Stops at the first character that does not fit, even if a later one would: with 2 of 4 bytes
    // written, a 3-byte fold ends the text at 2. No terminator is added.
    if (written + n > capacity) break;
    for (int k = 0; k < n; ++k) out[written++] = static_cast<char>(folded[k]);
  }
  return written;
}

std::vector<std::string> CaseForms(char32_t folded) {
  static std::mutex lock;
  static std::map<char32_t, std::vector<std::string>> known;
  // Held through the whole scan, so a character's first lookup makes other callers wait; later
  // ones come from the map.
  std::lock_guard<std::mutex> hold(lock);
  auto it = known.find(folded);
  if (it != known.end()) return it->second;
  std::vector<std::string> forms;
  for (char32_t c = 0x80; c <= 0x10FFFF; ++c) {
    // Surrogates have no UTF-8 form.
    if ((c >= 0xD800 && c <= 0xDFFF) || FoldCase(c) != folded) continue;
    BYTE bytes[4];
    int n = EncodeUtf8(c, bytes);
    forms.emplace_back(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(n));
  }
  return known.emplace(folded, forms).first->second;
}

// Character widths and cases from the C library's UTF-8 tables, whatever locale
// the program runs in.
#include "platform/characters.h"

#include <locale.h>
#include <wchar.h>
#include <wctype.h>

namespace {

locale_t Utf8Locale() {
  static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  return utf8;
}

}  // namespace

int CharacterCells(char32_t c) {
  if (c >= 0x20 && c < 0x7F) return 1;
  locale_t utf8 = Utf8Locale();
  if (!utf8) return 1;
  locale_t was = uselocale(utf8);
  int cells = wcwidth(static_cast<wchar_t>(c));
  uselocale(was);
  return cells < 0 ? 1 : cells;
}

char32_t FoldCase(char32_t c) {
  if (c < 0x80) return c >= 'a' && c <= 'z' ? c - 32 : c;
  locale_t utf8 = Utf8Locale();
  if (!utf8) return c;
  auto folded = static_cast<char32_t>(
      towlower_l(towupper_l(static_cast<wint_t>(c), utf8), utf8));
  return folded < 0x80 ? c : folded;
}

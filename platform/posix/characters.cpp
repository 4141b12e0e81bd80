// Character widths and cases from the C library's UTF-8 tables, whatever locale
// the program runs in.
#include "platform/characters.h"

#include <locale.h>
#include <wchar.h>
#include <wctype.h>

#include <array>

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

namespace {

char32_t AskFold(char32_t c) {
  if (c < 0x80) return c >= 'a' && c <= 'z' ? c - 32 : c;
  locale_t utf8 = Utf8Locale();
  if (!utf8) return c;
  auto folded = static_cast<char32_t>(towlower_l(towupper_l(static_cast<wint_t>(c), utf8), utf8));
  return folded < 0x80 ? c : folded;
}

// The characters of up to two UTF-8 bytes (Latin, Greek, Cyrillic and more), the
// ones a search folds most, asked once.
constexpr char32_t TABLED = 0x800;

}  // namespace

char32_t FoldCase(char32_t c) {
  static const std::array<char32_t, TABLED> table = [] {
    std::array<char32_t, TABLED> folds{};
    for (char32_t k = 0; k < TABLED; ++k) folds[k] = AskFold(k);
    return folds;
  }();
  return c < TABLED ? table[c] : AskFold(c);
}

// Character widths from the C library's UTF-8 tables, whatever locale the
// program runs in.
#include "platform/character_cells.h"

#include <locale.h>
#include <wchar.h>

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

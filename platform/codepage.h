// Code page 850, the program's character set, and Unicode, the desktop's.
#pragma once

// The character shown for a byte; control bytes map to their graphic characters.
char16_t Cp850ToUnicode(unsigned char byte);
// The byte for a character, or -1 when code page 850 has none. Characters below
// 0x80 map to themselves, control characters included.
int UnicodeToCp850(char16_t ch);

// The printer setup string: the text the user types in Printer Setup, whose
// backslash escapes stand for bytes, and the decimal reading the dialog's number
// fields share with it.
#pragma once

#include <cstddef>

#include "platform/types.h"

// Room for the expanded setup string: never longer than the 57 characters typed.
inline constexpr int SETUP_STRING_SIZE = 58;

// Decimal text to integer as the C library reads it: leading blanks skipped, an
// optional sign, digits up to the first character that is not one; no digits
// give 0. Looks at most at length characters and never past a terminating zero.
// Values beyond the range of LONG are held at its limits.
LONG DecimalValue(const char* text, std::size_t length);

// The bytes setupString stands for: a backslash and the (up to) three characters
// after it are one byte, the low 8 bits of their decimal value; every other
// character is itself. The bytes end at the first zero byte. An escape cut short
// by the end of the field takes only the characters that are there. setupString
// is a field of SETUP_STRING_SIZE bytes and need not be terminated; the result
// goes to bytes (SETUP_STRING_SIZE bytes of room) and its length is returned.
int ExpandSetupString(const char* setupString, BYTE* bytes);

// Case in the UTF-8 display's search: the pattern and the text folded alike
// (FoldCase), and every character that folds to a given one, whose first bytes
// the search's filter lets through.
#pragma once

#include <string>
#include <vector>

#include "platform/types.h"

// The character at bytes[0, size) folded and written to out (at most 4 bytes):
// returns the bytes it took in, at least 1; *outLength the bytes written. A byte
// that begins no character stands for itself.
int FoldUtf8Character(const BYTE* bytes, ULONG size, BYTE* out, int* outLength);

// text[0, length) folded character by character into out, which holds capacity
// bytes; the folded length (what does not fit is left off, whole characters only).
int FoldUtf8Text(const char* text, int length, char* out, int capacity);

// Every character beyond ASCII whose fold is folded, as UTF-8: the forms a text
// may hold for it when case is ignored.
std::vector<std::string> CaseForms(char32_t folded);

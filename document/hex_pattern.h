// Byte patterns as the Search dialog takes them: pairs of hex digits, in either
// case, with spaces between the pairs or none ("DE AD be ef", "deadbeef").
#pragma once

#include <vector>

#include "platform/types.h"

// The bytes of text; false when it holds none, a character that is neither a hex
// digit nor a space, or a digit without its pair. *errorAt is then the 1-based
// position of the character at fault (0 when the text holds no digit at all).
bool ParseHexBytes(const char* text, std::vector<BYTE>* bytes, int* errorAt);

// What the system's character tables say of a character: how many cells of a
// text grid it takes, and its case.
#pragma once

// 2 for East Asian wide and fullwidth characters, 0 for combining marks and
// other characters of no width of their own, 1 for the rest (a character that
// cannot be shown, a control character say, takes one cell as a blank).
int CharacterCells(char32_t c);

// The character that stands for c and its other cases when case is ignored: an
// ASCII letter's capital, and for any other character its lower case of its
// upper case (so that the final and the other small sigma meet), kept beyond
// ASCII (the Kelvin sign does not become K).
char32_t FoldCase(char32_t c);

// How many cells of a text grid a character takes on this desktop, by the
// system's own character tables.
#pragma once

// 2 for East Asian wide and fullwidth characters, 0 for combining marks and
// other characters of no width of their own, 1 for the rest (a character that
// cannot be shown, a control character say, takes one cell as a blank).
int CharacterCells(char32_t c);

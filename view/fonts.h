// The view font: the table of usable faces and sizes built at start-up, the font
// choice in use, and the operations that create, select and measure it.
#pragma once

#include <vector>

#include "platform/types.h"

// A face holds the sizes the display lists for it, then one slot for a size the
// user typed for a face that scales (SlotForTypedSize).
inline constexpr int LISTED_SIZE_SLOTS = 15;
inline constexpr int TYPED_SIZE_SLOT = LISTED_SIZE_SLOTS;
inline constexpr int FONT_SIZE_SLOTS = LISTED_SIZE_SLOTS + 1;

// One face of the table; slots after its last size hold 0. Kept in memory only,
// so its fields keep their natural alignment.
struct FontFace {
  USHORT faceIndex;
  LONG match[FONT_SIZE_SLOTS];        // lMatch of the font of each size
  USHORT pointSize[FONT_SIZE_SLOTS];  // sNominalPointSize, decipoints
};

// Invariant: faceNames and faces have faceCount entries; faceNames point into
// nameBlock, and no two names are equal ignoring case. Until complete the table
// holds only the first face of the whole table (or none), in its place.
struct FontTable {
  USHORT faceCount = 0;
  bool complete = false;
  std::vector<char> nameBlock;  // the names, each zero-terminated, one after another
  std::vector<const char*> faceNames;
  std::vector<FontFace> faces;
};

inline constexpr USHORT FONT_ITALIC = 0x0001;
inline constexpr USHORT FONT_BOLD = 0x0020;

struct FontChoice {
  USHORT faceIndex = 0;
  USHORT sizeIndex = 0;
  USHORT selection = 0;  // FONT_ITALIC, FONT_BOLD
  ULONG fontId = 0;      // 0 while the system default font is in use, else 1
};

extern FontTable fontTable;
extern FontChoice fontChoice;

// Called after the Select Font dialog changed the font, to fit the main view to
// the new line height and repaint it. Set by the shell; null does nothing.
extern void (*fontChangedHook)();

// Builds fontTable from the image fonts of the space's device.
void EnumerateFonts(HPS hps);
// Makes a table that holds only its first face whole, keeping the size typed
// for it; nothing when it is whole already.
void CompleteFontTable(HPS hps);
// Loads displayMetrics from the font selected in the space; returns the result
// of GpiQueryWidthTable.
BOOL LoadFontMetrics(HPS hps);
// Creates logical font fontId for a face and size of the table: the result of
// GpiCreateLogFont, or 0 without creating anything for a face, size or slot that
// does not exist.
LONG CreateViewFont(HPS hps, LONG fontId, SHORT faceIndex, SHORT sizeIndex, USHORT selection);
// Makes the choice current and loads its metrics; 1 when it became current, 0
// (and nothing changed) when the font cannot be created exactly.
int SelectFont(HWND hwnd, SHORT faceIndex, SHORT sizeIndex, USHORT selection);

// The slot of a face that holds a size typed in whole points (decipoints): the
// listed slot of that size; for a face that scales, otherwise its typed slot,
// made to hold that size; for a face of images, the slot of its nearest size.
// -1 for a face that does not exist or a size beyond the sizes the display
// scales to (MIN_SCALED_POINTS to MAX_SCALED_POINTS).
SHORT SlotForTypedSize(HPS hps, SHORT faceIndex, USHORT decipoints);

// Start-up: the table of fonts as far as the first face, and the metrics of the
// default font, measured in a presentation space of the main frame.
void FontStartUp(HWND frame);
// Start-up: the font saved in DisplayOptions, when it still exists.
void SelectSavedFont(HWND client);

// The view font: enumeration of the display's image fonts into the face table,
// creation of the chosen font in a presentation space, and its metrics.
#include "view/fonts.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/fonts.h"
#include "platform/graphics.h"
#include "platform/window.h"
#include "settings/options.h"
#include "view/display_metrics.h"

FontTable fontTable;
FontChoice fontChoice;
void (*fontChangedHook)() = nullptr;

namespace {

constexpr LONG VIEW_FONT_ID = 1;

bool Skipped(const FONTMETRICS& font, const LONG resolution[2]) {
  // Bold and italic come from the attributes of a face, never from a face of
  // their own.
  std::string face(font.szFacename, strnlen(font.szFacename, FACESIZE));
  if (face.find(" Bold") != std::string::npos || face.find(" Italic") != std::string::npos)
    return true;
  if (font.sXDeviceRes != resolution[0] || font.sYDeviceRes != resolution[1]) return true;
  return (font.fsDefn & FM_DEFN_OUTLINE) != 0;
}

// Builds fontTable from the fonts GpiQueryFonts reports with these options.
void FillFontTable(HPS hps, ULONG options) {
  LONG resolution[2] = {0, 0};
  DevQueryCaps(GpiQueryDevice(hps), CAPS_HORIZONTAL_FONT_RES, 2, resolution);
  GpiSetCharSet(hps, 0);

  LONG requested = 0;
  LONG available = GpiQueryFonts(hps, options, nullptr, &requested, sizeof(FONTMETRICS), nullptr);
  if (available < 0) available = 0;
  std::vector<FONTMETRICS> fonts(static_cast<std::size_t>(available));
  std::vector<char> names(static_cast<std::size_t>(available) * FACESIZE + 1, 0);
  std::vector<std::size_t> nameOffsets;
  std::vector<FontFace> faces;
  std::vector<int> sizeCounts;
  requested = available;
  if (available > 0)
    GpiQueryFonts(hps, options, nullptr, &requested, sizeof(FONTMETRICS), fonts.data());

  std::size_t used = 0;
  for (LONG i = 0; i < requested; ++i) {
    const FONTMETRICS& font = fonts[static_cast<std::size_t>(i)];
    if (Skipped(font, resolution)) continue;
    std::size_t face = 0;
    while (face < faces.size() &&
           strncasecmp(&names[nameOffsets[face]], font.szFacename, FACESIZE - 1) != 0)
      ++face;
    if (face == faces.size()) {
      std::size_t length = strnlen(font.szFacename, FACESIZE - 1);
      nameOffsets.push_back(used);
      std::memcpy(&names[used], font.szFacename, length);
      used += length + 1;
      FontFace entry{};
      entry.faceIndex = static_cast<USHORT>(face);
      faces.push_back(entry);
      sizeCounts.push_back(0);
    }
    if (sizeCounts[face] < LISTED_SIZE_SLOTS) {
      faces[face].pointSize[sizeCounts[face]] = static_cast<USHORT>(font.sNominalPointSize);
      faces[face].match[sizeCounts[face]] = font.lMatch;
      ++sizeCounts[face];
    }
  }

  names.resize(used);
  names.shrink_to_fit();
  fontTable.faceCount = static_cast<USHORT>(faces.size());
  fontTable.nameBlock = std::move(names);
  fontTable.faceNames.clear();
  for (std::size_t offset : nameOffsets)
    fontTable.faceNames.push_back(&fontTable.nameBlock[offset]);
  fontTable.faces = std::move(faces);
  fontTable.complete = (options & QF_FIRST_FACE) == 0;
}

}  // namespace

void EnumerateFonts(HPS hps) {
  FillFontTable(hps, QF_PUBLIC);
}

void CompleteFontTable(HPS hps) {
  if (fontTable.complete) return;
  // The faces known so far lead the whole table: a size typed for one of them
  // stays in its slot.
  std::vector<FontFace> known = fontTable.faces;
  EnumerateFonts(hps);
  for (std::size_t face = 0; face < known.size() && face < fontTable.faces.size(); ++face) {
    fontTable.faces[face].pointSize[TYPED_SIZE_SLOT] = known[face].pointSize[TYPED_SIZE_SLOT];
    fontTable.faces[face].match[TYPED_SIZE_SLOT] = known[face].match[TYPED_SIZE_SLOT];
  }
}

BOOL LoadFontMetrics(HPS hps) {
  FONTMETRICS metrics{};
  // Metrics of zero would stop every division by the line height: keep the last
  // good ones when the font cannot be measured.
  if (!GpiQueryFontMetrics(hps, sizeof metrics, &metrics) || metrics.lMaxBaselineExt <= 0)
    return FALSE;
  displayMetrics.lineHeight = static_cast<SHORT>(metrics.lMaxBaselineExt);
  displayMetrics.averageCharWidth = static_cast<SHORT>(metrics.lAveCharWidth);
  displayMetrics.maxDescender = static_cast<SHORT>(metrics.lMaxDescender);
  displayMetrics.externalLeading = static_cast<SHORT>(metrics.lExternalLeading);
  displayMetrics.emIncrement = static_cast<SHORT>(metrics.lEmInc);
  displayMetrics.maxCharIncrement = static_cast<SHORT>(metrics.lMaxCharInc);
  // The system text pointer itself, which the shell makes current only later
  // in start-up: the default font's rows must be hit-tested right as well.
  POINTERINFO pointer{};
  WinQueryPointerInfo(WinQuerySysPointer(HWND_DESKTOP, SPTR_TEXT, FALSE), &pointer);
  displayMetrics.pointerRowOffset =
      static_cast<SHORT>(displayMetrics.lineHeight * (pointer.xHotspot * 100 / 32) / 100);
  return GpiQueryWidthTable(hps, 0, 256, displayMetrics.widthTable);
}

LONG CreateViewFont(HPS hps, LONG fontId, SHORT faceIndex, SHORT sizeIndex, USHORT selection) {
  if (faceIndex >= fontTable.faceCount) CompleteFontTable(hps);
  if (faceIndex < 0 || faceIndex >= fontTable.faceCount) return 0;
  if (sizeIndex < 0 || sizeIndex >= FONT_SIZE_SLOTS) return 0;
  const FontFace& face = fontTable.faces[static_cast<std::size_t>(faceIndex)];
  if (face.pointSize[sizeIndex] == 0) return 0;
  FATTRS attrs{};
  attrs.usRecordLength = sizeof(FATTRS);
  attrs.fsSelection = selection;
  attrs.lMatch = face.match[sizeIndex];
  std::strncpy(attrs.szFacename, fontTable.faceNames[static_cast<std::size_t>(faceIndex)],
               FACESIZE - 1);
  return GpiCreateLogFont(hps, nullptr, fontId, &attrs);
}

int SelectFont(HWND hwnd, SHORT faceIndex, SHORT sizeIndex, USHORT selection) {
  HPS hps = WinGetPS(hwnd);
  if (!hps) return 0;
  int selected = 0;
  LONG result = CreateViewFont(hps, VIEW_FONT_ID, faceIndex, sizeIndex, selection);
  if (result == FONT_MATCH) {
    fontChoice.faceIndex = static_cast<USHORT>(faceIndex);
    fontChoice.sizeIndex = static_cast<USHORT>(sizeIndex);
    fontChoice.selection = selection;
    fontChoice.fontId = VIEW_FONT_ID;
    GpiSetCharSet(hps, VIEW_FONT_ID);
    LoadFontMetrics(hps);
    GpiSetCharSet(hps, 0);
    selected = 1;
  }
  // A near match was created as well and is not wanted.
  if (result != 0) GpiDeleteSetId(hps, VIEW_FONT_ID);
  WinReleasePS(hps);
  return selected;
}

SHORT SlotForTypedSize(HPS hps, SHORT faceIndex, USHORT decipoints) {
  if (faceIndex >= fontTable.faceCount) CompleteFontTable(hps);
  if (faceIndex < 0 || faceIndex >= fontTable.faceCount || decipoints < MIN_SCALED_POINTS * 10 ||
      decipoints > MAX_SCALED_POINTS * 10)
    return -1;
  FontFace& face = fontTable.faces[static_cast<std::size_t>(faceIndex)];
  SHORT nearest = -1;
  for (SHORT slot = 0; slot < LISTED_SIZE_SLOTS && face.pointSize[slot]; ++slot) {
    if (face.pointSize[slot] == decipoints) return slot;
    if (nearest < 0 || std::abs(face.pointSize[slot] - decipoints) <
                           std::abs(face.pointSize[nearest] - decipoints))
      nearest = slot;
  }
  FONTMETRICS scaled{};
  if (QueryScaledFont(hps, fontTable.faceNames[static_cast<std::size_t>(faceIndex)],
                      static_cast<SHORT>(decipoints), &scaled)) {
    face.pointSize[TYPED_SIZE_SLOT] = decipoints;
    face.match[TYPED_SIZE_SLOT] = scaled.lMatch;
    return TYPED_SIZE_SLOT;
  }
  return nearest;
}

void FontStartUp(HWND frame) {
  HPS hps = WinGetPS(frame);
  // The first screen needs only the view font; the Font dialog, or a font of
  // another face, makes the table whole.
  FillFontTable(hps, QF_FIRST_FACE | QF_PUBLIC);
  LoadFontMetrics(hps);
  WinReleasePS(hps);
}

void SelectSavedFont(HWND client) {
  SHORT size = displayOptions.fontSizeIndex;
  // A typed size is saved as its points; the typed slot is made again for it.
  if (size == TYPED_SIZE_SLOT) {
    HPS hps = WinGetPS(client);
    size = SlotForTypedSize(hps, displayOptions.fontFaceIndex, displayOptions.fontPointSize);
    WinReleasePS(hps);
  }
  SelectFont(client, displayOptions.fontFaceIndex, size, displayOptions.fontSelection);
}

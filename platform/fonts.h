// Fonts of the display: the image fonts the desktop offers, logical fonts in a
// presentation space, their metrics and character widths, the device's font
// resolution, and the hotspot of a pointer.
#pragma once

#include "platform/types.h"

// ---- Font records ------------------------------------------------------------
inline constexpr int FACESIZE = 32;  // face names hold at most 31 bytes and a zero

// fsDefn: how the font is defined. The display offers image fonts only.
inline constexpr USHORT FM_DEFN_OUTLINE = 0x0001;
// fsType.
inline constexpr USHORT FM_TYPE_FIXED = 0x0001;

// Measures in pixels of the display; point sizes in decipoints (100 = 10 point).
// Enumeration (GpiQueryFonts) fills what names a font and its size; the measures of
// its glyphs (ascender to lEmInc) are filled by GpiQueryFontMetrics of a selected
// font only, since they take loading the font to know.
struct FONTMETRICS {
  CHAR szFamilyname[FACESIZE];
  CHAR szFacename[FACESIZE];
  LONG lEmHeight;
  LONG lXHeight;
  LONG lMaxAscender;
  LONG lMaxDescender;
  LONG lInternalLeading;
  LONG lExternalLeading;
  LONG lAveCharWidth;
  LONG lMaxCharInc;
  LONG lEmInc;
  LONG lMaxBaselineExt;
  SHORT sXDeviceRes;
  SHORT sYDeviceRes;
  SHORT sNominalPointSize;
  USHORT fsType;
  USHORT fsDefn;
  LONG lMatch;  // names this font to GpiCreateLogFont
};

// fsSelection of FATTRS.
inline constexpr USHORT FATTR_SEL_ITALIC = 0x0001;
inline constexpr USHORT FATTR_SEL_BOLD = 0x0020;

// The request for a logical font: lMatch names the font, szFacename its face.
struct FATTRS {
  USHORT usRecordLength;
  USHORT fsSelection;
  LONG lMatch;
  CHAR szFacename[FACESIZE];
  USHORT idRegistry;
  USHORT usCodePage;
  LONG lMaxBaselineExt;
  LONG lAveCharWidth;
  USHORT fsType;
  USHORT fsFontUse;
};
static_assert(sizeof(FATTRS) == 56);

// ---- Enumeration -------------------------------------------------------------
inline constexpr ULONG QF_PUBLIC = 0x0001;
inline constexpr ULONG QF_PRIVATE = 0x0002;
// Only the fonts of the first face listed, the system's fixed-pitch family when
// it is usable: the records GpiQueryFonts reports first, known without listing
// all the others, which takes the desktop long the first time.
inline constexpr ULONG QF_FIRST_FACE = 0x0100;

// Copies up to *requestCount records of the fonts named face (all fonts when face
// is null) into metrics, each metricsLength bytes long, and sets *requestCount to
// the number copied. Returns how many fonts were not copied, so a request of 0
// counts them; GPI_ALTERROR on a bad argument.
inline constexpr LONG GPI_ALTERROR = -1;
LONG GpiQueryFonts(HPS hps, ULONG options, PCSZ face, LONG* requestCount, LONG metricsLength,
                   FONTMETRICS* metrics);

// A family that scales is listed at a ladder of sizes; this gives the record of
// its font at another whole point size (decipoints, MIN_SCALED_POINTS to
// MAX_SCALED_POINTS points), with a match number of its own for GpiCreateLogFont.
// FALSE for a face that is not listed or does not scale: an image family offers
// only the sizes it has.
inline constexpr int MIN_SCALED_POINTS = 4;
inline constexpr int MAX_SCALED_POINTS = 144;
BOOL QueryScaledFont(HPS hps, PCSZ face, SHORT decipoints, FONTMETRICS* metrics);

// ---- Logical fonts -------------------------------------------------------------
inline constexpr LONG GPI_ERROR = 0;
inline constexpr LONG FONT_DEFAULT = 1;
inline constexpr LONG FONT_MATCH = 2;

// Creates logical font lcid (1..254) in the space. FONT_MATCH when lMatch names a
// font of the display with face szFacename; otherwise the logical font stands for
// the system default font and the answer is FONT_DEFAULT. GPI_ERROR when the id is
// out of range or already in use, or the record is missing.
LONG GpiCreateLogFont(HPS hps, PCSZ logicalName, LONG lcid, const FATTRS* attrs);
// Selects logical font lcid for text; 0 selects the system default font.
BOOL GpiSetCharSet(HPS hps, LONG lcid);
LONG GpiQueryCharSet(HPS hps);
// Deletes logical font lcid; the default font is selected again if it was current.
BOOL GpiDeleteSetId(HPS hps, LONG lcid);

// The metrics of the selected font; copies at most length bytes.
BOOL GpiQueryFontMetrics(HPS hps, LONG length, FONTMETRICS* metrics);
// The advance of each byte value first .. first + count - 1 (0..255), through
// code page 850, in the selected font.
BOOL GpiQueryWidthTable(HPS hps, LONG first, LONG count, LONG* widths);

// ---- Device ------------------------------------------------------------------
struct DeviceContext;
using HDC = DeviceContext*;

inline constexpr LONG CAPS_HORIZONTAL_RESOLUTION = 8;  // pixels per metre
inline constexpr LONG CAPS_VERTICAL_RESOLUTION = 9;
inline constexpr LONG CAPS_HORIZONTAL_FONT_RES = 22;  // pixels per inch that fonts are made for
inline constexpr LONG CAPS_VERTICAL_FONT_RES = 23;

// The device a space draws on: the display for every window.
HDC GpiQueryDevice(HPS hps);
// The device context of a window: the display, as for every window.
HDC WinOpenWindowDC(HWND hwnd);
// Capabilities start .. start + count - 1 into data; unknown ones read 0.
BOOL DevQueryCaps(HDC hdc, LONG start, LONG count, LONG* data);

// ---- Pointers ------------------------------------------------------------------
// Hotspots count from the bottom left of a 32 x 32 pointer.
struct POINTERINFO {
  BOOL fPointer;
  LONG xHotspot;
  LONG yHotspot;
};
BOOL WinQueryPointerInfo(HPOINTER pointer, POINTERINFO* info);

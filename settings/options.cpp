// The option records: their defaults, their byte images in the profile, and the
// loading, resetting and saving of the working and stored copies.
#include "settings/options.h"

#include <cstddef>
#include <cstring>

#include "platform/profile.h"

DisplayOptions displayOptions;
PrinterOptions printerOptions;
DisplayOptions storedDisplayOptions;
PrinterOptions storedPrinterOptions;

namespace {

// The names under which the records are stored; the string table holds the same
// texts (ids 19, 20 and 28), but the records must be readable before it is.
constexpr const char* OPTIONS_APP = "Scanlet";
constexpr const char* DISPLAY_OPTIONS_KEY = "Options";
constexpr const char* PRINTER_OPTIONS_KEY = "Printer Options";

constexpr std::size_t DISPLAY_OPTIONS_SIZE = 50;
constexpr std::size_t PRINTER_OPTIONS_SIZE = 74;

constexpr DisplayOptions DEFAULT_DISPLAY_OPTIONS = {
    8,             // tabInterval
    0,             // lineNumbers
    DISPLAY_TEXT,  // displayMode
    0,             // fontFaceIndex
    2,             // fontSizeIndex
    0,             // fontSelection
    0,             // fontPointSize
    0,             // viewFlags: the status line shown
    {},
};

constexpr PrinterOptions DEFAULT_PRINTER_OPTIONS = {
    80,  // charsPerLine
    56,  // linesPerPage
    1,   // copies
    1,   // printerPort: LPT1
    0,
    0,  // pageHeader
    0,  // wrapLines
    1,  // pageEject
    {},
};

// The records are built and read byte by byte, so that the stored layout is the
// little-endian one whatever the compiler does with the structures.
void Put16(BYTE* bytes, std::size_t offset, std::uint16_t value) {
  bytes[offset] = static_cast<BYTE>(value & 0xFF);
  bytes[offset + 1] = static_cast<BYTE>(value >> 8);
}

std::uint16_t Get16(const BYTE* bytes, std::size_t offset) {
  return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

void EncodeDisplayOptions(const DisplayOptions& options, BYTE* bytes) {
  bytes[0] = options.tabInterval;
  bytes[1] = options.lineNumbers;
  Put16(bytes, 2, options.displayMode);
  Put16(bytes, 4, static_cast<std::uint16_t>(options.fontFaceIndex));
  Put16(bytes, 6, static_cast<std::uint16_t>(options.fontSizeIndex));
  Put16(bytes, 8, options.fontSelection);
  Put16(bytes, 10, options.fontPointSize);
  bytes[12] = options.viewFlags;
  std::memcpy(bytes + 13, options.reserved2, sizeof options.reserved2);
}

DisplayOptions DecodeDisplayOptions(const BYTE* bytes) {
  DisplayOptions options;
  options.tabInterval = bytes[0];
  options.lineNumbers = bytes[1];
  options.displayMode = Get16(bytes, 2);
  options.fontFaceIndex = static_cast<std::int16_t>(Get16(bytes, 4));
  options.fontSizeIndex = static_cast<std::int16_t>(Get16(bytes, 6));
  options.fontSelection = Get16(bytes, 8);
  options.fontPointSize = Get16(bytes, 10);
  options.viewFlags = bytes[12];
  std::memcpy(options.reserved2, bytes + 13, sizeof options.reserved2);
  return options;
}

void EncodePrinterOptions(const PrinterOptions& options, BYTE* bytes) {
  Put16(bytes, 0, static_cast<std::uint16_t>(options.charsPerLine));
  Put16(bytes, 2, static_cast<std::uint16_t>(options.linesPerPage));
  Put16(bytes, 4, static_cast<std::uint16_t>(options.copies));
  Put16(bytes, 6, static_cast<std::uint16_t>(options.printerPort));
  Put16(bytes, 8, options.reserved);
  Put16(bytes, 10, options.pageHeader);
  Put16(bytes, 12, options.wrapLines);
  Put16(bytes, 14, options.pageEject);
  std::memcpy(bytes + 16, options.setupString, sizeof options.setupString);
}

PrinterOptions DecodePrinterOptions(const BYTE* bytes) {
  PrinterOptions options;
  options.charsPerLine = static_cast<std::int16_t>(Get16(bytes, 0));
  options.linesPerPage = static_cast<std::int16_t>(Get16(bytes, 2));
  options.copies = static_cast<std::int16_t>(Get16(bytes, 4));
  options.printerPort = static_cast<std::int16_t>(Get16(bytes, 6));
  options.reserved = Get16(bytes, 8);
  options.pageHeader = Get16(bytes, 10);
  options.wrapLines = Get16(bytes, 12);
  options.pageEject = Get16(bytes, 14);
  std::memcpy(options.setupString, bytes + 16, sizeof options.setupString);
  return options;
}

// FALSE when the profile could not be written; the layer has set the reason.
BOOL WriteDisplayRecord(HAB hab, const DisplayOptions& options) {
  BYTE bytes[DISPLAY_OPTIONS_SIZE];
  EncodeDisplayOptions(options, bytes);
  return WinWriteProfileData(hab, OPTIONS_APP, DISPLAY_OPTIONS_KEY, bytes, sizeof bytes);
}

BOOL WritePrinterRecord(HAB hab, const PrinterOptions& options) {
  BYTE bytes[PRINTER_OPTIONS_SIZE];
  EncodePrinterOptions(options, bytes);
  return WinWriteProfileData(hab, OPTIONS_APP, PRINTER_OPTIONS_KEY, bytes, sizeof bytes);
}

// Reads a record of exactly recordSize bytes; any other size, or no record, fails.
bool QueryRecord(HAB hab, PCSZ key, BYTE* bytes, std::size_t recordSize) {
  ULONG size = static_cast<ULONG>(recordSize);
  return WinQueryProfileData(hab, OPTIONS_APP, key, bytes, &size) && size == recordSize;
}

// The values the Printer Setup dialog can store: its number fields hold three
// characters (two for the copies), a sign included.
constexpr int PRINTER_NUMBER_MIN = -99;
constexpr int PRINTER_NUMBER_MAX = 999;
constexpr int COPIES_MIN = -9;
constexpr int COPIES_MAX = 99;
constexpr int MAX_TAB_INTERVAL = 30;
// Fifteen listed sizes of a face, then the slot of a typed size, which the
// record keeps as its points (whole points from 4 to 144).
constexpr int MAX_FONT_SIZE_INDEX = 15;
constexpr int TYPED_FONT_SIZE_INDEX = 15;
constexpr int MIN_TYPED_DECIPOINTS = 40;
constexpr int MAX_TYPED_DECIPOINTS = 1440;
constexpr std::uint16_t FONT_SELECTION_BITS = 0x0001 | 0x0020;
constexpr std::uint8_t VIEW_FLAG_BITS = VIEW_NO_STATUS_LINE;

template <typename T, typename U>
void KeepIf(bool valid, T* field, U fallback) {
  if (!valid) *field = static_cast<T>(fallback);
}

// A flag is on when it is not 0, as every reader tests it; the working copy
// holds it as 1, so that a comparison with 1 reads it the same way.
template <typename T>
void ReadAsFlag(T* field) {
  *field = *field != 0 ? 1 : 0;
}

}  // namespace

void ValidateDisplayOptions(DisplayOptions* o) {
  const DisplayOptions& d = DEFAULT_DISPLAY_OPTIONS;
  KeepIf(o->tabInterval <= MAX_TAB_INTERVAL, &o->tabInterval, d.tabInterval);
  ReadAsFlag(&o->lineNumbers);
  std::uint16_t mode = o->displayMode & ~(DISPLAY_7BIT | DISPLAY_UTF8);
  KeepIf((mode == DISPLAY_TEXT || mode == DISPLAY_HEX) &&
             (o->displayMode & (DISPLAY_7BIT | DISPLAY_UTF8)) != (DISPLAY_7BIT | DISPLAY_UTF8) &&
             (o->displayMode & ~(DISPLAY_TEXT | DISPLAY_7BIT | DISPLAY_HEX | DISPLAY_UTF8)) == 0,
         &o->displayMode, d.displayMode);
  bool typed = o->fontPointSize % 10 == 0 && o->fontPointSize >= MIN_TYPED_DECIPOINTS &&
               o->fontPointSize <= MAX_TYPED_DECIPOINTS;
  KeepIf(o->fontSizeIndex >= 0 && o->fontSizeIndex <= MAX_FONT_SIZE_INDEX &&
             (o->fontSizeIndex != TYPED_FONT_SIZE_INDEX || typed),
         &o->fontSizeIndex, d.fontSizeIndex);
  KeepIf(o->fontSizeIndex == TYPED_FONT_SIZE_INDEX, &o->fontPointSize, d.fontPointSize);
  // Selection bits are flags too: those the program does not know are dropped.
  o->fontSelection &= FONT_SELECTION_BITS;
  o->viewFlags &= VIEW_FLAG_BITS;
}

void ValidatePrinterOptions(PrinterOptions* o) {
  const PrinterOptions& d = DEFAULT_PRINTER_OPTIONS;
  auto inRange = [](int value, int low, int high) { return value >= low && value <= high; };
  KeepIf(inRange(o->charsPerLine, PRINTER_NUMBER_MIN, PRINTER_NUMBER_MAX), &o->charsPerLine,
         d.charsPerLine);
  KeepIf(inRange(o->linesPerPage, PRINTER_NUMBER_MIN, PRINTER_NUMBER_MAX), &o->linesPerPage,
         d.linesPerPage);
  KeepIf(inRange(o->copies, COPIES_MIN, COPIES_MAX), &o->copies, d.copies);
  KeepIf(inRange(o->printerPort, 1, 3), &o->printerPort, d.printerPort);
  ReadAsFlag(&o->pageHeader);
  ReadAsFlag(&o->wrapLines);
  ReadAsFlag(&o->pageEject);
  // The setup string is read as a zero-terminated text everywhere; a record
  // damaged outside the program must not lead those readers past its end.
  o->setupString[sizeof o->setupString - 1] = '\0';
}

// The profile is left as it is: a record that is missing or malformed gives the
// defaults until the user saves.
void LoadOptionRecords(HAB hab) {
  BYTE displayBytes[DISPLAY_OPTIONS_SIZE];
  if (QueryRecord(hab, DISPLAY_OPTIONS_KEY, displayBytes, sizeof displayBytes)) {
    // The stored copy mirrors the profile; only what the program works with
    // is made sound.
    storedDisplayOptions = DecodeDisplayOptions(displayBytes);
    displayOptions = storedDisplayOptions;
    ValidateDisplayOptions(&displayOptions);
  } else {
    displayOptions = storedDisplayOptions = DEFAULT_DISPLAY_OPTIONS;
  }

  BYTE printerBytes[PRINTER_OPTIONS_SIZE];
  if (QueryRecord(hab, PRINTER_OPTIONS_KEY, printerBytes, sizeof printerBytes)) {
    storedPrinterOptions = DecodePrinterOptions(printerBytes);
    printerOptions = storedPrinterOptions;
    ValidatePrinterOptions(&printerOptions);
  } else {
    printerOptions = storedPrinterOptions = DEFAULT_PRINTER_OPTIONS;
  }
}

BOOL WriteDefaultOptions(HAB hab, int record) {
  if (record == OPTIONS_DISPLAY) {
    displayOptions = DEFAULT_DISPLAY_OPTIONS;
    storedDisplayOptions = displayOptions;
    return WriteDisplayRecord(hab, displayOptions);
  }
  if (record == OPTIONS_PRINTER) {
    printerOptions = DEFAULT_PRINTER_OPTIONS;
    storedPrinterOptions = printerOptions;
    return WritePrinterRecord(hab, printerOptions);
  }
  return FALSE;
}

BOOL RestoreDefaults(HAB hab) {
  BOOL display = WriteDefaultOptions(hab, OPTIONS_DISPLAY);
  BOOL printer = WriteDefaultOptions(hab, OPTIONS_PRINTER);
  return display && printer;
}

BOOL SaveDisplayOptions(HAB hab, BOOL font, BOOL tab, BOOL numbers, BOOL mode) {
  // Groups not ticked keep what the profile holds now, read afresh: another
  // instance may have saved them since this one started.
  BYTE bytes[DISPLAY_OPTIONS_SIZE];
  storedDisplayOptions = QueryRecord(hab, DISPLAY_OPTIONS_KEY, bytes, sizeof bytes)
                             ? DecodeDisplayOptions(bytes)
                             : DEFAULT_DISPLAY_OPTIONS;
  if (font) {
    storedDisplayOptions.fontFaceIndex = displayOptions.fontFaceIndex;
    storedDisplayOptions.fontSizeIndex = displayOptions.fontSizeIndex;
    storedDisplayOptions.fontSelection = displayOptions.fontSelection;
    storedDisplayOptions.fontPointSize = displayOptions.fontPointSize;
  }
  // Points beside a listed size are left over from another writer.
  if (storedDisplayOptions.fontSizeIndex != TYPED_FONT_SIZE_INDEX)
    storedDisplayOptions.fontPointSize = 0;
  if (tab) storedDisplayOptions.tabInterval = displayOptions.tabInterval;
  if (numbers) storedDisplayOptions.lineNumbers = displayOptions.lineNumbers;
  if (mode) {
    storedDisplayOptions.displayMode = displayOptions.displayMode;
    storedDisplayOptions.viewFlags = displayOptions.viewFlags;
  }
  std::memset(storedDisplayOptions.reserved2, 0, sizeof storedDisplayOptions.reserved2);
  return WriteDisplayRecord(hab, storedDisplayOptions);
}

BOOL SavePrinterOptions(HAB hab) {
  storedPrinterOptions = printerOptions;
  storedPrinterOptions.reserved = 0;
  return WritePrinterRecord(hab, storedPrinterOptions);
}

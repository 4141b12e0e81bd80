// The two option records, their working and stored copies, and their storage in
// the user profile under application "Scanlet".
#pragma once

#include <cstdint>

#include "platform/types.h"

inline constexpr USHORT DISPLAY_TEXT = 1;
inline constexpr USHORT DISPLAY_7BIT = 2;
inline constexpr USHORT DISPLAY_HEX = 4;
// Text as UTF-8 characters, never with DISPLAY_7BIT: a bit the record left free.
// Beside DISPLAY_HEX it is the form the text display comes back in.
inline constexpr USHORT DISPLAY_UTF8 = 8;

// DisplayOptions.viewFlags: what the window shows around the text. A bit set
// turns off what is on by default, so that a record saved before the flags
// existed (zeros there) shows everything.
inline constexpr std::uint8_t VIEW_NO_STATUS_LINE = 0x01;

// Stored as the exact image of its 50 bytes; integers are little-endian.
#pragma pack(push, 1)
struct DisplayOptions {
  std::uint8_t tabInterval;     // tab stop interval in columns, 0 to 30
  std::uint8_t lineNumbers;     // 1 = lines shown with their numbers
  std::uint16_t displayMode;    // DISPLAY_TEXT or DISPLAY_HEX, with DISPLAY_7BIT or DISPLAY_UTF8
  std::int16_t fontFaceIndex;   // face in the font table
  std::int16_t fontSizeIndex;   // 0 to 14 in that face's sizes, 15 for a typed size
  std::uint16_t fontSelection;  // 0x0001 italic, 0x0020 bold
  std::uint16_t fontPointSize;  // a typed size in decipoints, with fontSizeIndex 15
  std::uint8_t viewFlags;       // VIEW_NO_STATUS_LINE
  std::uint8_t reserved2[37];
};

// Stored as the exact image of its 74 bytes; integers are little-endian.
struct PrinterOptions {
  std::int16_t charsPerLine;
  std::int16_t linesPerPage;
  std::int16_t copies;
  std::int16_t printerPort;  // 1 = LPT1 .. 3 = LPT3
  std::uint16_t reserved;
  std::uint16_t pageHeader;
  std::uint16_t wrapLines;
  std::uint16_t pageEject;
  char setupString[58];  // zero-terminated, at most 57 characters
};
#pragma pack(pop)

static_assert(sizeof(DisplayOptions) == 50);
static_assert(sizeof(PrinterOptions) == 74);

// Working copies: what every subsystem reads and the commands and dialogs change.
extern DisplayOptions displayOptions;
extern PrinterOptions printerOptions;
// Stored copies: the records as last read from or written to the profile.
extern DisplayOptions storedDisplayOptions;
extern PrinterOptions storedPrinterOptions;

inline constexpr int OPTIONS_DISPLAY = 1;
inline constexpr int OPTIONS_PRINTER = 2;

// A record read from the profile may have been written by anything: a flag is on
// when it is not 0; each field whose value a computation depends on takes its
// default when outside the values the program itself produces; the other fields
// stay as they are. LoadOptionRecords applies them to the working copies.
void ValidateDisplayOptions(DisplayOptions* options);
void ValidatePrinterOptions(PrinterOptions* options);

// Reads both records; a record that is missing or malformed gives the defaults,
// and the profile is not written.
void LoadOptionRecords(HAB hab);
// The writers return FALSE when the profile could not be written, with the
// reason as the thread's failure reason.
BOOL WriteDefaultOptions(HAB hab, int record);
BOOL RestoreDefaults(HAB hab);
// The groups not chosen keep what the profile holds at the moment of the save;
// the status line is kept with the display mode.
BOOL SaveDisplayOptions(HAB hab, BOOL font, BOOL tab, BOOL numbers, BOOL mode);
BOOL SavePrinterOptions(HAB hab);

// Option records of any bytes: after the check every field is one the program
// can use, a field that was already usable is kept, and a second check changes
// nothing.
#include <cstdint>
#include <cstring>

#include "settings/options.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

bool IsFlag(unsigned v) {
  return v == 0 || v == 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t size) {
  if (size < sizeof(DisplayOptions) + sizeof(PrinterOptions)) return 0;
  DisplayOptions display, before;
  std::memcpy(&display, input, sizeof display);
  before = display;
  ValidateDisplayOptions(&display);
  Check(display.tabInterval <= 30 && IsFlag(display.lineNumbers));
  unsigned mode = display.displayMode;
  // Text or hex, each plain, 7-bit or UTF-8, never both of those.
  Check(mode == 1 || mode == 3 || mode == 9 || mode == 4 || mode == 6 || mode == 12);
  // Sizes 0-14 are the ladder's; 15 is a typed size, which then carries its points.
  Check(display.fontSizeIndex >= 0 && display.fontSizeIndex <= 15);
  if (display.fontSizeIndex == 15)
    Check(display.fontPointSize >= 40 && display.fontPointSize <= 1440 &&
          display.fontPointSize % 10 == 0);
  Check((display.fontSelection & ~0x21u) == 0);
  Check((display.viewFlags & ~VIEW_NO_STATUS_LINE) == 0);
  Check((display.viewFlags & VIEW_NO_STATUS_LINE) == (before.viewFlags & VIEW_NO_STATUS_LINE));
  Check(display.fontFaceIndex == before.fontFaceIndex);
  Check(std::memcmp(display.reserved2, before.reserved2, sizeof before.reserved2) == 0);
  if (before.tabInterval <= 30) Check(display.tabInterval == before.tabInterval);
  DisplayOptions again = display;
  ValidateDisplayOptions(&again);
  Check(std::memcmp(&again, &display, sizeof display) == 0);

  PrinterOptions printer, original;
  std::memcpy(&printer, input + sizeof display, sizeof printer);
  original = printer;
  ValidatePrinterOptions(&printer);
  Check(printer.charsPerLine >= -99 && printer.charsPerLine <= 999);
  Check(printer.linesPerPage >= -99 && printer.linesPerPage <= 999);
  Check(printer.copies >= -9 && printer.copies <= 99);
  Check(printer.printerPort >= 1 && printer.printerPort <= 3);
  Check(IsFlag(printer.pageHeader) && IsFlag(printer.wrapLines) && IsFlag(printer.pageEject));
  Check(strnlen(printer.setupString, sizeof printer.setupString) < sizeof printer.setupString);
  Check(std::memcmp(printer.setupString, original.setupString, sizeof printer.setupString - 1) ==
        0);
  PrinterOptions twice = printer;
  ValidatePrinterOptions(&twice);
  Check(std::memcmp(&twice, &printer, sizeof printer) == 0);
  return 0;
}

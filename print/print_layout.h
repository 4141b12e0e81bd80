// The printed form of a job: pages with an optional header, line numbers, tab
// expansion, wrapping and form feeds in text form, dump rows in hexadecimal form.
// Pure: the print thread feeds it the file's bytes and sends what it collects.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "document/formatting.h"
#include "platform/positions.h"
#include "platform/types.h"
#include "print/print_buffer.h"

struct PrinterOptions;

// The settings a job is laid out with. Invariant: charsPerLine and linesPerPage
// are at least 1, so that every step of the layout makes progress.
struct PrintLayoutSettings {
  std::int64_t charsPerLine = 80;
  std::int64_t linesPerPage = 56;
  int tabInterval = 8;
  bool pageHeader = false;
  bool wrapLines = false;
  bool pageEject = true;
  bool lineNumbers = false;
  bool hex = false;
  bool sevenBit = false;  // the character column of dump rows
  // The text is read as UTF-8, as the view shows it: a column is a cell, so that
  // tabs stop and lines wrap where the screen has them, and a wrap never cuts a
  // character. The bytes themselves go out as they are.
  bool utf8 = false;
  FileOffset fileSize{};  // sets the address width of dump rows, as on the screen
};

// A job's settings from the printer options, the tab interval and the display
// mode word (DISPLAY_* with JOB_LINE_NUMBERS); the text is UTF-8 when the text
// display is (never in hexadecimal form). A width or page length of 0 or
// below, which no page can hold, prints with the defaults, 80 and 56.
inline constexpr USHORT JOB_LINE_NUMBERS = 0x10;
PrintLayoutSettings JobLayoutSettings(const PrinterOptions& options, int tabInterval,
                                      USHORT jobMode);

// The header line of every page without its page text: the date at the left and
// the name centred over it, exactly charsPerLine characters. A name longer than
// the line shows its end, which holds the file's own name.
std::string HeaderTemplate(std::int64_t charsPerLine, const char* dateText, const char* name);

class PrintLayout {
  static constexpr std::size_t NUMBER_FIELD_ROOM = 24;

 public:
  PrintLayout(const PrintLayoutSettings& settings, std::string headerTemplate);

  // Begins a copy on page 1 with line numbers from firstLine + 1. A copy after
  // the first starts on a sheet of its own: with a form feed unless the copy
  // before ended with one.
  void StartCopy(Line firstLine);
  // Text form: the bytes of the range in order, in pieces of any size. A UTF-8
  // character that a piece ends inside waits for the next piece (or EndCopy).
  void PutText(const BYTE* bytes, std::size_t count);
  // Hexadecimal form: one row of the bytes at offset; a last row of fewer than 16
  // shows blanks where the file has no bytes, as the screen does.
  void PutHexRow(FileOffset offset, const BYTE* bytes, std::size_t count);
  // The end of a copy: the line is ended and, when asked, the page ejected.
  void EndCopy();

  // What has been laid out and not yet taken by the caller.
  PrintBuffer output;

 private:
  template <bool UTF8>
  const BYTE* PutSteps(const BYTE* p, const BYTE* stop, const BYTE* end, bool last);
  void PutPending(const BYTE*& bytes, const BYTE* end, bool last);
  void NextNumber();
  void NewPage();

  PrintLayoutSettings settings;
  std::string headerTemplate;
  std::string pageHeader;  // the template with the page text, cut to the line
  std::int64_t column = 0;
  bool wrapped = false;
  bool afterCr = false;  // the byte before was a CR: a LF now completes its pair
  std::int64_t pageLines = 0;
  std::int64_t page = 1;
  // The next line's number as printed (the line's index + 1), and its digits;
  // room for a fixed-size copy of any field.
  char numberField[NUMBER_FIELD_ROOM] = {};
  int numberDigits = 0;
  int copies = 0;
  bool endedWithEject = false;
  bool shortAddresses = true;  // every dump row's address is "HHHH:LLLL"
  // The first bytes of a UTF-8 character that the last piece ended inside.
  BYTE pending[4] = {};
  int pendingCount = 0;
};

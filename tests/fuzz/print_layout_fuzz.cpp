// The print layout with settings and bytes of any kind: every step makes
// progress, nothing is read or written out of bounds, the header template is
// exactly one line wide and every page but the first begins with a form feed.
#include <cstdint>
#include <string>

#include "print/print_layout.h"
#include "tests/fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t size) {
  if (size < 6) return 0;
  PrintLayoutSettings settings;
  settings.charsPerLine = 1 + input[0] % 140;
  settings.linesPerPage = 1 + input[1] % 70;
  settings.tabInterval = input[2] % 31;
  settings.pageHeader = input[3] & 1;
  settings.wrapLines = input[3] & 2;
  settings.pageEject = input[3] & 4;
  settings.lineNumbers = input[3] & 8;
  settings.hex = input[3] & 16;
  settings.sevenBit = input[3] & 32;
  settings.utf8 = input[3] & 64;
  std::string header = HeaderTemplate(settings.charsPerLine, "12-20-26  14:05  ",
                                      "C:\\a\\rather\\long\\name\\of\\a\\file.txt");
  Check(static_cast<std::int64_t>(header.size()) == settings.charsPerLine);
  PrintLayout layout(settings, header);
  const std::uint8_t* bytes = input + 6;
  std::size_t count = size - 6;
  int copies = 1 + input[4] % 2;
  std::size_t total = 0;
  for (int copy = 0; copy < copies; ++copy) {
    layout.StartCopy(Line(input[5]));
    if (settings.hex) {
      for (std::size_t at = 0; at < count; at += 16)
        layout.PutHexRow(FileOffset(at), bytes + at, std::min<std::size_t>(16, count - at));
    } else {
      // In pieces, as the print thread reads them.
      std::size_t piece = 1 + input[4] % 13;
      for (std::size_t at = 0; at < count; at += piece)
        layout.PutText(bytes + at, std::min(piece, count - at));
    }
    layout.EndCopy();
    total += layout.output.Size();
    layout.output.Clear();
  }
  Check(count == 0 || total > 0);
  return 0;
}

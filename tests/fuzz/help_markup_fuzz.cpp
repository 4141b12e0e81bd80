// The help markup from a text of any bytes: every line lies inside the text, is
// at most 255 characters and holds no carriage return, and the sizes and runs
// made from the lines lie inside them.
#include <cstdint>
#include <vector>

#include "tests/fuzz/fuzz_check.h"
#include "view/help_markup.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t size) {
  const char* text = reinterpret_cast<const char*>(input);
  std::vector<MarkupLine> lines(64);
  int count = SplitMarkupLines(text, size, lines.data(), static_cast<int>(lines.size()));
  Check(count >= 0 && count <= static_cast<int>(lines.size()));
  LONG widths[256];
  for (int c = 0; c < 256; ++c) widths[c] = 1 + c % 7;
  for (int i = 0; i < count; ++i) {
    const MarkupLine& line = lines[i];
    Check(line.length >= 0 && line.length <= MARKUP_MAX_LINE);
    Check(line.start >= text && line.start + line.length <= text + size);
    for (int k = 0; k < line.length; ++k) Check(line.start[k] != '\r');
    HelpLineLayout layout = LayoutHelpLine(line, widths, 5, 40, 300);
    Check(layout.runCount >= 0 && layout.runCount <= 2);
    for (int r = 0; r < layout.runCount; ++r) {
      const HelpRun& run = layout.runs[r];
      Check(run.length >= 0);
      Check(run.length == 0 ||
            (run.text >= line.start && run.text + run.length <= line.start + line.length));
    }
  }
  HelpMeasure measure = MeasureHelpLines(lines.data(), count, widths, 5);
  Check(measure.widestKeyWidth >= 0 && measure.widestLine >= 0);
  return 0;
}

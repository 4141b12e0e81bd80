// The paint benchmark: a 1920 x 1080 main window full of the file, painted in
// text and in hex display at the start and at the end of the file, against plain
// drawText calls for the same visible strings.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "app/commands.h"
#include "app/main_window.h"
#include "app/shell.h"
#include "app/view_state.h"
#include "bench/bench.h"
#include "bench/bench_program.h"
#include "document/document_loader.h"
#include "document/file_buffer.h"
#include "document/formatting.h"
#include "platform/benchmark.h"
#include "platform/fonts.h"
#include "platform/graphics.h"
#include "platform/testing.h"
#include "resources/ids.h"
#include "settings/options.h"
#include "view/display_metrics.h"
#include "view/fonts.h"

namespace {

constexpr int REPEATS = 20;

Document& MainDocument() {
  return MainWindowOf(hwndClient)->document;
}

TextView& MainView() {
  return MainWindowOf(hwndClient)->mainView;
}

// Milliseconds of one full repaint of the client, averaged.
double PaintMs() {
  double start = BenchSeconds();
  for (int i = 0; i < REPEATS; ++i) {
    WinInvalidateRect(hwndClient, nullptr, FALSE);
    WinUpdateWindow(hwndClient);
  }
  return (BenchSeconds() - start) * 1000 / REPEATS;
}

// The strings the window shows at the top line, as the floor draws them.
std::vector<std::string> VisibleStrings(bool hex) {
  std::vector<std::string> lines;
  LONG rows = MainView().cyClient / displayMetrics.lineHeight + 1;
  char text[LINE_TEXT_BUFFER_SIZE + HEX_ROW_BUFFER_SIZE];
  for (LONG k = 0; k < rows; ++k) {
    ViewRow row = MainView().topLine + ViewRowCount{k};
    FileBuffer& document = MainDocument().fileBuffer;
    int n =
        hex ? GetHexRow(document, HexRowOf(row), text) : GetLineText(document, LineOf(row), text);
    lines.emplace_back(text, static_cast<std::size_t>(n));
  }
  return lines;
}

double FloorMs(bool hex) {
  HPS hps = WinGetPS(hwndClient);
  if (fontChoice.fontId) {
    CreateViewFont(hps, 1, static_cast<SHORT>(fontChoice.faceIndex),
                   static_cast<SHORT>(fontChoice.sizeIndex), fontChoice.selection);
    GpiSetCharSet(hps, 1);
  }
  double ms = PlatformDrawTextFloorMs(hps, MainView().cxClient, MainView().cyClient,
                                      displayMetrics.lineHeight, VisibleStrings(hex), REPEATS);
  GpiSetCharSet(hps, 0);
  GpiDeleteSetId(hps, 1);
  WinReleasePS(hps);
  return ms;
}

struct Figures {
  double start;
  double end;
  double floor;
};

Figures Measure(bool hex) {
  SetTopLine(MainView(), ViewRow{0}, Placement::TOP);
  Figures f;
  f.floor = FloorMs(hex);
  f.start = PaintMs();
  // The last line or row of the file in the bottom row.
  const FileBuffer& document = MainDocument().fileBuffer;
  ViewRowCount rows =
      hex ? ViewRowsOf(RowsBefore(document.fileSize)) : ViewRowsOf(document.totalLines.load());
  SetTopLine(MainView(),
             ViewRow{0} + rows - ViewRowCount{MainView().cyClient / displayMetrics.lineHeight},
             Placement::TOP);
  f.end = PaintMs();
  return f;
}

}  // namespace

int BenchPaint(int argc, char** argv) {
  if (argc < 1) return 2;
  BenchProgram program(1920, 1080);
  if (!program.Ready()) return 1;
  displayOptions.displayMode = DISPLAY_TEXT;
  if (!OpenDocument(MainDocument(), hwndFrame, argv[0])) return 1;
  PlatformRunUntil([] { return !MainDocument().ReaderActive.IsSet(); }, 3600 * 1000);
  PlatformRunUntilIdle();

  Figures text = Measure(false);
  DoCommand(*MainWindowOf(hwndClient), hwndClient, IDM_HEXDISPLAY);
  Figures hex = Measure(true);
  std::printf("client %dx%d\n", MainView().cxClient, MainView().cyClient);
  std::printf("paint_text_ms %.3f\n", text.start);
  std::printf("paint_hex_ms %.3f\n", hex.start);
  std::printf("paint_text_end_ms %.3f\n", text.end);
  std::printf("paint_hex_end_ms %.3f\n", hex.end);
  std::printf("end_vs_start %.2f\n", (text.end + hex.end) / (text.start + hex.start));
  std::printf("floor_ms %.3f\n", text.floor);
  std::printf("floor_hex_ms %.3f\n", hex.floor);
  std::printf("text_ratio %.2f\n", text.start / text.floor);
  std::printf("hex_ratio %.2f\n", hex.start / hex.floor);
  CloseDocument(MainDocument());
  return 0;
}

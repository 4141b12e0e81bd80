// The paint benchmark: a 1920 x 1080 main window full of the file, painted in
// text and in hex display at the start and at the end of the file, and a screen
// of mixed scripts in UTF-8 display, against plain drawText calls for the same
// visible strings.
#include <chrono>
#include <cstdlib>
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

double FloorMs(bool hex, bool utf8 = false) {
  HPS hps = WinGetPS(hwndClient);
  if (fontChoice.fontId) {
    CreateViewFont(hps, 1, static_cast<SHORT>(fontChoice.faceIndex),
                   static_cast<SHORT>(fontChoice.sizeIndex), fontChoice.selection);
    GpiSetCharSet(hps, 1);
  }
  double ms = PlatformDrawTextFloorMs(hps, MainView().cxClient, MainView().cyClient,
                                      displayMetrics.lineHeight, VisibleStrings(hex), REPEATS,
                                      utf8);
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

Figures Measure(bool hex, bool utf8 = false) {
  SetTopLine(MainView(), ViewRow{0}, Placement::TOP);
  Figures f;
  f.floor = FloorMs(hex, utf8);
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

// A screen of text in several scripts, some lines longer than the window: Latin
// with accents, Cyrillic, Greek, Chinese and Japanese (two cells a character).
std::string MixedText() {
  const char* const pieces[] = {
      "Fran\xC3\xA7" "ais : l'\xC3\xA9t\xC3\xA9 \xC3\xA0 No\xC3\xABl, o\xC3\xB9 \xC3\xA7" "a co\xC3\xBBte. ",
      "\xD0\xA1\xD1\x8A\xD0\xB5\xD1\x88\xD1\x8C \xD0\xB6\xD0\xB5 \xD0\xB5\xD1\x89\xD1\x91 "
      "\xD1\x8D\xD1\x82\xD0\xB8\xD1\x85 \xD0\xB1\xD1\x83\xD0\xBB\xD0\xBE\xD0\xBA. ",
      "\xCE\x9E\xCE\xB5\xCF\x83\xCE\xBA\xCE\xB5\xCF\x80\xCE\xAC\xCE\xB6\xCF\x89 "
      "\xCF\x84\xCE\xB7\xCE\xBD \xCF\x88\xCF\x85\xCF\x87\xCE\xAE. ",
      "\xE6\x9D\xB1\xE4\xBA\xAC\xE9\x83\xBD\xE3\x81\xA7\xE4\xBC\x9A\xE3\x81\x84\xE3\x81\xBE"
      "\xE3\x81\x97\xE3\x82\x87\xE3\x81\x86\xE3\x80\x82 ",
  };
  std::string text;
  for (int line = 0; line < 400; ++line) {
    std::string row;
    for (int k = 0; row.size() < 240; ++k) {
      std::string piece = pieces[(line + k) % 4];
      if (row.size() + piece.size() > 250) break;
      row += piece;
    }
    text += row + "\n";
  }
  return text;
}

// The UTF-8 case, on a file of mixed text in the program's folder.
Figures MeasureUtf8(const BenchProgram& program) {
  std::string path = program.Folder() + "/mixed.txt";
  FILE* f = std::fopen(path.c_str(), "wb");
  std::string text = MixedText();
  if (!f || std::fwrite(text.data(), 1, text.size(), f) != text.size()) std::abort();
  std::fclose(f);
  CloseDocument(MainDocument());
  if (!OpenDocument(MainDocument(), hwndFrame, path.c_str())) std::abort();
  PlatformRunUntil([] { return !MainDocument().ReaderActive.IsSet(); }, 3600 * 1000);
  PlatformRunUntilIdle();
  DoCommand(*MainWindowOf(hwndClient), hwndClient, IDM_UTF8DISPLAY);
  return Measure(false, true);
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
  Figures utf8 = MeasureUtf8(program);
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
  std::printf("paint_utf8_ms %.3f\n", utf8.start);
  std::printf("floor_utf8_ms %.3f\n", utf8.floor);
  std::printf("utf8_ratio %.2f\n", utf8.start / utf8.floor);
  CloseDocument(MainDocument());
  return 0;
}

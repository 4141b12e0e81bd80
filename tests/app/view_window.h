// A framed test window whose client scrolls its view the way the main window
// does and paints every line in colours of its own, so that scrolled pixels can
// be compared with a full repaint.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "app/view_state.h"
#include "document/file_buffer.h"
#include "platform/window.h"
#include "settings/options.h"
#include "view/display_metrics.h"

inline constexpr SHORT TEST_LINE_HEIGHT = 16;
inline constexpr SHORT TEST_CHAR_WIDTH = 8;

// The colour of one 8-pixel cell of a document line; white below the document.
COLOR CellColor(std::int64_t row, std::int64_t column);

class ViewWindowTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Sizes the frame so that the client is exactly cx by cy and lets it settle.
  void SizeClient(LONG cx, LONG cy);
  // A text document of lines lines whose longest line has length characters.
  void LoadText(std::int64_t lines, int length);
  // A hex dump of a file of size bytes.
  void LoadHex(std::uint64_t size);
  // Every pixel of the client, row by row from the top.
  std::vector<COLOR> Pixels();
  // The pixels as they are, then as a full repaint leaves them.
  void ExpectSameAsFullRepaint();

  MRESULT VScroll(USHORT command, SHORT position = 0);
  MRESULT HScroll(USHORT command, SHORT position = 0);
  MRESULT Key(USHORT virtualKey, USHORT flags = 0);

  SHORT BarPos(HWND bar);
  SHORT BarMax(HWND bar);

  HWND frame = nullptr;
  HWND client = nullptr;
  FileBuffer fileBuffer;  // the document shown, filled with counts only
  TextView view;

 private:
  LONG frameExtraX = 0;
  LONG frameExtraY = 0;
  DisplayMetrics savedMetrics;
  DisplayOptions savedOptions;
};

// What the test window's last WM_PAINT was given to paint, and how many came.
extern RECTL lastPaintRect;
extern int paintCount;

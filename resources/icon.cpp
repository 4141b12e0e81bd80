// The program icon: a magnifying glass over a page of text, 32 x 32, drawn once
// into a pixel table on first use.
#include <array>
#include <cstdint>

#include "resources/ids.h"
#include "resources/tables.h"

namespace {

constexpr LONG ICON_SIZE = 32;

constexpr std::uint32_t BACKGROUND = 0x00206878;
constexpr std::uint32_t PAGE = 0x00FFFFFF;
constexpr std::uint32_t PAGE_EDGE = 0x00404040;
constexpr std::uint32_t FOLD = 0x00C8C8C8;
constexpr std::uint32_t TEXT_LINE = 0x00808080;
constexpr std::uint32_t LENS = 0x00B8DCF0;
constexpr std::uint32_t LENS_TEXT = 0x00303030;
constexpr std::uint32_t RIM = 0x00101010;
constexpr std::uint32_t HANDLE = 0x00804010;

using Pixels = std::array<std::uint32_t, ICON_SIZE * ICON_SIZE>;

// x from the left, y from the top, as the pixel rows are stored.
void Plot(Pixels& pixels, int x, int y, std::uint32_t colour) {
  if (x >= 0 && x < ICON_SIZE && y >= 0 && y < ICON_SIZE) pixels[y * ICON_SIZE + x] = colour;
}

void DrawPage(Pixels& pixels) {
  const int left = 4, top = 2, right = 23, bottom = 29, fold = 6;
  for (int y = top; y <= bottom; ++y) {
    for (int x = left; x <= right; ++x) {
      bool cutCorner = x > right - fold + (y - top);
      if (cutCorner) continue;
      bool edge =
          x == left || y == top || y == bottom || x == right || x == right - fold + (y - top);
      Plot(pixels, x, y, edge ? PAGE_EDGE : PAGE);
    }
  }
  // The folded-over corner.
  for (int y = top + 1; y <= top + fold; ++y)
    for (int x = right - fold + 1; x <= right - fold + (y - top) - 1; ++x) Plot(pixels, x, y, FOLD);
  for (int y = top; y <= top + fold; ++y) Plot(pixels, right - fold, y, PAGE_EDGE);
  for (int x = right - fold; x <= right; ++x) Plot(pixels, x, top + fold, PAGE_EDGE);
  // Lines of text, of uneven length like real text.
  static constexpr int LINE_ENDS[] = {15, 20, 18, 21, 12, 19, 20, 16, 21, 14};
  int row = 0;
  for (int y = 6; y <= 27; y += 2, ++row) {
    int end = LINE_ENDS[row % std::size(LINE_ENDS)];
    if (y <= top + fold && end > right - fold - 2) end = right - fold - 2;
    for (int x = left + 3; x <= end; ++x) Plot(pixels, x, y, TEXT_LINE);
  }
}

void DrawMagnifier(Pixels& pixels) {
  const int cx = 19, cy = 17;
  const int outer2 = 8 * 8, inner2 = 6 * 6;
  for (int y = cy - 9; y <= cy + 9; ++y) {
    for (int x = cx - 9; x <= cx + 9; ++x) {
      int d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
      if (d2 <= inner2)
        // The magnified text shows as thicker, darker lines under the lens.
        Plot(pixels, x, y, (y - cy + 9) % 4 < 2 && x < cx + 4 ? LENS_TEXT : LENS);
      else if (d2 <= outer2 + 4)
        Plot(pixels, x, y, RIM);
    }
  }
  // The handle runs from the rim towards the lower right corner, three pixels wide.
  for (int i = 0; i < 8; ++i) {
    int x = cx + 6 + i, y = cy + 6 + i;
    for (int w = -1; w <= 1; ++w) {
      Plot(pixels, x + w, y, HANDLE);
      Plot(pixels, x, y + w, HANDLE);
    }
  }
}

Pixels DrawIcon() {
  Pixels pixels;
  pixels.fill(BACKGROUND);
  DrawPage(pixels);
  DrawMagnifier(pixels);
  return pixels;
}

}  // namespace

const BitmapResource& ProgramIcon() {
  static const Pixels pixels = DrawIcon();
  static const BitmapResource icon = {ID_RESOURCE, ICON_SIZE, ICON_SIZE, pixels.data()};
  return icon;
}

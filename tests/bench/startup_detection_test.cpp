// The start-up benchmark's reading of the window: text is dark marks on a
// painted light ground, never a window that is mapped but not painted yet.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "bench/bench.h"

namespace {

// A region of 100 pixels of one colour, with `marks` of them black.
std::vector<std::uint8_t> Region(std::uint8_t grey, int marks) {
  std::vector<std::uint8_t> pixels(400, grey);
  for (int i = 0; i < marks; ++i) pixels[4 * i] = pixels[4 * i + 1] = pixels[4 * i + 2] = 0;
  return pixels;
}

TEST(StartupDetection, TextIsDarkMarksOnAPaintedLightGround) {
  struct Case {
    const char* what;
    std::uint8_t ground;
    int marks;
    bool text;
  } cases[] = {
      {"mapped, not painted: black", 0, 100, false},
      {"white page without text", 255, 0, false},
      {"white page with a few letters", 255, 6, true},
      {"menu grey with its labels", 0xEF, 20, true},
      {"mostly dark", 255, 80, false},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> pixels = Region(c.ground, c.marks);
    EXPECT_EQ(PixelsShowText(pixels.data(), static_cast<int>(pixels.size())), c.text) << c.what;
  }
}

}  // namespace

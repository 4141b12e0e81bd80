// The scrolling state of a text view (the main window's and the help window's),
// read by painting and kept by the shell's scrolling operations (app/view_state.h).
#pragma once

#include <cstdint>

#include "platform/positions.h"
#include "platform/types.h"

// A view shows the lines from topLine on, shifted left by hScrollPos pixels. The
// vertical thumb counts scroll units of vScrollScale lines, so that no range
// exceeds 32,767 units. Kept by the operations of app/view_state.h:
//   vScrollScale = lineCount / 32767 + 1
//   vScrollMax   = max(0, (lineCount - visible lines) / vScrollScale)
//   hScrollMax   = max(0, docWidth - cxClient)
//   vScrollPos   = topLine / vScrollScale
//   0 <= topLine <= max(0, lineCount - visible lines) after every scroll and
//   every range change; only SetTopLine may place a line beyond that.
struct ViewState {
  SHORT cxClient = 0;
  SHORT cyClient = 0;
  HWND hwndHScroll = nullptr;  // none for the help view
  HWND hwndVScroll = nullptr;
  SHORT hScrollMax = 0;
  SHORT hScrollPos = 0;
  SHORT vScrollMax = 0;
  SHORT vScrollPos = 0;
  std::int64_t vScrollScale = 1;  // wide enough for any 64-bit line count
  ViewRow topLine{};
  ViewRowCount lineCount{};  // text lines, hex rows or help lines
  std::int64_t docWidth = 0;
  std::uint64_t docSize = 0;
};

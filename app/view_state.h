// The scrolling state of a text view: the main window's and the help window's.
#pragma once

#include <cstdint>

#include "platform/types.h"

struct ViewState {
  SHORT cxClient = 0;
  SHORT cyClient = 0;
  HWND hwndHScroll = nullptr;
  HWND hwndVScroll = nullptr;
  SHORT hScrollMax = 0;
  SHORT hScrollPos = 0;
  SHORT vScrollMax = 0;
  SHORT vScrollPos = 0;
  USHORT vScrollScale = 1;
  std::int64_t topLine = 0;
  std::int64_t lineCount = 0;
  std::int64_t docWidth = 0;
  std::uint64_t docSize = 0;
};

extern ViewState mainView;
extern ViewState helpView;

// WM_SIZE of a view's window; the new size is the width in the low and the height
// in the high 16 bits.
void ResizeView(HWND hwnd, MPARAM size, ViewState* view);

// The selection and Mark mode: what the mouse or the keyboard cursor has marked.
#pragma once

#include <cstdint>

struct SelectionState {
  std::uint16_t markMode = 0;   // 0, or all bits set while Mark mode is on
  std::uint16_t tracking = 0;   // 1 while a selection is being made
  std::uint16_t shown = 0;      // 1 while a selection is shown
  std::uint16_t selectAll = 0;  // 0, or all bits set while Select All is on
};

extern SelectionState selection;

// Metrics of the font the main window shows its text in.
#pragma once

#include "platform/types.h"

struct DisplayMetrics {
  SHORT lineHeight = 16;
  SHORT averageCharWidth = 8;
};

extern DisplayMetrics displayMetrics;

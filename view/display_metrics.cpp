// The metrics of the current view font.
#include "view/display_metrics.h"

DisplayMetrics displayMetrics;

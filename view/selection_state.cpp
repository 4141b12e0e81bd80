// The one selection of the main window and the Mark cursor's place.
#include "view/selection_state.h"

SelectionState selection;
SHORT cursorX = 0;
SHORT cursorY = 0;

// The one selection of the main window.
#include "view/selection_state.h"

SelectionState selection;

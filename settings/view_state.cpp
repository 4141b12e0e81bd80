// The two views' records; the shell's scrolling operations keep them.
#include "settings/view_state.h"

ViewState mainView;
ViewState helpView;

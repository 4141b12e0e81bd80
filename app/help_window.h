// The help window: a sizable top-level window that shows the help text resource
// in the main view's font and the desktop's help colours.
#pragma once

#include "platform/window.h"
#include "settings/view_state.h"
#include "view/help_markup.h"

// Invariant: client is 0 whenever frame is; lineCount lines of text are in lines
// while loaded is true.
struct HelpState {
  HWND frame = nullptr;
  HWND client = nullptr;
  bool loaded = false;
  MarkupLine lines[MARKUP_MAX_LINES];
  int lineCount = 0;
  MarkupLine widestKey;
  LONG width = 0;  // of the frame: from the text at first, then as the user left it
  COLOR background = 0;
  COLOR text = 0;
  COLOR highlight = 0;
  ViewState helpView;  // how the help text stands in the window
};

extern HelpState help;

// Shows the help window, or activates it when it is already there. 1 when it
// exists afterwards, 0 when it could not be created.
int OpenHelp();
// Destroys the help window, if any, and forgets the loaded text.
void DestroyHelpWindow();
MRESULT HELPPROC(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// View records and their reaction to a new window size.
#include "app/view_state.h"

ViewState mainView;
ViewState helpView;

void ResizeView(HWND hwnd, MPARAM size, ViewState* view) {
  view->cxClient = static_cast<SHORT>(SHORT1FROMMP(size));
  view->cyClient = static_cast<SHORT>(SHORT2FROMMP(size));
}

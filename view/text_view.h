// A text view of a document: one window's scrolling state together with what is
// selected in it, its Mark cursor and what its painting measured. Each view is
// owned by its window and handed to the operations that work on it, so that two
// views of one document scroll, select and paint independently.
#pragma once

#include "platform/window.h"
#include "settings/view_state.h"
#include "view/selection_state.h"

struct FileBuffer;

inline constexpr int CHAR_INCREMENTS_SIZE = 255;

struct TextView : ViewState {
  HWND hwnd = nullptr;               // the client window the view paints
  FileBuffer* fileBuffer = nullptr;  // the document shown; its owner sets it
  SelectionState selection;
  // The Mark cursor: window coordinates of its bottom left corner.
  SHORT cursorX = 0;
  SHORT cursorY = 0;
  // One advance per character of the run being drawn.
  LONG charIncrements[CHAR_INCREMENTS_SIZE] = {};
  // Pixel width of one hex-dump row: 60 times the width of D.
  SHORT hexRowWidth = 0;
  // Lines (or dump rows) that had content when the ranges were last set: the
  // rows from here on were drawn empty.
  ViewRowCount linesWithContent{};
};

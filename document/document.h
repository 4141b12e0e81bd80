// The state of an open document that its window owns and hands to the search:
// what the last Find asked for and the hit it made. (The file buffer and its
// reader are still the program's one: document/file_buffer.h.)
#pragma once

#include "document/search.h"
#include "document/search_hit.h"

struct Document {
  SearchState searchState;
  SearchHit searchHit;
};

// The one search hit of the main window.
#include "doc/search_hit.h"

SearchHit searchHit;

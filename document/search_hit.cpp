// The one search hit of the main window.
#include "document/search_hit.h"

SearchHit searchHit;

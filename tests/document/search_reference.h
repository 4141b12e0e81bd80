// The search stated plainly, line by line through GetLineText and GetHexRow,
// as the rules of MatchAt and of the search driver read; the fast search must
// give the same hits.
#pragma once

#include "document/search_scan.h"

SearchFound ReferenceSearch(const SearchQuery& query, const SearchRange& range);
bool ReferenceMatchAt(const SearchQuery& query, ViewRow line, int column, ViewRow* endLine,
                      int* lastLineCount);

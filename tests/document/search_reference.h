// The search stated plainly, line by line through GetLineText and GetHexRow,
// as the rules of MatchAt and of the search driver read; the fast search must
// give the same hits.
#pragma once

#include "document/file_buffer.h"
#include "document/search_scan.h"

SearchFound ReferenceSearch(FileBuffer& fileBuffer, const SearchQuery& query,
                            const SearchRange& range);
bool ReferenceMatchAt(FileBuffer& fileBuffer, const SearchQuery& query, ViewRow line, int column,
                      ViewRow* endLine, int* lastLineCount);

// Test fixture of the searches: the rows a search of the whole view covers, a
// handle of the search's own on the document, a hit written out for comparing,
// and a document read a block at a time, as a search started during reading sees it.
#pragma once

#include <cstdint>
#include <string>

#include "document/file_buffer.h"
#include "document/search_scan.h"
#include "tests/document/document_fixture.h"

// "line L column C to line E count N", or "none".
std::string Describe(const SearchFound& found);

// The document opened again by its name, as the search thread opens it.
HFILE OpenForSearch(const FileBuffer& fileBuffer);

// The file at path taken as the document with none of its blocks read; each
// ReadBlock builds and publishes the next one as the reader does.
class BlockByBlock {
 public:
  BlockByBlock(FileBuffer& fileBuffer, const std::string& path, std::uint64_t size);
  ~BlockByBlock();
  BlockByBlock(const BlockByBlock&) = delete;
  BlockByBlock& operator=(const BlockByBlock&) = delete;

  // False at the end of the file.
  bool ReadBlock();
  // A feed that reads one more block each time the search asks for more, and
  // counts the asks in *asked.
  SearchFeed Feed(int* asked);
  // The rest of the file, then the end of reading.
  void ReadRest();

 private:
  FileBuffer& fileBuffer;
  HFILE reader = 0;
  std::size_t built = 0;
  LineCount lines{};
};

class SearchFixture : public DocTest {
 protected:
  // The view's rows: the lines, or the dump rows and one more, as the hex view has them.
  ViewRowCount Limit(const SearchQuery& q);
};

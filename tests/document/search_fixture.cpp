// The searches' test fixture.
#include "tests/document/search_fixture.h"

#include <gtest/gtest.h>

// Reads a file as a growing document: the BlockByBlock constructor opens it and resets the buffer,
// ReadBlock builds and publishes one block, and ReadRest runs to the end and finishes the buffer.
// A search can run between these calls, or pull blocks itself through Feed. Describe turns hits
// into text, so that two searches compare as strings.
std::string Describe(const SearchFound& f) {
  if (!f.found) return "none";
  return "line " + std::to_string(f.startLine.value()) + " column " +
         std::to_string(f.startColumn) + " to line " + std::to_string(f.endLine.value()) +
         " count " + std::to_string(f.lastLineCount);
}

HFILE OpenForSearch(const FileBuffer& fileBuffer) {
  HFILE file = 0;
  ULONG action = 0;
  EXPECT_TRUE(DosOpen(fileBuffer.documentName, &file, &action, 0, 0,
                      OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW,
                      OPEN_FLAGS_FAIL_ON_ERROR | OPEN_SHARE_DENYNONE | OPEN_ACCESS_READONLY));
  return file;
}

BlockByBlock::BlockByBlock(FileBuffer& fb, const std::string& path, std::uint64_t size)
    : fileBuffer(fb) {
  ULONG action = 0;
  EXPECT_TRUE(DosOpen(path.c_str(), &reader, &action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS,
                      OPEN_FLAGS_FAIL_ON_ERROR | OPEN_SHARE_DENYNONE | OPEN_ACCESS_READONLY));
  EXPECT_TRUE(ResetFileBuffer(fileBuffer, FileOffset{size}));
  fileBuffer.documentName[path.copy(fileBuffer.documentName, DOCUMENT_NAME_SIZE - 1)] = '\0';
}

BlockByBlock::~BlockByBlock() {
  DosClose(reader);
}

bool BlockByBlock::ReadBlock() {
  if (BuildBlock(fileBuffer, reader, built) == BuildResult::END) return false;
  // The count is read at index built before the next line raises it; from then on built is the
  // number of blocks, this one included.
  lines += LineCount(BlockEntry(fileBuffer, built)->lineCount);
  PublishBlock(fileBuffer, ++built, lines);
  return true;
}

SearchFeed BlockByBlock::Feed(int* asked) {
  // The closure holds this and asked, so both must outlive the feed. An ask that meets the end of
  // the file counts too.
  return [this, asked](SearchDocument& doc) {
    ++*asked;
    return ReadBlock() && AppendPublished(fileBuffer, &doc);
  };
}

void BlockByBlock::ReadRest() {
  while (ReadBlock()) {
  }
  FinishFileBuffer(fileBuffer, built, lines);
}

ViewRowCount SearchFixture::Limit(const SearchQuery& q) {
  return q.hex ? ViewRowsOf(RowsBefore(fileBuffer.fileSize.load()) + HexRowCount{1})
               : ViewRowsOf(fileBuffer.linesAvailable.load());
}

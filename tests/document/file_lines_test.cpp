// The file's own lines over the pieces of the line table: which pieces begin a
// line, the numbers they show, the count of lines, and the way back from a line
// to its first piece, within a block, across blocks and after a re-read.
#include "document/file_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/formatting.h"
#include "platform/memory.h"
#include "tests/document/document_fixture.h"

namespace {

using FileLinesTest = DocTest;

// Each piece's file line (from 1) and its place in the line (from 1), as pairs.
using Places = std::vector<std::pair<std::int64_t, std::int64_t>>;

Places PlacesOf(FileBuffer& fb) {
  Places places;
  for (Line n{0}; n < Line{0} + fb.linesAvailable.load(); ++n) {
    FileLinePlace p = FileLineOf(fb, n);
    places.push_back({p.fileLine.value() + 1, p.piece.value() + 1});
  }
  return places;
}

// What the model of the file says: a piece begins a line after an LF, and after
// a CR unless the piece is the LF of that CR.
Places ModelPlaces(FileBuffer& fb, const std::string& bytes) {
  Places places;
  std::int64_t line = 0, piece = 0;
  for (Line n{0}; n < Line{0} + fb.linesAvailable.load(); ++n) {
    std::size_t start = LineOffset(fb, n).value();
    char before = start > 0 ? bytes[start - 1] : '\n';
    bool begins = before == '\n' || (before == '\r' && bytes[start] != '\n');
    if (begins) {
      ++line;
      piece = 0;
    }
    places.push_back({line, ++piece});
  }
  return places;
}

TEST_F(FileLinesTest, PiecesOfALineShowItsNumberOnTheFirstOnly) {
  const std::string y600(600, 'y');
  struct Case {
    const char* name;
    std::string bytes;
    Places places;
    std::int64_t lines;  // as wc -l counts, and a last line without an end
  } cases[] = {
      {"a 600-byte line as line 7",
       "1\n2\n3\n4\n5\n6\n" + y600 + "\n8\n",
       {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {7, 2}, {7, 3}, {8, 1}},
       8},
      {"CR LF, LF, CR and no end", "a\r\nb\nc\rd", {{1, 1}, {2, 1}, {3, 1}, {4, 1}}, 4},
      {"a CR LF pair parted by the limit",
       std::string(254, 'a') + "\r\nb",
       {{1, 1}, {1, 2}, {2, 1}},
       2},
      {"an LF right after a full piece",
       std::string(255, 'a') + "\nb",
       {{1, 1}, {1, 2}, {2, 1}},
       2},
      {"a lone CR after a full piece", std::string(255, 'a') + "\rb", {{1, 1}, {1, 2}, {2, 1}}, 2},
      {"a last line of one full piece", std::string(255, 'a'), {{1, 1}}, 1},
      {"empty lines", "\n\n\r\n", {{1, 1}, {2, 1}, {3, 1}}, 3},
      {"a UTF-8 character kept whole",
       std::string(254, 'a') + "\xC3\xA9\n" + "z",
       {{1, 1}, {1, 2}, {2, 1}},
       2},
  };
  displayOptions.lineNumbers = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoadBytes(c.bytes);
    EXPECT_EQ(PlacesOf(fileBuffer), c.places);
    EXPECT_EQ(fileBuffer.fileLinesAvailable.load().value(), c.lines);
    for (std::size_t n = 0; n < c.places.size(); ++n) {
      std::string field = LineText(static_cast<std::int64_t>(n)).substr(0, LINE_NUMBER_WIDTH);
      std::string number = std::to_string(c.places[n].first);
      EXPECT_EQ(field, c.places[n].second == 1
                           ? number + std::string(LINE_NUMBER_WIDTH - number.size(), ' ')
                           : std::string(LINE_NUMBER_WIDTH, ' '))
          << "piece " << n;
      if (c.places[n].second == 1) {
        EXPECT_EQ(FirstPieceOf(fileBuffer, Line{c.places[n].first - 1}),
                  Line{static_cast<std::int64_t>(n)});
      }
    }
  }
}

// A full chunk ends inside a long line: the block ends with a cut piece and the
// next begins with the rest of the line, which counts no line of its own.
TEST_F(FileLinesTest, ALineThatRunsIntoTheNextBlockIsOneLine) {
  std::string bytes;
  for (int i = 0; i < 650; ++i) bytes += std::string(99, 'a') + "\n";  // 65000 bytes
  bytes += std::string(2000, 'L') + "\n" + "after\n";
  ASSERT_EQ(LoadBytes(bytes), 2u);
  const BlockDescriptor* first = BlockEntry(fileBuffer, 0);
  ASSERT_TRUE(first->endsInLine);
  Line next = BlockEntry(fileBuffer, 1)->firstLine;
  EXPECT_EQ(first->fileLinesThrough, LineCount{651});
  EXPECT_EQ(FileLineOf(fileBuffer, next).fileLine, Line{650});
  EXPECT_EQ(FileLineOf(fileBuffer, next).piece, next - Line{650});
  EXPECT_EQ(FirstPieceOf(fileBuffer, Line{650}), Line{650});
  EXPECT_EQ(FirstPieceOf(fileBuffer, Line{651}),
            Line{0} + fileBuffer.linesAvailable.load() - LineCount{1});
  EXPECT_EQ(fileBuffer.fileLinesAvailable.load(), LineCount{652});
  displayOptions.lineNumbers = 1;
  EXPECT_EQ(LineText(next.value()).substr(0, LINE_NUMBER_WIDTH),
            std::string(LINE_NUMBER_WIDTH, ' '));
  EXPECT_EQ(LineText(fileBuffer.linesAvailable.load().value() - 1), "652       after");
  // A line not read is not there yet.
  EXPECT_EQ(FirstPieceOf(fileBuffer, Line{652}), Line{0} + fileBuffer.linesAvailable.load());
}

// Long lines of every kind over many blocks, read back from the file after
// every block was discarded: the numbers follow the model of the file.
TEST_F(FileLinesTest, EveryPieceOfAMixedFileStandsWhereTheModelSays) {
  std::string bytes;
  std::uint32_t seed = 7;
  auto next = [&seed] { return seed = seed * 1103515245 + 12345, (seed >> 16) & 0x7FFF; };
  while (bytes.size() < 400000) {
    std::size_t length = next() % 5 == 0 ? next() % 1200 : next() % 80;
    for (std::size_t i = 0; i < length; ++i) bytes += static_cast<char>('a' + next() % 26);
    const char* endings[] = {"\n", "\r\n", "\r", "\n\r"};
    bytes += endings[next() % 4];
  }
  bytes += "tail";
  LoadBytes(bytes);
  ASSERT_GT(fileBuffer.availableBlocks.load(), 5u);
  Places model = ModelPlaces(fileBuffer, bytes);
  EXPECT_EQ(PlacesOf(fileBuffer), model);
  EXPECT_EQ(fileBuffer.fileLinesAvailable.load().value(), model.back().first);
  DosSetMemoryBudget(0);
  EXPECT_EQ(PlacesOf(fileBuffer), model);
  // Read again with a budget that the reader keeps few blocks of in memory.
  DosSetMemoryBudget(std::uint64_t{1} << 17);
  LoadBytes(bytes);
  EXPECT_EQ(PlacesOf(fileBuffer), model);
  EXPECT_EQ(fileBuffer.fileLinesAvailable.load().value(), model.back().first);
  for (std::size_t n = model.size(); n-- > 0;) {
    if (model[n].second == 1) {
      ASSERT_EQ(FirstPieceOf(fileBuffer, Line{model[n].first - 1}),
                Line{static_cast<std::int64_t>(n)});
    }
  }
}

}  // namespace

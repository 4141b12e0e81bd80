// "lines FILE": builds the file buffer the way the reader does, then fetches every
// line text and every dump row, against the floor of reading and counting lines.
#include <algorithm>
#include <cstdio>

#include "bench/bench.h"
#include "document/block_reader.h"
#include "document/file_buffer.h"
#include "document/formatting.h"

bool BenchBuildBuffer(FileBuffer& buffer, const char* path) {
  HFILE file = 0;
  ULONG action = 0;
  // A zero result is taken as failure here, the reverse of OS/2's own DosOpen, where zero means no
  // error.
  if (!DosOpen(path, &file, &action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW,
               OPEN_FLAGS_FAIL_ON_ERROR | OPEN_SHARE_DENYNONE | OPEN_ACCESS_READONLY)) {
    return false;
  }
  FileOffset size{0};
  // Moving by 0 from the end gives the file's size, which the buffer is reset to before any block
  // is read.
  DosChgFilePtr(file, 0, FILE_END, &size);
  if (!ResetFileBuffer(buffer, size)) return false;
  buffer.fileHandle = file;
  return ReadAllBlocks(buffer, file) > 0;
}

int BenchLines(int argc, char** argv) {
  if (argc < 1) {
    std::fprintf(stderr, "lines: a file name is needed\n");
    return 2;
  }
  const char* path = argv[0];
  std::uint64_t lineFeeds = 0;
  double floor = BenchFloorSeconds(path, &lineFeeds);  // also brings the file into the cache
  if (floor < 0) {
    std::fprintf(stderr, "lines: cannot read %s\n", path);
    return 1;
  }

  FileBuffer buffer;
  double start = BenchSeconds();
  if (!BenchBuildBuffer(buffer, path)) {
    std::fprintf(stderr, "lines: cannot build the buffer of %s\n", path);
    return 1;
  }
  double buildSeconds = BenchSeconds() - start;

  char text[LINE_TEXT_BUFFER_SIZE];
  // The sum of what the calls return; printing it at the end keeps the fetches from being
  // optimized away as unused.
  std::uint64_t checksum = 0;
  LineCount lines = buffer.linesAvailable.load();
  // One past the last line, so a buffer without lines skips the loop.
  const Line endLine = Line{0} + lines;
  start = BenchSeconds();
  for (Line n{0}; n < endLine; ++n) checksum += GetLineText(buffer, n, text);
  double linesSeconds = BenchSeconds() - start;

  char row[HEX_ROW_BUFFER_SIZE];
  HexRowCount rows = RowsBefore(buffer.fileSize.load());
  const HexRow endRow = HexRow{0} + rows;
  start = BenchSeconds();
  for (HexRow r{0}; r < endRow; ++r) checksum += GetHexRow(buffer, r, row);
  double rowsSeconds = BenchSeconds() - start;

  std::uint64_t again = 0;
  // The first floor may have included reading from the disk, so it is taken again with the file
  // cached and the smaller one kept: 0.30 s and then 0.20 s give 0.20. A failed second run is
  // negative and leaves the first in place.
  double floorAgain = BenchFloorSeconds(path, &again);
  if (floorAgain > 0) floor = std::min(floor, floorAgain);
  // The counts in lines and rows were copied out earlier, so the report below no longer needs the
  // buffer.
  FreeFileBuffer(buffer);

  BenchReport("build_s", buildSeconds);
  BenchReport("lines_s", linesSeconds);
  BenchReport("rows_s", rowsSeconds);
  BenchReport("floor_s", floor);
  // Each ratio tells how many times the floor a stage takes: 0.50 s against 0.25 s gives 2.
  BenchReport("build_ratio", buildSeconds / floor);
  BenchReport("lines_ratio", linesSeconds / floor);
  BenchReport("rows_ratio", rowsSeconds / floor);
  // On standard error, so that standard output holds nothing but name and value lines.
  std::fprintf(stderr, "lines %lld, line feeds %llu, rows %lld, checksum %llu\n",
               static_cast<long long>(lines.value()), static_cast<unsigned long long>(lineFeeds),
               static_cast<long long>(rows.value()), static_cast<unsigned long long>(checksum));
  return 0;
}

// The floor of a compressed file, and the jumps.
#include "bench/decode_bench.h"

#include <sys/resource.h>

#include <cstdio>
#include <random>
#include <string>

#include "bench/bench.h"
#include "document/compression.h"
#include "document/document.h"
#include "document/file_buffer.h"

double BenchDecodeFloorSeconds(const char* path, std::uint64_t* lineFeeds) {
  BYTE head[COMPRESSION_MAGIC_SIZE] = {};
  // The format is told from the first bytes, not the file name; a file shorter than the magic
  // passes on only the bytes it has.
  FILE* file = std::fopen(path, "rb");
  if (!file) return -1;
  std::size_t got = std::fread(head, 1, sizeof head, file);
  std::fclose(file);
  Compression format = DetectCompression(head, got);
  if (format == Compression::NONE) return -1;
  // zcat and zstdcat are these tools' -dc.
  std::string quoted = "'";
  // Within single quotes the shell takes everything literally but the quote itself, so each one
  // closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'. The -- in
  // the command keeps a path that starts with a dash from being taken as an option.
  for (const char* c = path; *c; ++c)
    quoted += *c == '\'' ? std::string("'\\''") : std::string(1, *c);
  quoted += "'";
  std::string command = std::string(CompressionName(format)) + " -dc -- " + quoted + " | wc -l";
  double start = BenchSeconds();
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return -1;
  unsigned long long count = 0;
  bool read = std::fscanf(pipe, "%llu", &count) == 1;
  if (pclose(pipe) != 0 || !read) return -1;
  *lineFeeds = count;
  return BenchSeconds() - start;
}

double BenchCpuSeconds() {
  rusage self{}, children{};
  getrusage(RUSAGE_SELF, &self);
  getrusage(RUSAGE_CHILDREN, &children);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(self.ru_utime) + seconds(self.ru_stime) + seconds(children.ru_utime) +
         seconds(children.ru_stime);
}

double BenchJumpSeconds(Document& document, int count) {
  FileBuffer& fb = document.fileBuffer;
  std::int64_t lines = fb.linesAvailable.load().value();
  // Without lines the remainder below would divide by zero, and without jumps the mean would.
  if (lines == 0 || count <= 0) return -1;
  // The fixed seed gives the same places on each run over the same number of lines, so that runs
  // can be compared.
  std::mt19937_64 places(20261221);
  char text[LINE_TEXT_BUFFER_SIZE];
  double start = BenchSeconds();
  // The remainder keeps the line number between 0 and lines - 1.
  for (int k = 0; k < count; ++k)
    GetLineText(fb, Line{static_cast<std::int64_t>(places() % static_cast<std::uint64_t>(lines))},
                text);
  return (BenchSeconds() - start) / count;
}

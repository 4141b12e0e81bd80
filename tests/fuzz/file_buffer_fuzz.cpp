// The file buffer over a file that changes under it: the file is read under a
// memory budget the input chooses, every line, offset and
// row is checked against the file's bytes, then the file is overwritten,
// shortened or lengthened in place and every line read again under a budget
// that discards what it can: a line then shows as it was, as the changed file
// splits it, or not at all; never old line ends laid over new bytes.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "document/formatting.h"
#include "platform/memory.h"
#include "settings/options.h"
#include "tests/fuzz/fuzz_file.h"

namespace {

// The document each input is read into.
FileBuffer fileBuffer;
const std::string filePath = FuzzFilePath("buffer");

void WriteAt(const std::string& bytes, off_t offset, bool truncate) {
  int fd = open(filePath.c_str(), O_WRONLY | O_CREAT | (truncate ? O_TRUNC : 0), 0600);
  Check(fd >= 0);
  Check(pwrite(fd, bytes.data(), bytes.size(), offset) == static_cast<ssize_t>(bytes.size()));
  close(fd);
}

// The display text of the bytes of one line, as the viewer shows it.
std::string Display(const std::string& file, std::uint64_t start, std::uint64_t end) {
  if (end > start && file[end - 1] == '\n') --end;
  if (end > start && file[end - 1] == '\r') --end;
  end = std::min<std::uint64_t>(end, start + MAX_LINE_LENGTH);
  std::string text;
  for (std::uint64_t p = start; p < end; ++p) {
    unsigned char c = static_cast<unsigned char>(file[p]);
    text += c == 9 || (c >= 32 && c <= 126) ? static_cast<char>(c) : ' ';
  }
  return text;
}

std::string LineText(Line n) {
  char buffer[LINE_TEXT_BUFFER_SIZE];
  int length = GetLineText(fileBuffer, n, buffer);
  Check(length >= 0 && length <= MAX_LINE_LENGTH && buffer[length] == '\0');
  return std::string(buffer, length);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t size) {
  if (size < 8) return 0;
  const std::uint64_t budgets[] = {0, 70000, 300000, std::uint64_t{1} << 30};
  const std::uint64_t readBudget = budgets[input[1] & 3];
  const std::size_t length = (input[2] % 6) * 50000 + input[3] * 64 + 1;
  const int change = input[4] % 4;  // overwrite, shorten, lengthen, keep
  const std::size_t changeAt = (input[5] | input[6] << 8) * 5 % length;
  const std::uint8_t* pattern = input + 7;
  const std::size_t patternSize = size - 7;

  std::string file(length, '\0');
  for (std::size_t i = 0; i < length; ++i) file[i] = static_cast<char>(pattern[i % patternSize]);
  WriteAt(file, 0, true);

  displayOptions = DisplayOptions{};
  displayOptions.displayMode = DISPLAY_TEXT;
  DosSetMemoryBudget(readBudget);
  LoadFuzzFile(fileBuffer, filePath, file.size());

  const std::int64_t lines = fileBuffer.linesAvailable.load().value();
  Check(fileBuffer.fileSize.load().value() == file.size());
  std::vector<std::uint64_t> offsets(lines + 1);
  for (std::int64_t n = 0; n <= lines; ++n) offsets[n] = LineOffset(fileBuffer, Line(n)).value();
  Check(offsets[0] == 0 && offsets[lines] == file.size());
  std::vector<std::string> texts(lines);
  for (std::int64_t n = 0; n < lines; ++n) {
    Check(offsets[n] < offsets[n + 1] && offsets[n + 1] - offsets[n] <= MAX_LINE_LENGTH);
    // Only the last byte of a line may end it.
    for (std::uint64_t p = offsets[n]; p + 1 < offsets[n + 1]; ++p)
      Check(file[p] != '\n' &&
            (file[p] != '\r' || (p + 2 == offsets[n + 1] && file[p + 1] == '\n')));
    Check(LineAtOffset(fileBuffer, FileOffset(offsets[n])) == Line(n) &&
          LineAtOffset(fileBuffer, FileOffset(offsets[n + 1] - 1)) == Line(n));
    texts[n] = LineText(Line(n));
    Check(texts[n] == Display(file, offsets[n], offsets[n + 1]));
  }
  for (std::uint64_t row = 0; row * 16 < file.size(); row += 1 + row / 3) {
    BYTE bytes[16] = {};
    auto count = static_cast<int>(std::min<std::uint64_t>(16, file.size() - row * 16));
    std::memcpy(bytes, file.data() + row * 16, static_cast<std::size_t>(count));
    char expected[HEX_ROW_BUFFER_SIZE], got[HEX_ROW_BUFFER_SIZE];
    FormatHexRow(FileOffset(row * 16), bytes, count, FileOffset(file.size()), expected);
    GetHexRow(fileBuffer, HexRow(static_cast<std::int64_t>(row)), got);
    Check(std::strcmp(expected, got) == 0);
  }

  // The change, made in place as another program would make it.
  std::string changed = file;
  if (change == 0) {
    for (std::size_t i = changeAt; i < changed.size(); ++i)
      changed[i] = static_cast<char>(pattern[(i * 7 + 3) % patternSize] ^ (i & 1 ? '\n' : 0));
    WriteAt(changed.substr(changeAt), static_cast<off_t>(changeAt), false);
  } else if (change == 1) {
    changed.resize(changeAt);
    Check(truncate(filePath.c_str(), static_cast<off_t>(changeAt)) == 0);
  } else if (change == 2) {
    changed += std::string(changeAt + 1, '\n');
    WriteAt(changed.substr(file.size()), static_cast<off_t>(file.size()), false);
  }
  DosSetMemoryBudget(input[1] & 4 ? 0 : readBudget);

  // How the changed bytes split, block by block as the blocks were read.
  std::vector<std::string> resplit(lines);
  for (std::size_t b = 0; b < fileBuffer.availableBlocks.load(); ++b) {
    const BlockDescriptor* block = BlockEntry(fileBuffer, b);
    const std::uint64_t blockStart = block->fileOffset.value();
    if (blockStart + block->byteCount > changed.size()) continue;
    static USHORT starts[CHUNK_SIZE];
    const BYTE* data = reinterpret_cast<const BYTE*>(changed.data()) + blockStart;
    SplitResult split = SplitBytes(data, block->byteCount, starts, CHUNK_SIZE);
    if (split.lineCount != block->lineCount || split.keptBytes != block->byteCount) continue;
    for (ULONG k = 0; k < split.lineCount; ++k) {
      std::uint64_t start = blockStart + starts[k];
      std::uint64_t end =
          k + 1 < split.lineCount ? blockStart + starts[k + 1] : blockStart + block->byteCount;
      resplit[block->firstLine.value() + k] = Display(changed, start, end);
    }
  }
  // Some hundred lines, in an order the input chooses, so that blocks are left
  // and entered again (each entry re-reads a block when the budget is small).
  const std::size_t visits = std::min<std::size_t>(static_cast<std::size_t>(lines), 300);
  for (std::size_t i = 0; i < visits; ++i) {
    std::int64_t n = static_cast<std::int64_t>((i * (pattern[0] * 131 + 1)) % lines);
    std::string text = LineText(Line(n));
    Check(text.empty() || text == texts[n] || text == resplit[n]);
  }
  for (std::uint64_t row = 0; row * 16 < file.size() + 32; row += 1 + row / 2) {
    char got[HEX_ROW_BUFFER_SIZE];
    int length = GetHexRow(fileBuffer, HexRow(static_cast<std::int64_t>(row)), got);
    Check(length == 0 || length == HEX_ROW_LENGTH);
  }

  FreeFileBuffer(fileBuffer);
  DosSetMemoryBudget(std::uint64_t{1} << 30);
  return 0;
}

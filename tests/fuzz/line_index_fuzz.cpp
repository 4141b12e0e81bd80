// Kept indexes of any bytes, and indexes whose checksums hold over a block table
// that is not the file's. Bytes that read as an index are exactly what writing
// that index gives; a table laid out from an index that passed its checks never
// reads outside the file's blocks nor crashes, whatever its counts say, and the
// true table shows every line as a read of the file does.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "document/line_index.h"
#include "document/line_index_cache.h"
#include "platform/cache_files.h"
#include "platform/clock_testing.h"
#include "platform/memory.h"
#include "platform/threads.h"
#include "settings/options.h"
#include "tests/fuzz/fuzz_file.h"

namespace {

// The document each input is read into.
FileBuffer fileBuffer;
// The folder of the file and of its kept index.
const std::string scratchFolder = FuzzFilePath("index");

std::string LineText(std::int64_t n) {
  char buffer[LINE_TEXT_BUFFER_SIZE];
  int length = GetLineText(fileBuffer, Line{n}, buffer);
  Check(length >= 0 && length <= MAX_LINE_LENGTH && buffer[length] == '\0');
  return std::string(buffer, length);
}

std::vector<std::string> LineTexts() {
  std::vector<std::string> texts;
  for (std::int64_t n = 0; n < fileBuffer.linesAvailable.load().value(); ++n)
    texts.push_back(LineText(n));
  return texts;
}

// A file of some blocks with lines of every kind, read once the way the reader
// reads it: its true table and line texts.
struct Reference {
  std::string path;
  FileIdentity identity;
  LineIndex index;
  std::vector<std::string> texts;
};

const Reference& TheReference() {
  static const Reference reference = [] {
    Reference r;
    std::filesystem::create_directories(scratchFolder);
    setenv("XDG_CACHE_HOME", scratchFolder.c_str(), 1);
    lineIndexSettings.minimumFileSize = 1;
    PlatformAdvanceClock(std::chrono::seconds(10));
    displayOptions.displayMode = DISPLAY_TEXT;
    r.path = scratchFolder + "/file";
    std::string bytes;
    for (unsigned k = 0; bytes.size() < 330000; ++k) {
      bytes.append(k * 7919 % (k % 50 == 0 ? 600 : 90), static_cast<char>('a' + k % 26));
      bytes += k % 5 == 0 ? "\r\n" : k % 7 == 0 ? "\r" : "\n";
    }
    std::ofstream(r.path, std::ios::binary) << bytes;
    HFILE file = OpenFuzzFile(r.path);
    Check(DosQueryFileIdentity(file, &r.identity));
    Check(ResetFileBuffer(fileBuffer, FileOffset{r.identity.size}));
    fileBuffer.fileHandle = file;
    std::size_t blocks = ReadAllBlocks(fileBuffer, file);
    r.texts = LineTexts();
    r.index.file = r.identity;
    r.index.settled = true;
    for (std::size_t i = 0; i < blocks; ++i) {
      const BlockDescriptor* b = BlockEntry(fileBuffer, i);
      r.index.blocks.push_back(
          {b->byteCount, b->lineCount, b->longestLength,
           static_cast<ULONG>((b->fileLinesThrough - FileLinesBefore(fileBuffer, i)).value()),
           b->endsInLine});
    }
    const BlockDescriptor* first = BlockEntry(fileBuffer, 0);
    const BlockDescriptor* last = BlockEntry(fileBuffer, blocks - 1);
    r.index.firstBlockSum = BlockChecksum(MAKEP(first->dataSegment), first->byteCount);
    std::vector<BYTE> tail(last->byteCount);
    ULONG got = 0;
    Check(DosReadAt(file, last->fileOffset, tail.data(), last->byteCount, &got));
    r.index.lastBlockSum = BlockChecksum(tail.data(), got);
    FreeFileBuffer(fileBuffer);
    return r;
  }();
  return reference;
}

void DecodeAnyBytes(const std::uint8_t* input, std::size_t size) {
  LineIndex index{};
  if (!DecodeLineIndex(input, size, &index)) return;
  std::vector<BYTE> again = EncodeLineIndex(index);
  Check(again.size() == size && std::equal(again.begin(), again.end(), input));
  std::uint64_t end = 0;
  for (const IndexedBlock& b : index.blocks) end += b.byteCount;
  Check(!index.blocks.empty() && end == index.file.size);
}

// Each three input bytes change one count of the true table: a block's bytes move
// to the next block, so that the blocks still tile the file, or its line count or
// its longest line changes.
void OpenWithTable(const std::uint8_t* input, std::size_t size) {
  const Reference& r = TheReference();
  LineIndex index = r.index;
  std::size_t n = index.blocks.size();
  for (std::size_t k = 0; k + 3 <= size; k += 3) {
    std::size_t i = input[k] % n;
    int delta = static_cast<int8_t>(input[k + 2]);
    IndexedBlock& b = index.blocks[i];
    switch (input[k + 1] % 3) {
      case 0:
        if (i + 1 < n) {
          b.byteCount += delta;
          index.blocks[i + 1].byteCount -= delta;
        }
        break;
      case 1:
        b.lineCount += delta;
        break;
      default:
        b.longestLength += delta;
    }
  }
  std::vector<BYTE> bytes = EncodeLineIndex(index);
  std::string folder;
  Check(OpenCacheFolder(LINE_INDEX_FOLDER, &folder));
  Check(WriteCacheFile(folder, LineIndexName(r.identity), bytes.data(), bytes.size()));

  HFILE file = OpenFuzzFile(r.path);
  Check(ResetFileBuffer(fileBuffer, FileOffset{r.identity.size}));
  fileBuffer.fileHandle = file;
  std::size_t blocks = 0;
  LineCount lines{};
  Chunk chunk = ReadChunk(file, FileOffset{0});
  Check(AddBlock(fileBuffer, &chunk, &blocks, &lines) == BuildResult::BLOCK);
  IndexUse use = UseLineIndex(fileBuffer, file, r.identity);
  if (size < 3) {
    Check(use == IndexUse::WHOLE && LineTexts() == r.texts);
  } else if (use == IndexUse::WHOLE) {
    // A block that fails is read again for each of its lines: the first and the
    // last line of each show what it does.
    for (std::size_t i = 0; i < fileBuffer.availableBlocks.load(); ++i) {
      const BlockDescriptor* b = BlockEntry(fileBuffer, i);
      LineText(b->firstLine.value());
      LineText(b->firstLine.value() + b->lineCount - 1);
    }
  }
  FreeFileBuffer(fileBuffer);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t size) {
  TheReference();
  if (size == 0) return 0;
  if (input[0] & 1)
    OpenWithTable(input + 1, size - 1);
  else
    DecodeAnyBytes(input + 1, size - 1);
  return 0;
}

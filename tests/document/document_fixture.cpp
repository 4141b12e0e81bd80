// The document test fixture.
#include "tests/document/document_fixture.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "document/block_reader.h"
#include "document/formatting.h"
#include "platform/memory.h"
#include "platform/window.h"

// Loads temporary files into a file buffer on the calling thread and reads lines and dump rows
// back as strings. SetUp makes the folder and replaces the buffer's post function with one that
// records; WriteFile and Load then fill the buffer for the text methods to read. The record is
// static because the post function is a free function with no fixture to reach, so SetUp empties
// it for each test.
std::vector<ULONG> DocTest::posted;

namespace {

BOOL RecordPost(HWND, ULONG msg, MPARAM, MPARAM) {
  DocTest::posted.push_back(msg);
  return TRUE;
}

HWND const testWindow = reinterpret_cast<HWND>(0x1234);

}  // namespace

void DocTest::SetUp() {
  char pattern[] = "/tmp/scanlet-doc-XXXXXX";
  // mkdtemp writes the final name over the X's, so pattern has to be a writable array.
  directory = mkdtemp(pattern);
  displayOptions = DisplayOptions{};
  displayOptions.displayMode = DISPLAY_TEXT;
  posted.clear();
  fileBuffer.filePostMessage = RecordPost;
  fileBuffer.notifyWindow = testWindow;
}

void DocTest::TearDown() {
  FreeFileBuffer(fileBuffer);
  fileBuffer.notifyWindow = nullptr;
  fileBuffer.filePostMessage = WinPostMsg;
  // Tests lower this budget, some to 0, and it is not part of the fixture, so the next test would
  // inherit it.
  DosSetMemoryBudget(std::uint64_t{1} << 30);
  std::filesystem::remove_all(directory);
}

std::string DocTest::WriteFile(const std::string& bytes) {
  std::string path = directory + "/file" + std::to_string(++fileCount);
  // The unnamed stream closes at the end of this statement, so the bytes are written out before
  // the path is returned.
  std::ofstream(path, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return path;
}

std::size_t DocTest::Load(const std::string& path) {
  FreeFileBuffer(fileBuffer);
  const ULONG action = OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW;
  const ULONG mode = OPEN_FLAGS_FAIL_ON_ERROR | OPEN_SHARE_DENYNONE | OPEN_ACCESS_READONLY;
  HFILE mainHandle = 0, readerHandle = 0;
  ULONG done = 0;
  EXPECT_TRUE(DosOpen(path.c_str(), &mainHandle, &done, 0, 0, action, mode));
  // The buffer keeps the first handle for reading discarded blocks again; this second one only
  // builds the blocks and is then closed.
  EXPECT_TRUE(DosOpen(path.c_str(), &readerHandle, &done, 0, 0, action, mode));
  FileOffset size{0};
  DosChgFilePtr(mainHandle, 0, FILE_END, &size);
  EXPECT_TRUE(ResetFileBuffer(fileBuffer, size));
  fileBuffer.fileHandle = mainHandle;
  path.copy(fileBuffer.documentName, DOCUMENT_NAME_SIZE - 1);
  // std::string::copy adds no terminator, and a long path is cut to fit.
  fileBuffer.documentName[std::min<std::size_t>(path.size(), DOCUMENT_NAME_SIZE - 1)] = '\0';
  std::size_t blocks = ReadAllBlocks(fileBuffer, readerHandle);
  DosClose(readerHandle);
  return blocks;
}

std::string DocTest::LineText(std::int64_t n) {
  char buffer[LINE_TEXT_BUFFER_SIZE];
  int length = GetLineText(fileBuffer, Line{n}, buffer);
  // Fails when the text holds a zero byte or the returned length is not that of the text.
  EXPECT_EQ(static_cast<std::size_t>(length), std::string(buffer).size());
  return std::string(buffer, static_cast<std::size_t>(length));
}

std::string DocTest::RowText(std::int64_t r) {
  char buffer[HEX_ROW_BUFFER_SIZE];
  int length = GetHexRow(fileBuffer, HexRow{r}, buffer);
  EXPECT_EQ(static_cast<std::size_t>(length), std::string(buffer).size());
  return std::string(buffer, static_cast<std::size_t>(length));
}

// Line texts come before rows; DiscardedBlocksReadBackIdentically compares its backward reading
// with that front part.
std::vector<std::string> DocTest::AllTexts() {
  std::vector<std::string> texts;
  std::int64_t lines = fileBuffer.linesAvailable.load().value();
  for (std::int64_t n = 0; n < lines; ++n) texts.push_back(LineText(n));
  std::int64_t rows = RowsBefore(fileBuffer.fileSize.load()).value();
  for (std::int64_t r = 0; r < rows; ++r) texts.push_back(RowText(r));
  return texts;
}

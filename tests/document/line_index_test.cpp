// The kept index of a file read before: written when reading ends, laid out again
// on the next open, refused whenever the file or the index is not what it says.
#include "document/line_index.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "document/document_loader.h"
#include "document/file_buffer.h"
#include "document/line_index_cache.h"
#include "document/line_split.h"
#include "document/messages.h"
#include "platform/clock_testing.h"
#include "platform/memory.h"
#include "platform/testing.h"
#include "platform/window.h"
#include "tests/document/document_fixture.h"

namespace {

// Lines of many lengths, some longer than a line can be, with every line end.
std::string Content(std::size_t size, unsigned seed) {
  std::string s;
  unsigned x = seed * 2654435761u + 1;
  while (s.size() < size) {
    x = x * 1103515245u + 12345u;
    std::size_t length = (x >> 8) % 97 == 0 ? 300 + (x >> 16) % 400 : (x >> 12) % 120;
    for (std::size_t k = 0; k < length; ++k) s += static_cast<char>('a' + (k + x) % 26);
    const char* ends[] = {"\n", "\n", "\n", "\r\n", "\r", "\t\n"};
    s += ends[(x >> 20) % 6];
  }
  s.resize(size);
  return s;
}

std::string CacheFolder() {
  return std::string(getenv("XDG_CACHE_HOME")) + "/Scanlet/" + LINE_INDEX_FOLDER;
}

FileIdentity IdentityOf(const std::string& path) {
  HFILE file;
  ULONG action;
  FileIdentity identity{};
  EXPECT_TRUE(DosOpen(path.c_str(), &file, &action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS,
                      OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE));
  EXPECT_TRUE(DosQueryFileIdentity(file, &identity));
  DosClose(file);
  return identity;
}

std::string IndexPathOf(const std::string& path) {
  return CacheFolder() + "/" + LineIndexName(IdentityOf(path));
}

std::vector<BYTE> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<BYTE>(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::string& path, const std::vector<BYTE>& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// Overwrites bytes in place: the size stays, the times move.
void Overwrite(const std::string& path, std::size_t offset, const std::string& bytes) {
  int fd = open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset)),
            static_cast<ssize_t>(bytes.size()));
  close(fd);
}

// Puts the modification time back as it was: only the change time still tells.
void SetModified(const std::string& path, const FileIdentity& was) {
  timespec times[2] = {{0, UTIME_OMIT}, {was.modifiedSeconds, was.modifiedNanoseconds}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

class LineIndexTest : public DocTest {
 protected:
  void SetUp() override {
    DocTest::SetUp();
    ASSERT_NE(WinInitialize(0), 0u);
    WinCreateMsgQueue(1, 0);
    PlatformSetMessageBoxResponder([this](const MessageBoxRequest& r) {
      boxes.push_back(r.text);
      return MBID_OK;
    });
    std::filesystem::remove_all(CacheFolder());
    // Small files get an index, as large ones do, and files just written are read
    // as if they had last changed long ago.
    lineIndexSettings = LineIndexSettings{};
    lineIndexSettings.minimumFileSize = 1;
    PlatformAdvanceClock(std::chrono::seconds(10));
    // The texts compared carry the file's line numbers, which the index keeps.
    displayOptions.lineNumbers = 1;
  }
  void TearDown() override {
    CloseDocument(document);
    PlatformSetMessageBoxResponder({});
    lineIndexSettings = LineIndexSettings{};
    PlatformResetClock();
    std::filesystem::remove_all(CacheFolder());
    DocTest::TearDown();
  }

  // Opens path as the viewer does; records whether reading went on after the open.
  void Open(const std::string& path) {
    ASSERT_EQ(OpenDocument(document, nullptr, path.c_str()), 1);
    readAtOpen = document.ReaderActive.IsSet();
    blocksAtOpen = fileBuffer.availableBlocks.load();
    linesAtOpen = fileBuffer.totalLines.load();
    ASSERT_TRUE(PlatformRunUntil(
        [this] { return document.readerThreadId == 0 && !document.ReaderActive.IsSet(); }, 20000));
  }
  // Blocks not in memory once reading has ended: none after a read (the tests'
  // memory budget holds their files), all but those the open checked when the
  // blocks were laid out from an index, until they are shown.
  std::size_t DiscardedBlocks() {
    std::size_t count = 0;
    for (std::size_t i = 0; i < fileBuffer.availableBlocks.load(); ++i)
      count += MAKEP(BlockEntry(fileBuffer, i)->dataSegment) == nullptr;
    return count;
  }
  // Every line text and dump row of path as a read without an index gives them.
  std::vector<std::string> FreshTexts(const std::string& path) {
    LineIndexSettings kept = lineIndexSettings;
    lineIndexSettings.minimumFileSize = UINT64_MAX;
    Open(path);
    std::vector<std::string> texts = AllTexts();
    CloseDocument(document);
    lineIndexSettings = kept;
    return texts;
  }
  std::string Indexed(const std::string& bytes) {
    std::string path = WriteFile(bytes);
    Open(path);
    CloseDocument(document);
    EXPECT_TRUE(std::filesystem::exists(IndexPathOf(path)));
    return path;
  }
  LineIndex IndexOf(const std::string& path) {
    std::vector<BYTE> bytes = ReadBytes(IndexPathOf(path));
    LineIndex index{};
    EXPECT_TRUE(DecodeLineIndex(bytes.data(), bytes.size(), &index));
    return index;
  }

  std::vector<std::string> boxes;
  bool readAtOpen = false;
  std::size_t blocksAtOpen = 0;  // 0 when the first block came too late for the open
  LineCount linesAtOpen{};
};

TEST_F(LineIndexTest, AKeptIndexMakesTheWholeFileKnownAtOnceAndEveryLineAsRead) {
  std::string path = WriteFile(Content(600000, 1));
  Open(path);
  std::vector<std::string> fresh = AllTexts();
  std::size_t blocks = fileBuffer.availableBlocks.load();
  LineCount lines = fileBuffer.totalLines.load();
  LineCount fileLines = fileBuffer.fileLinesAvailable.load();
  ASSERT_LT(fileLines, lines) << "lines longer than a piece";
  char longest[LINE_TEXT_BUFFER_SIZE];
  std::string freshLongest(longest, QueryLongestLine(fileBuffer, longest));
  CloseDocument(document);
  ASSERT_GT(blocks, 5u);
  struct stat folder;
  ASSERT_EQ(stat(CacheFolder().c_str(), &folder), 0);
  EXPECT_EQ(folder.st_mode & 0777, 0700u);

  Open(path);
  if (blocksAtOpen > 0) {
    EXPECT_FALSE(readAtOpen);
    EXPECT_EQ(blocksAtOpen, blocks);
    EXPECT_EQ(linesAtOpen, lines);
  }
  EXPECT_EQ(fileBuffer.linesAvailable.load(), lines);
  EXPECT_EQ(fileBuffer.fileLinesAvailable.load(), fileLines);
  EXPECT_EQ(fileBuffer.availableBlocks.load(), blocks);
  EXPECT_GE(DiscardedBlocks(), blocks - 2)
      << "only the first block and the longest line's are read";
  EXPECT_EQ(std::string(longest, QueryLongestLine(fileBuffer, longest)), freshLongest);
  EXPECT_EQ(AllTexts(), fresh);
  EXPECT_TRUE(posted.empty());
  EXPECT_TRUE(boxes.empty());
}

TEST_F(LineIndexTest, AGrownFileKeepsTheIndexedPartAndReadsTheRest) {
  std::string before = Content(400000, 2);
  std::string path = Indexed(before);
  std::size_t indexedBlocks = IndexOf(path).blocks.size();
  std::ofstream(path, std::ios::binary | std::ios::app) << Content(300000, 3);

  Open(path);
  EXPECT_GE(DiscardedBlocks(), indexedBlocks - 3) << "the indexed part is not read again";
  std::vector<std::string> grown = AllTexts();
  CloseDocument(document);
  EXPECT_EQ(IndexOf(path).file.size, before.size() + 300000) << "the index follows the file";
  EXPECT_EQ(FreshTexts(path), grown);
  EXPECT_TRUE(posted.empty());
}

// What the file's identity shows: each change leads to a read as if no index
// were kept, with the file's present lines.
TEST_F(LineIndexTest, AChangedFileIsReadAnew) {
  struct Case {
    const char* name;
    std::function<void(const std::string& path, std::size_t size)> change;
  } cases[] = {
      {"another file of the same size under the name",
       [this](const std::string& path, std::size_t size) {
         std::string other = WriteFile(Content(size, 9));
         std::filesystem::rename(other, path);
       }},
      {"the first block changed",
       [](const std::string& path, std::size_t) { Overwrite(path, 10, "\n\n\n"); }},
      {"the last block changed, its time put back",
       [](const std::string& path, std::size_t size) {
         FileIdentity was = IdentityOf(path);
         Overwrite(path, size - 100, "\n\n\n");
         SetModified(path, was);
       }},
      {"a middle block changed, its time put back",
       [](const std::string& path, std::size_t size) {
         FileIdentity was = IdentityOf(path);
         Overwrite(path, size / 2, "XYZ");
         SetModified(path, was);
       }},
      {"the file cut shorter",
       [](const std::string& path, std::size_t size) {
         std::filesystem::resize_file(path, size - 70000);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = Indexed(Content(400000, 4));
    c.change(path, 400000);
    std::vector<std::string> fresh = FreshTexts(path);
    Open(path);
    EXPECT_EQ(DiscardedBlocks(), 0u) << "no block laid out from the index";
    EXPECT_EQ(AllTexts(), fresh);
    CloseDocument(document);
  }
  EXPECT_TRUE(posted.empty());
}

// What the index itself checks, for a change the file's times do not show (one
// within their resolution): the index's identity is made the file's present one.
TEST_F(LineIndexTest, TheBlocksAnIndexChecksCatchAChangeTheTimesMiss) {
  struct Case {
    const char* name;
    std::size_t offset;  // in a file of 400000 bytes
    const char* bytes;   // "" overwrites one byte that is no line end with a NUL
    bool indexUsed;
    bool readError;  // showing the changed block fails: its lines no longer split so
  } cases[] = {
      {"the first block, its lines as long as before", 10, "", false, false},
      {"the last block, its lines as long as before", 399900, "", false, false},
      {"a middle block, its lines split otherwise", 200000, "\n\n\n", true, true},
      // The blind spot: a middle block whose lines keep their lengths shows its
      // present bytes under the numbers the index gave.
      {"a middle block, its lines as long as before", 200000, "", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string original = Content(400000, 5);
    std::string path = Indexed(original);
    std::size_t at = c.offset;
    std::string bytes = c.bytes;
    if (bytes.empty()) {
      while (original[at] == '\n' || original[at] == '\r') ++at;
      bytes = std::string(1, '\0');
    }
    Overwrite(path, at, bytes);
    LineIndex index = IndexOf(path);
    index.file = IdentityOf(path);
    std::vector<BYTE> encoded = EncodeLineIndex(index);
    WriteBytes(IndexPathOf(path), encoded);

    posted.clear();
    Open(path);
    EXPECT_EQ(DiscardedBlocks() > 0, c.indexUsed);
    std::vector<std::string> texts = AllTexts();
    bool failed = !posted.empty();
    EXPECT_EQ(failed, c.readError);
    if (failed) {
      EXPECT_EQ(posted[0], UM_READERROR);
    }
    CloseDocument(document);
    if (!failed) {
      EXPECT_EQ(texts, FreshTexts(path));
    }
  }
}

// A change within the times' resolution after the index was made would not show:
// the index of a file read just after it changed serves only a file that grew.
TEST_F(LineIndexTest, AnIndexOfAFileReadJustAfterItChangedIsNotTakenForAnUnchangedFile) {
  PlatformAdvanceClock(-std::chrono::seconds(20));
  std::string path = Indexed(Content(300000, 14));
  EXPECT_FALSE(IndexOf(path).settled);
  Open(path);
  EXPECT_EQ(DiscardedBlocks(), 0u);
  CloseDocument(document);
  std::ofstream(path, std::ios::binary | std::ios::app) << Content(100000, 15);
  Open(path);
  EXPECT_GT(DiscardedBlocks(), 0u);
}

LineIndex SoundIndex() {
  LineIndex index{};
  index.file = {1, 2, 0, 3, 4, 5, 6};
  index.settled = true;
  index.firstBlockSum = 0x12345678;
  index.lastBlockSum = 0x9abcdef0;
  // The second block ends inside a line, which the third goes on with.
  index.blocks = {{CHUNK_SIZE - 10, 900, 200, 900, false},
                  {CHUNK_SIZE, 300, 255, 298, true},
                  {1000, 40, 80, 39, false}};
  for (const IndexedBlock& b : index.blocks) index.file.size += b.byteCount;
  return index;
}

TEST(LineIndexFormat, AnIndexReadsBackAsWritten) {
  LineIndex index = SoundIndex();
  std::vector<BYTE> bytes = EncodeLineIndex(index);
  LineIndex read{};
  ASSERT_TRUE(DecodeLineIndex(bytes.data(), bytes.size(), &read));
  EXPECT_EQ(read.file, index.file);
  EXPECT_EQ(read.settled, index.settled);
  EXPECT_EQ(read.firstBlockSum, index.firstBlockSum);
  EXPECT_EQ(read.lastBlockSum, index.lastBlockSum);
  ASSERT_EQ(read.blocks.size(), index.blocks.size());
  for (std::size_t i = 0; i < read.blocks.size(); ++i) {
    EXPECT_EQ(read.blocks[i].byteCount, index.blocks[i].byteCount);
    EXPECT_EQ(read.blocks[i].lineCount, index.blocks[i].lineCount);
    EXPECT_EQ(read.blocks[i].longestLength, index.blocks[i].longestLength);
    EXPECT_EQ(read.blocks[i].fileLines, index.blocks[i].fileLines);
    EXPECT_EQ(read.blocks[i].endsInLine, index.blocks[i].endsInLine);
  }
}

TEST(LineIndexFormat, ACutOrDamagedIndexIsRefused) {
  std::vector<BYTE> bytes = EncodeLineIndex(SoundIndex());
  LineIndex read{};
  for (std::size_t size = 0; size < bytes.size(); ++size)
    EXPECT_FALSE(DecodeLineIndex(bytes.data(), size, &read)) << "cut to " << size;
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    std::vector<BYTE> damaged = bytes;
    damaged[at] ^= 0x20;
    EXPECT_FALSE(DecodeLineIndex(damaged.data(), damaged.size(), &read)) << "byte " << at;
  }
  std::vector<BYTE> longer = bytes;
  longer.push_back(0);
  EXPECT_FALSE(DecodeLineIndex(longer.data(), longer.size(), &read));
  EXPECT_TRUE(read.blocks.empty()) << "a refused index leaves nothing behind";
}

// Sound checksums over what cannot be a block table of the file.
TEST(LineIndexFormat, AnIndexWhoseTableCannotBeTheFilesIsRefused) {
  struct Case {
    const char* name;
    std::function<void(LineIndex*)> spoil;
  } cases[] = {
      {"no block", [](LineIndex* x) { x->blocks.clear(), x->file.size = 0; }},
      {"a block larger than a chunk", [](LineIndex* x) { x->blocks[1].byteCount = 70000; }},
      {"an empty block", [](LineIndex* x) { x->blocks[2].byteCount = 0; }},
      {"a block without lines", [](LineIndex* x) { x->blocks[2].lineCount = 0; }},
      {"more lines than bytes", [](LineIndex* x) { x->blocks[2].lineCount = 1001; }},
      {"a line longer than a line can be", [](LineIndex* x) { x->blocks[2].longestLength = 256; }},
      {"lines too short for the bytes", [](LineIndex* x) { x->blocks[2].longestLength = 20; }},
      {"a short block before the last", [](LineIndex* x) { x->blocks[0].byteCount = 30000; }},
      {"more file lines than pieces", [](LineIndex* x) { x->blocks[0].fileLines = 901; }},
      {"no file line after a line end", [](LineIndex* x) { x->blocks[1].fileLines = 0; }},
      {"a file line at a continued piece", [](LineIndex* x) { x->blocks[2].fileLines = 40; }},
      {"blocks that end before the file", [](LineIndex* x) { ++x->file.size; }},
      {"blocks that end after the file", [](LineIndex* x) { --x->file.size; }},
  };
  for (const Case& c : cases) {
    LineIndex index = SoundIndex();
    c.spoil(&index);
    std::vector<BYTE> bytes = EncodeLineIndex(index);
    LineIndex read{};
    EXPECT_FALSE(DecodeLineIndex(bytes.data(), bytes.size(), &read)) << c.name;
  }
}

TEST_F(LineIndexTest, ADamagedIndexFileIsIgnoredAndReplaced) {
  std::string path = Indexed(Content(300000, 6));
  std::vector<std::string> fresh = FreshTexts(path);
  std::vector<BYTE> bytes = ReadBytes(IndexPathOf(path));
  bytes.resize(bytes.size() / 2);
  WriteBytes(IndexPathOf(path), bytes);
  Open(path);
  EXPECT_EQ(DiscardedBlocks(), 0u);
  EXPECT_EQ(AllTexts(), fresh);
  CloseDocument(document);
  EXPECT_EQ(IndexOf(path).file, IdentityOf(path));
  EXPECT_TRUE(boxes.empty());
}

TEST_F(LineIndexTest, TheCacheKeepsTheLastUsedIndexesWithinItsBound) {
  std::string a = Indexed(Content(300000, 7));
  std::string b = Indexed(Content(300000, 8));
  std::uintmax_t size = std::filesystem::file_size(IndexPathOf(a));
  ASSERT_EQ(std::filesystem::file_size(IndexPathOf(b)), size);
  // a was used before b; opening a again makes it the last used.
  FileIdentity now = IdentityOf(a);
  for (auto [path, age] : {std::pair{a, 20}, std::pair{b, 10}}) {
    timespec times[2] = {{0, UTIME_OMIT}, {now.changedSeconds - age, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, IndexPathOf(path).c_str(), times, 0), 0);
  }
  Open(a);
  CloseDocument(document);

  lineIndexSettings.cacheBound = 2 * size + size / 2;
  std::string c = Indexed(Content(300000, 10));
  EXPECT_TRUE(std::filesystem::exists(IndexPathOf(a)));
  EXPECT_FALSE(std::filesystem::exists(IndexPathOf(b)));
  EXPECT_TRUE(std::filesystem::exists(IndexPathOf(c)));

  // An index larger than the whole cache is not kept at all.
  lineIndexSettings.cacheBound = size / 2;
  std::string d = WriteFile(Content(300000, 11));
  Open(d);
  CloseDocument(document);
  EXPECT_FALSE(std::filesystem::exists(IndexPathOf(d)));
}

TEST_F(LineIndexTest, ACacheThatCannotBeMadeOnlyMeansNoIndex) {
  std::string cache = getenv("XDG_CACHE_HOME");
  std::string blocked = directory + "/not-a-folder";
  std::ofstream(blocked) << "x";
  setenv("XDG_CACHE_HOME", blocked.c_str(), 1);
  std::string path = WriteFile(Content(300000, 12));
  Open(path);
  CloseDocument(document);
  Open(path);
  EXPECT_EQ(DiscardedBlocks(), 0u);
  EXPECT_TRUE(boxes.empty());
  CloseDocument(document);
  setenv("XDG_CACHE_HOME", cache.c_str(), 1);
  EXPECT_FALSE(std::filesystem::exists(IndexPathOf(path)));
}

TEST_F(LineIndexTest, ASmallFileGetsNoIndex) {
  lineIndexSettings = LineIndexSettings{};
  std::string path = WriteFile(Content(300000, 13));
  Open(path);
  CloseDocument(document);
  EXPECT_FALSE(std::filesystem::exists(CacheFolder()));
}

// A file cut shorter while it is followed loses its index at once: grown again
// past its old size, its first and last indexed blocks may read as before while
// the blocks between them no longer split as the index says.
TEST_F(LineIndexTest, ATruncationSeenWhileFollowingDropsTheKeptIndex) {
  std::string bytes;
  for (int i = 0; bytes.size() < 300000; ++i) bytes += "line " + std::to_string(i) + "\n";
  std::string path = WriteFile(bytes);
  Open(path);
  ASSERT_TRUE(std::filesystem::exists(IndexPathOf(path)));
  std::filesystem::resize_file(path, 1000);
  EXPECT_TRUE(PlatformRunUntil([&] { return !std::filesystem::exists(IndexPathOf(path)); }, 20000));
}

}  // namespace

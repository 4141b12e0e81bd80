// Files: only regular files open for reading, without blocking; positioned reads
// leave the file position alone; 64-bit positions; the file a name names.
#include "platform/files.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Drives the file calls against real files under /tmp and checks both their results and what they
// store through their out parameters. The fixture gives each of its tests a fresh folder and
// removes it with its contents afterwards, so no test sees another's files. The reading tests open
// with the two flag sets below, while the writing test passes its own. The identity test stands
// outside the fixture and clears up its folder itself.
constexpr ULONG ACTION = OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW;
constexpr ULONG MODE = OPEN_FLAGS_FAIL_ON_ERROR | OPEN_SHARE_DENYNONE | OPEN_ACCESS_READONLY;

class FilesTest : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/scanlet-files-XXXXXX";
    directory = mkdtemp(pattern);
  }
  void TearDown() override { std::filesystem::remove_all(directory); }
  std::string directory;
};

TEST_F(FilesTest, OnlyRegularFilesOpenForReading) {
  std::string fifo = directory + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  HFILE file = 99;
  ULONG action = 0;
  // A FIFO without a writer would block a plain open.
  EXPECT_FALSE(DosOpen(fifo.c_str(), &file, &action, 0, 0, ACTION, MODE));
  // The handle starts as 99, so this shows that a failed open stores 0 rather than leaving the old
  // value.
  EXPECT_EQ(file, 0u);
  EXPECT_FALSE(DosOpen(directory.c_str(), &file, &action, 0, 0, ACTION, MODE));
  EXPECT_FALSE(DosOpen("/dev/null", &file, &action, 0, 0, ACTION, MODE));
  EXPECT_FALSE(DosOpen((directory + "/missing").c_str(), &file, &action, 0, 0, ACTION, MODE));
  EXPECT_FALSE(std::filesystem::exists(directory + "/missing"));
}

TEST_F(FilesTest, ReadsAndPositions) {
  std::string path = directory + "/data";
  std::ofstream(path) << "0123456789";
  HFILE file = 0;
  ULONG action = 0;
  ASSERT_TRUE(DosOpen(path.c_str(), &file, &action, 0, 0, ACTION, MODE));
  EXPECT_EQ(action, FILE_EXISTED);
  FileOffset position{0};
  ASSERT_TRUE(DosChgFilePtr(file, 0, FILE_END, &position));
  EXPECT_EQ(position, FileOffset{10});
  ASSERT_TRUE(DosChgFilePtr(file, 2, FILE_BEGIN, &position));
  char buffer[16] = {};
  ULONG got = 0;
  // Ten bytes are asked for at offset 7 of a 10-byte file: the read succeeds with the 3 that
  // remain.
  ASSERT_TRUE(DosReadAt(file, FileOffset{7}, buffer, 10, &got));
  EXPECT_EQ(std::string(buffer, got), "789");
  ASSERT_TRUE(DosRead(file, buffer, 3, &got));  // the positioned read did not move it
  EXPECT_EQ(std::string(buffer, got), "234");
  // Seeking to 2 and reading 3 bytes left the position at 5, so one back is 4.
  ASSERT_TRUE(DosChgFilePtr(file, -1, FILE_CURRENT, &position));
  EXPECT_EQ(position, FileOffset{4});
  // A position cut to 32 bits would come back as 0 here. Seeking past the end succeeds, and a read
  // there succeeds with 0 bytes.
  ASSERT_TRUE(DosChgFilePtr(file, std::int64_t{5} << 32, FILE_BEGIN, &position));
  EXPECT_EQ(position, FileOffset{std::uint64_t{5} << 32});
  ASSERT_TRUE(DosRead(file, buffer, 3, &got));
  EXPECT_EQ(got, 0u);
  EXPECT_TRUE(DosClose(file));
  EXPECT_FALSE(DosRead(0, buffer, 1, &got));
}

TEST_F(FilesTest, WritingCreatesAndReplaces) {
  std::string path = directory + "/out";
  HFILE file = 0;
  ULONG action = 0;
  ASSERT_TRUE(DosOpen(path.c_str(), &file, &action, 0, 0,
                      OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_REPLACE_IF_EXISTS,
                      OPEN_ACCESS_WRITEONLY));
  EXPECT_EQ(action, FILE_CREATED);
  ULONG written = 0;
  EXPECT_TRUE(DosWrite(file, "abc", 3, &written));
  EXPECT_EQ(written, 3u);
  DosClose(file);
  EXPECT_EQ(std::filesystem::file_size(path), 3u);
}

TEST(PathIdentityTest, TellsWhichFileANameNames) {
  char pattern[] = "/tmp/scanlet-identity-XXXXXX";
  std::string directory = mkdtemp(pattern);
  std::string a = directory + "/a";
  std::ofstream(a) << "a";
  FileIdentity first{}, second{};
  ASSERT_TRUE(DosQueryPathIdentity(a.c_str(), &first));
  std::filesystem::rename(a, directory + "/b");
  EXPECT_FALSE(DosQueryPathIdentity(a.c_str(), &second));
  std::ofstream(a) << "new";
  ASSERT_TRUE(DosQueryPathIdentity(a.c_str(), &second));
  // The first file lives on as b and so keeps its inode, which the new a therefore cannot have
  // been given.
  EXPECT_NE(first.inode, second.inode);
  EXPECT_EQ(second.size, 3u);
  std::filesystem::remove_all(directory);
}

}  // namespace

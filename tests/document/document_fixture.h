// Test fixture of the document: temporary files loaded into the file buffer the
// way the reader thread loads them, and posted messages recorded.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "document/document.h"
#include "document/file_buffer.h"
#include "settings/options.h"

class DocTest : public testing::Test {
 public:
  static std::vector<ULONG> posted;  // messages SelectBlock posted

 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes bytes to a fresh temporary file and returns its path.
  std::string WriteFile(const std::string& bytes);
  // Opens path as the document and reads it block by block as the reader
  // thread does; returns the blocks built.
  std::size_t Load(const std::string& path);
  std::size_t LoadBytes(const std::string& bytes) { return Load(WriteFile(bytes)); }

  // Line n and dump row r, numbered as plain integers for the tables of cases.
  std::string LineText(std::int64_t n);
  std::string RowText(std::int64_t r);
  // Every line text and every dump row of the document, in order.
  std::vector<std::string> AllTexts();

  Document document;
  FileBuffer& fileBuffer = document.fileBuffer;
  std::string directory;
  int fileCount = 0;
};

// Test fixture of documents opened as the main window opens them: a frame and a
// client of their own that keep the document's messages, message boxes answered
// OK and kept, and a temporary folder for the files.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "document/document.h"
#include "platform/testing.h"

class DocumentWindowTest : public testing::Test {
 public:
  struct Posted {
    ULONG msg;
    MPARAM mp1;
  };
  static std::vector<Posted> received;  // the document's messages to the client

 protected:
  // name tells the temporary folder apart from other fixtures'.
  explicit DocumentWindowTest(const char* name) : name(name) {}
  void SetUp() override;
  void TearDown() override;

  std::string MakeFile(const std::string& fileName, const std::string& bytes);
  // A file of a new name.
  std::string MakeFile(const std::string& bytes);
  // Until the reader has ended: its last messages are posted after it has let
  // the counts go, so the thread itself is waited for before they are looked at.
  bool WaitUntilRead();
  int Count(ULONG msg);

  Document document;
  FileBuffer& fileBuffer = document.fileBuffer;
  HWND frame = nullptr;
  HWND client = nullptr;
  std::vector<MessageBoxRequest> boxes;
  std::filesystem::path dir;

 private:
  const char* name;
  int files = 0;
};

// The fixture of documents opened in a window of their own.
#include "tests/document/document_window_fixture.h"

#include <unistd.h>

#include <cstdint>
#include <fstream>

#include "document/document_loader.h"
#include "document/messages.h"
#include "platform/memory.h"
#include "platform/resources.h"
#include "resources/resources.h"
#include "settings/options.h"

// Gives each test a real frame and client window, so a document opened in them can post messages
// and raise boxes without a user. ClientProc stores the document's messages here, in a static
// because a window procedure has no fixture to reach, while the responder stores the boxes. Tests
// make a file, open it, call WaitUntilRead and then look at both records.
std::vector<DocumentWindowTest::Posted> DocumentWindowTest::received;

namespace {

MRESULT ClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  // The range is taken by number: a message outside it gets default handling and is not recorded.
  if (msg >= UM_EXTENDSELECTION && msg <= UM_DECODESTOPPED) {
    DocumentWindowTest::received.push_back({msg, mp1});
    if (msg == UM_CLOSESTATUS) WinDestroyWindow(HWNDFROMMP(mp1));
    return 0;
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace

void DocumentWindowTest::SetUp() {
  ASSERT_NE(WinInitialize(0), 0u);
  WinCreateMsgQueue(1, 0);
  DosRegisterResources(&ProgramResources());
  WinRegisterClass(1, "DocumentTestClient", ClientProc, 0, 0);
  ULONG flags = FCF_TITLEBAR;
  frame = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, "DocumentTestClient", "t", 0,
                             NULLHANDLE, 0, &client);
  WinSetWindowPos(frame, nullptr, 0, 0, 600, 400, SWP_SIZE | SWP_MOVE);
  SetDocumentWindows(document, frame, client);
  // The texts these tests read are the plain ones, whatever a test before set.
  displayOptions = DisplayOptions{};
  displayOptions.displayMode = DISPLAY_TEXT;
  // Answering at once keeps a box from blocking the test. The lambda holds this, so TearDown has
  // to remove it before the fixture goes.
  PlatformSetMessageBoxResponder([this](const MessageBoxRequest& r) {
    boxes.push_back(r);
    return MBID_OK;
  });
  // The process id keeps test programs running side by side out of each other's folder.
  dir = std::filesystem::temp_directory_path() /
        ("scanlet-" + std::string(name) + "-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  received.clear();
}

void DocumentWindowTest::TearDown() {
  CloseDocument(document);
  // Delivers what closing has posted while the frame and the responder still exist.
  PlatformRunUntilIdle();
  PlatformSetMessageBoxResponder({});
  DosSetMemoryBudget(std::uint64_t(1) << 30);
  WinDestroyWindow(frame);
  std::filesystem::remove_all(dir);
}

std::string DocumentWindowTest::MakeFile(const std::string& fileName, const std::string& bytes) {
  std::string path = (dir / fileName).string();
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

std::string DocumentWindowTest::MakeFile(const std::string& bytes) {
  return MakeFile("file" + std::to_string(++files), bytes);
}

bool DocumentWindowTest::WaitUntilRead() {
  // Runs the message loop while waiting, and returns false if the reader is still active when the
  // limit of 60000 is reached.
  if (!PlatformRunUntil(
          [this] { return document.readerThreadId == 0 && !document.ReaderActive.IsSet(); }, 60000))
    return false;
  StopReader(document);
  return true;
}

int DocumentWindowTest::Count(ULONG msg) {
  int n = 0;
  // Adds 1 per match. The record grows over several opens, so a test counting per file clears it
  // first.
  for (const Posted& p : received) n += p.msg == msg;
  return n;
}

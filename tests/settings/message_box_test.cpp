// The one message-box helper: the string and its argument cut to the box's room,
// the system's reason whole on a second line, the program's title as caption.
#include "settings/message_box.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/failure_reason.h"
#include "platform/resources.h"
#include "platform/testing.h"
#include "resources/ids.h"
#include "resources/resources.h"

namespace {

// Each row calls one of the two helpers while a responder stands in for the user, recording the
// request and answering it. The recorded text, caption and style are then compared with the row.
TEST(MessageBoxTest, CutsTheFirstLineToItsRoomAndKeepsTheReasonWhole) {
  DosRegisterResources(&ProgramResources());
  std::vector<MessageBoxRequest> boxes;
  PlatformSetMessageBoxResponder([&](const MessageBoxRequest& r) {
    boxes.push_back(r);
    return MBID_RETRY;
  });
  const std::string name(200, 'n');
  const std::string opening = "Cannot open " + name;
  const std::string reason = "No such file or directory";
  const struct {
    bool failure;
    const char* argument;
    // The size counts the terminator: 176 leaves 175 characters of the 212 in the opening text.
    ULONG textSize;
    std::string text;
  } cases[] = {
      {false, name.c_str(), MESSAGE_TEXT_SIZE, opening.substr(0, 79)},
      {false, name.c_str(), 176, opening.substr(0, 175)},
      {false, nullptr, MESSAGE_TEXT_SIZE, "Cannot open "},
      {true, name.c_str(), MESSAGE_TEXT_SIZE, opening.substr(0, 79) + "\n" + reason},
      {true, "a.txt", 176, "Cannot open a.txt\n" + reason},
  };
  for (const auto& c : cases) {
    boxes.clear();
    // Set for the plain rows too, which shows that ShowMessageBox adds no reason even when one is
    // present.
    SetFailureReason(ENOENT);
    ULONG style = MB_OKCANCEL | MB_ICONEXCLAMATION;
    ULONG answer = c.failure
                       ? ShowFailureBox(nullptr, IDS_CANNOTOPEN, c.argument, style, c.textSize)
                       : ShowMessageBox(nullptr, IDS_CANNOTOPEN, c.argument, style, c.textSize);
    // Retry is no button of an MB_OKCANCEL box, so getting it back shows the answer is passed
    // through untouched.
    EXPECT_EQ(answer, MBID_RETRY);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, c.text);
    EXPECT_EQ(boxes[0].caption, "Scanlet");
    EXPECT_EQ(boxes[0].style, style);
  }
  ClearFailureReason();
  // The responder refers to the local boxes, so it must be gone before the test returns.
  PlatformSetMessageBoxResponder({});
}

}  // namespace

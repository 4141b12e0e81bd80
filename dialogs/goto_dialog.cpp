// The Go To dialog: reads what was typed and stays open with a message while it
// names no place in the file, so that nothing changes until it does.
#include "dialogs/goto_dialog.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "dialogs/entry_dialog.h"
#include "document/file_buffer.h"
#include "platform/dialog.h"
#include "platform/graphics.h"
#include "platform/resources.h"
#include "resources/dialog_templates_goto.h"
#include "resources/ids.h"
#include "settings/message_box.h"

namespace {

// The entry field's limit and the size of Accept's buffer both come from this, so a change here
// keeps the two in step.
constexpr int TEXT_LIMIT = 40;

// The value of digits in base (10 or 16), all of them digits of it; false when
// there are none, another character, or more than 64 bits.
bool ReadNumber(const std::string& digits, int base, std::uint64_t* value) {
  if (digits.empty()) return false;
  std::uint64_t v = 0;
  for (char c : digits) {
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (base == 16 && std::isxdigit(static_cast<unsigned char>(c)))
      d = std::toupper(static_cast<unsigned char>(c)) - 'A' + 10;
    else
      return false;
    // Tested before multiplying, because the unsigned product would wrap silently. In base 10,
    // 18446744073709551615 passes, and the same number ending in 6 is refused at its last digit.
    if (v > (UINT64_MAX - static_cast<std::uint64_t>(d)) / static_cast<std::uint64_t>(base))
      return false;
    v = v * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(d);
  }
  *value = v;
  return true;
}

bool ReadOffset(const std::string& text, std::uint64_t* offset) {
  // A bare "0x" is too short for this branch and fails as a decimal number at the x.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
    return ReadNumber(text.substr(2), 16, offset);
  if (text.find(':') != std::string::npos) {
    // The dump's address: hexadecimal groups, four digits each after the first
    // (fewer are read as if zeros led them).
    std::uint64_t value = 0;
    std::size_t start = 0;
    for (bool first = true;; first = false) {
      std::size_t colon = text.find(':', start);
      std::string group = text.substr(start, colon == std::string::npos ? colon : colon - start);
      std::uint64_t part = 0;
      // An empty group, as in "12:" or ":12", fails in ReadNumber. The shift test refuses a value
      // whose top 16 bits are in use, since the next shift would lose them.
      if ((!first && group.size() > 4) || !ReadNumber(group, 16, &part) || value >> 48)
        return false;
      // Later groups have at most 16 bits, so the OR never overlaps: "1234:5678" gives 0x12345678
      // and "1:2" gives 0x10002.
      value = first ? part : value << 16 | part;
      if (colon == std::string::npos) break;
      start = colon + 1;
    }
    *offset = value;
    return true;
  }
  return ReadNumber(text, 10, offset);
}

// The target's kind stays NONE; Accept recognises a refusal by a nonzero errorId alone.
GoToAnswer Refused(ULONG id, std::string argument = {}) {
  GoToAnswer answer;
  answer.errorId = id;
  answer.argument = std::move(argument);
  return answer;
}

// Null and all-blank text both come back empty, which ReadNumber then refuses.
std::string Trimmed(const char* text) {
  std::string s = text ? text : "";
  std::size_t first = s.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

}  // namespace

GoToAnswer ReadGoToText(const char* typed, bool hex, const GoToLimits& limits) {
  const ULONG unread = hex ? IDS_GOTONOOFFSET : IDS_GOTONOLINE;
  // Guarded because fileSize - 1 would wrap for an empty file.
  const std::string lastByte = limits.fileSize > 0 ? std::to_string(limits.fileSize - 1) : "0";
  std::string text = Trimmed(typed);
  GoToAnswer answer;
  std::uint64_t value = 0;
  // Tested ahead of the display, so a percentage works in both. The number is trimmed again, which
  // lets "50 %" through.
  if (!text.empty() && text.back() == '%') {
    if (!ReadNumber(Trimmed(text.substr(0, text.size() - 1).c_str()), 10, &value))
      return Refused(unread);
    if (value > 100) return Refused(IDS_GOTOPERCENTRANGE);
    if (limits.fileSize == 0) return Refused(IDS_GOTOOFFSETRANGE, lastByte);
    // 100% is the last byte, so that it names a place in the file.
    std::uint64_t at = limits.fileSize / 100 * value + limits.fileSize % 100 * value / 100;
    // Whole hundreds and the remainder are scaled separately, so fileSize is never multiplied as a
    // whole and cannot overflow. For 250 bytes, 50% is 2 * 50 + 50 * 50 / 100 = 125; 100% gives
    // 250, which is cut to 249.
    answer.target = {GoToKind::OFFSET, std::min(limits.fileSize - 1, at)};
    return answer;
  }
  if (hex) {
    if (!ReadOffset(text, &value)) return Refused(unread);
    // Offsets count from 0, so the size itself is already out of range, and an empty file refuses
    // every offset.
    if (value >= limits.fileSize) return Refused(IDS_GOTOOFFSETRANGE, lastByte);
    answer.target = {GoToKind::OFFSET, value};
    return answer;
  }
  if (!ReadNumber(text, 10, &value)) return Refused(unread);
  if (value == 0 || (value > limits.fileLines && !limits.reading))
    return Refused(IDS_GOTOLINERANGE, std::to_string(limits.fileLines));
  answer.target = {GoToKind::LINE, value};
  return answer;
}

namespace {

void SetText(HWND dlg, USHORT id, ULONG stringId) {
  char text[MESSAGE_TEXT_SIZE];
  WinLoadString(WinQueryAnchorBlock(dlg), NULLHANDLE, stringId, sizeof text, text);
  WinSetDlgItemText(dlg, id, text);
}

void InitDialog(HWND dlg, GoToRequest& request) {
  SetText(dlg, IDT_GOTOPROMPT, request.hex ? IDS_GOTOOFFSETPROMPT : IDS_GOTOLINEPROMPT);
  SetText(dlg, IDT_GOTOHINT, request.hex ? IDS_GOTOOFFSETHINT : IDS_GOTOLINEHINT);
  InitEntryDialog(dlg, &request, IDE_GOTOTEXT, TEXT_LIMIT);
}

void Accept(HWND dlg, GoToRequest& request) {
  char text[TEXT_LIMIT + 1] = "";
  WinQueryDlgItemText(dlg, IDE_GOTOTEXT, sizeof text, text);
  const FileBuffer& fb = *request.fileBuffer;
  // The line count and size are loaded afresh at each OK, whereas reading is the value the request
  // carries.
  GoToLimits limits{static_cast<std::uint64_t>(fb.fileLinesAvailable.load().value()),
                    fb.fileSize.load().value(), request.reading};
  GoToAnswer answer = ReadGoToText(text, request.hex, limits);
  if (answer.errorId) {
    ShowMessageBox(dlg, answer.errorId, answer.argument.empty() ? nullptr : answer.argument.c_str(),
                   MB_OK | MB_ICONASTERISK);
    // Returning without dismissing keeps the dialog open, with request.target untouched.
    return;
  }
  request.target = answer.target;
  WinDismissDlg(dlg, DID_OK);
}

}  // namespace

// The dialog keeps only a pointer to the caller's GoToRequest, so the request must outlive it.
// Accept writes the target there before dismissing; Cancel leaves it as the caller set it.
MRESULT GOTODLG(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_INITDLG:
      InitDialog(hwnd, *static_cast<GoToRequest*>(PVOIDFROMMP(mp2)));
      return 0;
    case WM_COMMAND:
      if (EntryDialogCommand(hwnd, mp1, Accept)) return 0;
      break;
  }
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

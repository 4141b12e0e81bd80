// The Save Options dialog: shows the working settings in five groups and writes
// the groups the user ticks to the profile.
#include "dialogs/save_options_dialog.h"

#include <cstdio>
#include <cstring>

#include "dialogs/options_dialog.h"
#include "platform/dialog.h"
#include "platform/profile.h"
#include "platform/resources.h"
#include "resources/dialog_templates_options.h"
#include "resources/ids.h"
#include "settings/center_dialog.h"
#include "settings/message_box.h"
#include "settings/options.h"
#include "view/fonts.h"

namespace {

// Builds one line of text for each settings group from the working options, ticks every group, and
// on OK hands the ticks to the profile writers. The lines are pieced together by Append, which
// cuts at the buffer's end instead of overrunning it. The options themselves are only read here.
constexpr int TEXT_SIZE = 80;

// InitDialog ticks these in a loop, but Accept asks for each box by name, so a new group has to be
// added in both places.
const USHORT GROUP_BOXES[] = {IDC_SAVEFONT, IDC_SAVETABS, IDC_SAVENUMBERS, IDC_SAVEMODE,
                              IDC_SAVEPRINTER};

// Appends as much of piece as the buffer has room for.
void Append(char* buffer, int size, const char* piece) {
  std::size_t length = std::strlen(buffer);
  // A full buffer must return here, or the unsigned subtraction below could wrap to a huge count.
  if (length + 1 >= static_cast<std::size_t>(size)) return;
  // strncat writes its terminator beyond the count, hence the - 1: with size 80 and length 70, up
  // to 9 characters go in and the terminator lands in byte 79.
  std::strncat(buffer, piece, static_cast<std::size_t>(size) - length - 1);
}

void AppendString(HAB hab, char* buffer, int size, ULONG id) {
  char piece[TEXT_SIZE] = "";
  WinLoadString(hab, NULLHANDLE, id, sizeof piece, piece);
  Append(buffer, size, piece);
}

void InitDialog(HWND dlg) {
  CenterOnOwnerFrame(dlg);
  HAB hab = WinQueryAnchorBlock(dlg);
  char text[TEXT_SIZE];

  FontDescription(text, sizeof text);
  WinSetDlgItemText(dlg, IDT_SAVEFONT, text);

  // Append continues after whatever text holds, so it is emptied before each new line.
  text[0] = '\0';
  AppendString(hab, text, sizeof text, IDS_TABSPACING);
  char number[16];
  std::snprintf(number, sizeof number, " (%u)", displayOptions.tabInterval);
  Append(text, sizeof text, number);
  WinSetDlgItemText(dlg, IDT_SAVETABS, text);

  text[0] = '\0';
  AppendString(hab, text, sizeof text, IDS_LINENUMBERING);
  AppendString(hab, text, sizeof text, displayOptions.lineNumbers ? IDS_ON : IDS_OFF);
  WinSetDlgItemText(dlg, IDT_SAVENUMBERS, text);

  text[0] = '\0';
  USHORT mode = displayOptions.displayMode;
  // Hex is tested first, so a mode with both the hex and UTF-8 bits is shown as hex; with neither
  // it is shown as ASCII.
  AppendString(hab, text, sizeof text,
               (mode & DISPLAY_HEX)    ? IDS_HEXDISPLAY
               : (mode & DISPLAY_UTF8) ? IDS_UTF8DISPLAY
                                       : IDS_ASCIIDISPLAY);
  if (mode & DISPLAY_7BIT) AppendString(hab, text, sizeof text, IDS_7BIT);
  WinSetDlgItemText(dlg, IDT_SAVEMODE, text);

  for (USHORT box : GROUP_BOXES) WinSendDlgItemMsg(dlg, box, BM_SETCHECK, MPFROMSHORT(1), 0);
}

bool Ticked(HWND dlg, USHORT box) {
  return WinSendDlgItemMsg(dlg, box, BM_QUERYCHECK, 0, 0) != 0;
}

// A save that did not reach the file says so: the user would otherwise find
// the settings gone at the next start.
void Accept(HWND dlg) {
  HAB hab = WinQueryAnchorBlock(dlg);
  BOOL saved = SaveDisplayOptions(hab, Ticked(dlg, IDC_SAVEFONT), Ticked(dlg, IDC_SAVETABS),
                                  Ticked(dlg, IDC_SAVENUMBERS), Ticked(dlg, IDC_SAVEMODE));
  // The printer group is tried even when the display groups failed, and either failure clears
  // saved.
  if (Ticked(dlg, IDC_SAVEPRINTER) && !SavePrinterOptions(hab)) saved = FALSE;
  if (!saved) ShowSaveFailure(dlg);
  WinDismissDlg(dlg, 1);
}

}  // namespace

// Writes the size, face and styles of the chosen font and returns the text's length. A face or
// size index beyond the table gives an empty text and 0.
int FontDescription(char* buffer, int size) {
  if (!buffer || size <= 0) return 0;
  buffer[0] = '\0';
  if (fontChoice.faceIndex >= fontTable.faceCount || fontChoice.sizeIndex >= FONT_SIZE_SLOTS)
    return 0;
  const FontFace& face = fontTable.faces[fontChoice.faceIndex];
  char number[8];
  // Sizes are held in tenths of a point: 120 is shown as 12, and a fraction is dropped.
  std::snprintf(number, sizeof number, "%u", face.pointSize[fontChoice.sizeIndex] / 10u);
  Append(buffer, size, number);
  Append(buffer, size, " pt ");
  Append(buffer, size, fontTable.faceNames[fontChoice.faceIndex]);
  if (fontChoice.selection & FONT_BOLD) Append(buffer, size, " Bold");
  if (fontChoice.selection & FONT_ITALIC) Append(buffer, size, " Italic");
  return static_cast<int>(std::strlen(buffer));
}

void ShowSaveFailure(HWND owner) {
  ShowFailureBox(owner, IDS_CANNOTSAVEOPTIONS, PrfQueryProfileFile(), MB_OK | MB_ICONEXCLAMATION);
}

MRESULT OPTIONSAVEDLG(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_INITDLG:
      InitDialog(hwnd);
      return FALSE;
    case WM_COMMAND:
      OptionsDialogCommand(hwnd, mp1, Accept);
      return 0;
  }
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

// The Select Font dialog: picks a face and one of its sizes from the font table,
// or a size typed for it, and the Bold and Italic attributes, and makes them the
// view font.
#include "dialogs/font_dialog.h"

#include <cstdio>
#include <cstdlib>

#include "dialogs/options_dialog.h"
#include "platform/dialog.h"
#include "platform/fonts.h"
#include "platform/graphics.h"
#include "resources/dialog_templates_fonts.h"
#include "resources/ids.h"
#include "settings/center_dialog.h"
#include "settings/message_box.h"
#include "settings/options.h"
#include "view/fonts.h"

namespace {

constexpr int SIZE_TEXT_SIZE = 4;  // sizes read back have at most three digits

// The face and size picked so far; the font in use changes only at OK.
SHORT chosenFace = 0;
SHORT chosenSize = 0;

const FontFace* Face(SHORT face) {
  if (face < 0 || face >= fontTable.faceCount) return nullptr;
  return &fontTable.faces[static_cast<std::size_t>(face)];
}

// The text of a size as list 114 shows it: whole points. Empty for a slot that
// holds no size.
void SizeText(SHORT face, SHORT size, char* text, int textSize) {
  text[0] = '\0';
  const FontFace* f = Face(face);
  if (!f || size < 0 || size >= FONT_SIZE_SLOTS || f->pointSize[size] == 0) return;
  std::snprintf(text, static_cast<std::size_t>(textSize), "%d", f->pointSize[size] / 10);
}

void FillSizes(HWND dlg, SHORT face) {
  const FontFace* f = Face(face);
  if (!f) return;
  for (int slot = 0; slot < LISTED_SIZE_SLOTS; ++slot) {
    if (f->pointSize[slot] == 0) continue;
    char text[SIZE_TEXT_SIZE + 4];
    std::snprintf(text, sizeof text, "%d", f->pointSize[slot] / 10);
    WinSendDlgItemMsg(dlg, IDL_FONTSIZES, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP(text));
  }
}

// Selects the size whose text is sizeText, or the first size when there is none.
void SelectSize(HWND dlg, const char* sizeText) {
  SHORT item = LIT_NONE;
  if (sizeText[0])
    item = static_cast<SHORT>(SHORT1FROMMR(WinSendDlgItemMsg(
        dlg, IDL_FONTSIZES, LM_SEARCHSTRING,
        MPFROM2SHORT(LSS_CASESENSITIVE, static_cast<USHORT>(LIT_FIRST)), MPFROMP(sizeText))));
  if (item < 0) item = 0;
  WinSendDlgItemMsg(dlg, IDL_FONTSIZES, LM_SELECTITEM, MPFROMSHORT(item), TRUE);
}

void InitDialog(HWND dlg) {
  CenterOnOwnerFrame(dlg);
  chosenFace = static_cast<SHORT>(fontChoice.faceIndex);
  chosenSize = static_cast<SHORT>(fontChoice.sizeIndex);
  // A start builds the first face alone; the dialog offers every face.
  HPS hps = WinGetPS(dlg);
  CompleteFontTable(hps);
  WinReleasePS(hps);
  for (const char* name : fontTable.faceNames)
    WinSendDlgItemMsg(dlg, IDL_FONTFACES, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP(name));
  FillSizes(dlg, 0);
  WinSendDlgItemMsg(dlg, IDL_FONTFACES, LM_SELECTITEM, MPFROMSHORT(fontChoice.faceIndex), TRUE);
  char text[SIZE_TEXT_SIZE + 4];
  SizeText(static_cast<SHORT>(fontChoice.faceIndex), static_cast<SHORT>(fontChoice.sizeIndex), text,
           sizeof text);
  SelectSize(dlg, text);
  // A typed size is in no list: the field shows it.
  WinSendDlgItemMsg(dlg, IDE_FONTSIZE, EM_SETTEXTLIMIT, MPFROMSHORT(SIZE_TEXT_SIZE - 1), 0);
  if (text[0]) WinSetDlgItemText(dlg, IDE_FONTSIZE, text);
  WinSendDlgItemMsg(dlg, IDC_FONTITALIC, BM_SETCHECK,
                    MPFROMSHORT((fontChoice.selection & FONT_ITALIC) ? 1 : 0), 0);
  WinSendDlgItemMsg(dlg, IDC_FONTBOLD, BM_SETCHECK,
                    MPFROMSHORT((fontChoice.selection & FONT_BOLD) ? 1 : 0), 0);
  WinSetFocus(HWND_DESKTOP, WinWindowFromID(dlg, IDL_FONTFACES));
}

// A face was picked: offer its sizes, keeping the size picked so far when the
// new face has it.
void FaceChanged(HWND dlg) {
  auto face = static_cast<SHORT>(SHORT1FROMMR(
      WinSendDlgItemMsg(dlg, IDL_FONTFACES, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), 0)));
  if (face < 0) return;
  char text[SIZE_TEXT_SIZE + 4];
  SizeText(chosenFace, chosenSize, text, sizeof text);
  char typed[SIZE_TEXT_SIZE + 4] = "";
  WinQueryDlgItemText(dlg, IDE_FONTSIZE, sizeof typed, typed);
  chosenFace = face;
  WinSendDlgItemMsg(dlg, IDL_FONTSIZES, LM_DELETEALL, 0, 0);
  FillSizes(dlg, chosenFace);
  SelectSize(dlg, text);
  // A size the user typed stays typed: the new face is tried at it at OK.
  if (std::atoi(typed) != std::atoi(text)) WinSetDlgItemText(dlg, IDE_FONTSIZE, typed);
}

// A size was picked: the field shows it, and its slot in the chosen face is
// chosen; FONT_SIZE_SLOTS when no slot has it.
void SizeChanged(HWND dlg) {
  auto item = static_cast<SHORT>(SHORT1FROMMR(
      WinSendDlgItemMsg(dlg, IDL_FONTSIZES, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), 0)));
  char text[SIZE_TEXT_SIZE] = "";
  if (item >= 0)
    WinSendDlgItemMsg(dlg, IDL_FONTSIZES, LM_QUERYITEMTEXT,
                      MPFROM2SHORT(static_cast<USHORT>(item), SIZE_TEXT_SIZE), MPFROMP(text));
  int points = std::atoi(text);
  chosenSize = FONT_SIZE_SLOTS;
  WinSetDlgItemText(dlg, IDE_FONTSIZE, text);
  const FontFace* f = Face(chosenFace);
  // An empty text must not pick an empty slot.
  if (!f || points <= 0) return;
  for (SHORT slot = 0; slot < LISTED_SIZE_SLOTS; ++slot) {
    if (f->pointSize[slot] == points * 10) {
      chosenSize = slot;
      return;
    }
  }
}

// The slot of the size in the field when it is not the one picked from the
// list: a face that scales takes it as typed, a face of images its nearest size.
// FONT_SIZE_SLOTS for a size no face has, chosenSize when nothing was typed.
SHORT TypedSlot(HWND dlg, HWND client) {
  char typed[SIZE_TEXT_SIZE + 4] = "";
  WinQueryDlgItemText(dlg, IDE_FONTSIZE, sizeof typed, typed);
  char picked[SIZE_TEXT_SIZE + 4] = "";
  auto item = static_cast<SHORT>(SHORT1FROMMR(
      WinSendDlgItemMsg(dlg, IDL_FONTSIZES, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), 0)));
  if (item >= 0)
    WinSendDlgItemMsg(dlg, IDL_FONTSIZES, LM_QUERYITEMTEXT,
                      MPFROM2SHORT(static_cast<USHORT>(item), sizeof picked), MPFROMP(picked));
  int points = std::atoi(typed);
  if (typed[0] == '\0' || points == std::atoi(picked)) return chosenSize;
  if (points < MIN_SCALED_POINTS || points > MAX_SCALED_POINTS) return FONT_SIZE_SLOTS;
  HPS hps = WinGetPS(client);
  SHORT slot = SlotForTypedSize(hps, chosenFace, static_cast<USHORT>(points * 10));
  WinReleasePS(hps);
  return slot < 0 ? FONT_SIZE_SLOTS : slot;
}

void Accept(HWND dlg) {
  USHORT selection = 0;
  if (WinSendDlgItemMsg(dlg, IDC_FONTITALIC, BM_QUERYCHECK, 0, 0)) selection |= FONT_ITALIC;
  if (WinSendDlgItemMsg(dlg, IDC_FONTBOLD, BM_QUERYCHECK, 0, 0)) selection |= FONT_BOLD;
  HWND client = WinQueryWindow(dlg, QW_OWNER);
  SHORT size = TypedSlot(dlg, client);
  if (SelectFont(client, chosenFace, size, selection)) {
    displayOptions.fontFaceIndex = chosenFace;
    displayOptions.fontSizeIndex = size;
    displayOptions.fontSelection = selection;
    displayOptions.fontPointSize =
        size == TYPED_SIZE_SLOT ? Face(chosenFace)->pointSize[TYPED_SIZE_SLOT] : 0;
    WinDismissDlg(dlg, 1);
    WinInvalidateRect(client, nullptr, FALSE);
    if (fontChangedHook) fontChangedHook();
    return;
  }
  ShowMessageBox(dlg, IDS_FONTNOTFOUND, nullptr, MB_OK | MB_ICONEXCLAMATION);
}

}  // namespace

MRESULT FONTDLG(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_INITDLG:
      InitDialog(hwnd);
      return FALSE;
    case WM_CONTROL:
      if (SHORT1FROMMP(mp1) == IDL_FONTFACES)
        FaceChanged(hwnd);
      else if (SHORT1FROMMP(mp1) == IDL_FONTSIZES)
        SizeChanged(hwnd);
      return 0;
    case WM_COMMAND:
      OptionsDialogCommand(hwnd, mp1, Accept);
      return 0;
  }
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

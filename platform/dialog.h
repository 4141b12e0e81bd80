// Dialog services: dialogs loaded from templates, modal and modeless, the default
// dialog procedure, and the built-in control classes with their messages.
#pragma once

#include "platform/window.h"

// ---- Control classes, for WinCreateWindow -------------------------------------
inline constexpr PCSZ WC_BUTTON = "#3";
inline constexpr PCSZ WC_STATIC = "#5";
inline constexpr PCSZ WC_ENTRYFIELD = "#6";
inline constexpr PCSZ WC_LISTBOX = "#7";

// ---- Dialog results -------------------------------------------------------------
inline constexpr USHORT DID_OK = 1;
inline constexpr USHORT DID_CANCEL = 2;
inline constexpr ULONG DID_ERROR = 0xFFFF;

// ---- Static text ------------------------------------------------------------------
// The low byte is the kind; the DT_* bits place the text.
inline constexpr ULONG SS_TEXT = 0x0001;
inline constexpr ULONG SS_GROUPBOX = 0x0002;
inline constexpr ULONG SS_PRIMARYSTYLES = 0x00FF;

inline constexpr ULONG DT_LEFT = 0x0000;
inline constexpr ULONG DT_CENTER = 0x0100;
inline constexpr ULONG DT_RIGHT = 0x0200;
inline constexpr ULONG DT_TOP = 0x0000;
inline constexpr ULONG DT_VCENTER = 0x0400;
inline constexpr ULONG DT_BOTTOM = 0x0800;
inline constexpr ULONG DT_MNEMONIC = 0x2000;  // "~" marks the mnemonic instead of showing
inline constexpr ULONG DT_WORDBREAK = 0x4000;

// ---- Buttons --------------------------------------------------------------------
inline constexpr ULONG BS_PUSHBUTTON = 0x0000;
inline constexpr ULONG BS_CHECKBOX = 0x0001;
inline constexpr ULONG BS_AUTOCHECKBOX = 0x0002;
inline constexpr ULONG BS_RADIOBUTTON = 0x0003;
inline constexpr ULONG BS_AUTORADIOBUTTON = 0x0004;
inline constexpr ULONG BS_PRIMARYSTYLES = 0x000F;
inline constexpr ULONG BS_DEFAULT = 0x0400;

inline constexpr ULONG BM_CLICK = 0x0120;       // acts as a click of the user
inline constexpr ULONG BM_QUERYCHECK = 0x0124;  // result: 1 checked, 0 clear
inline constexpr ULONG BM_SETCHECK = 0x0125;    // mp1 = 1 or 0; result: the state before
inline constexpr ULONG BM_SETDEFAULT = 0x0126;  // mp1 = TRUE or FALSE

// WM_CONTROL notifications of check boxes and radio buttons.
inline constexpr USHORT BN_CLICKED = 1;

// ---- Entry fields -------------------------------------------------------------
inline constexpr ULONG ES_LEFT = 0x0000;
inline constexpr ULONG ES_CENTER = 0x0001;
inline constexpr ULONG ES_RIGHT = 0x0002;
inline constexpr ULONG ES_AUTOSCROLL = 0x0004;
inline constexpr ULONG ES_MARGIN = 0x0008;  // a border drawn around the given rectangle
inline constexpr ULONG ES_READONLY = 0x0040;

inline constexpr ULONG EM_QUERYCHANGED = 0x0140;  // result: changed since the last query
inline constexpr ULONG EM_QUERYSEL = 0x0141;      // result: (first, last) of the selection
inline constexpr ULONG EM_SETSEL = 0x0142;        // mp1 = (first, last)
inline constexpr ULONG EM_SETTEXTLIMIT = 0x0143;  // mp1 = characters; the default is 32

inline constexpr USHORT EN_SETFOCUS = 0x0001;
inline constexpr USHORT EN_KILLFOCUS = 0x0002;
inline constexpr USHORT EN_CHANGE = 0x0004;

// ---- List boxes ---------------------------------------------------------------
inline constexpr ULONG LS_MULTIPLESEL = 0x0001;
inline constexpr ULONG LS_NOADJUSTPOS = 0x0004;
inline constexpr ULONG LS_HORZSCROLL = 0x0008;

// Indexes travel as signed 16-bit values in the low half of a parameter.
inline constexpr SHORT LIT_END = -1;
inline constexpr SHORT LIT_SORTASCENDING = -2;
inline constexpr SHORT LIT_SORTDESCENDING = -3;
inline constexpr SHORT LIT_FIRST = -1;
inline constexpr SHORT LIT_NONE = -1;
inline constexpr SHORT LIT_ERROR = -3;

inline constexpr USHORT LSS_SUBSTRING = 0x0001;
inline constexpr USHORT LSS_PREFIX = 0x0002;
inline constexpr USHORT LSS_CASESENSITIVE = 0x0004;

inline constexpr ULONG LM_QUERYITEMCOUNT = 0x0160;
inline constexpr ULONG LM_INSERTITEM = 0x0161;  // mp1 = index or LIT_*, mp2 = text; result: index
inline constexpr ULONG LM_SETTOPINDEX = 0x0162;
inline constexpr ULONG LM_DELETEITEM = 0x0163;  // result: the items left
inline constexpr ULONG LM_SELECTITEM = 0x0164;  // mp1 = index (LIT_NONE: all), mp2 = TRUE or FALSE
inline constexpr ULONG LM_QUERYSELECTION = 0x0165;  // mp1 = LIT_FIRST or the index to go on after
inline constexpr ULONG LM_SETITEMTEXT = 0x0166;     // mp1 = index, mp2 = text
inline constexpr ULONG LM_QUERYITEMTEXTLENGTH = 0x0167;
inline constexpr ULONG LM_QUERYITEMTEXT = 0x0168;  // mp1 = (index, buffer size), mp2 = buffer
inline constexpr ULONG LM_SEARCHSTRING = 0x016B;   // mp1 = (LSS_*, LIT_FIRST or index), mp2 = text
inline constexpr ULONG LM_DELETEALL = 0x016E;
inline constexpr ULONG LM_QUERYTOPINDEX = 0x0170;

inline constexpr USHORT LN_SELECT = 1;
inline constexpr USHORT LN_SETFOCUS = 2;
inline constexpr USHORT LN_KILLFOCUS = 3;
inline constexpr USHORT LN_ENTER = 5;  // a double click, or Enter on the list

// ---- Dialogs --------------------------------------------------------------------
// Loads dialog template id of module as a window of parent: inside parent's area
// for a frame, a top-level window for HWND_DESKTOP. The controls exist when the
// procedure receives WM_INITDLG (mp1 = the control to get the focus, mp2 =
// createParams); a TRUE answer, or a focus the procedure moved into the dialog
// itself, keeps the focus where it is. Template items are always visible; the
// dialog is visible only when its template style has WS_VISIBLE.
HWND WinLoadDlg(HWND parent, HWND owner, PFNWP dlgProc, HMODULE module, USHORT id,
                PVOID createParams);
// Shows a loaded dialog modal to the application and runs the messages until
// WinDismissDlg; the focus goes back where it was. Returns the dismiss result.
ULONG WinProcessDlg(HWND dlg);
// WinLoadDlg, WinProcessDlg and WinDestroyWindow; DID_ERROR when nothing loads.
ULONG WinDlgBox(HWND parent, HWND owner, PFNWP dlgProc, HMODULE module, USHORT id,
                PVOID createParams);
// Ends the modal loop of dlg with result and hides it (a modeless dialog is
// only hidden).
BOOL WinDismissDlg(HWND dlg, ULONG result);
// Default handling: any WM_COMMAND dismisses with its id; WM_CLOSE and Escape
// post WM_COMMAND DID_CANCEL; Enter posts the command of the push button with
// the focus or else of the default push button.
MRESULT WinDefDlgProc(HWND dlg, ULONG msg, MPARAM mp1, MPARAM mp2);

// Dialog units: x in quarters of the dialog font's average character width, y in
// eighths of its height. toWindow TRUE converts units to pixels, FALSE back.
BOOL WinMapDlgPoints(HWND dlg, POINTL* points, ULONG count, BOOL toWindow);

MRESULT WinSendDlgItemMsg(HWND dlg, USHORT id, ULONG msg, MPARAM mp1, MPARAM mp2);
BOOL WinSetDlgItemText(HWND dlg, USHORT id, PCSZ text);
// Same contract as WinQueryWindowText.
LONG WinQueryDlgItemText(HWND dlg, USHORT id, LONG bufferSize, PSZ buffer);
LONG WinQueryDlgItemTextLength(HWND dlg, USHORT id);
BOOL WinSetDlgItemShort(HWND dlg, USHORT id, USHORT value, BOOL isSigned);
// FALSE (and 0) when the text is not a whole number in range; blanks around it
// are allowed.
BOOL WinQueryDlgItemShort(HWND dlg, USHORT id, SHORT* result, BOOL isSigned);

// Freezes (FALSE) or resumes the drawing of a window, so that a long refill of a
// list is shown once at the end; WinShowWindow TRUE resumes it too. Sorted inserts
// into a frozen list cost O(log n) each and still return the index they take.
BOOL WinEnableWindowUpdate(HWND hwnd, BOOL enable);

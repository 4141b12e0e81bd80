// Runs one of the program's dialogs modally and lets a test act in it as the
// user would, once it is up.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/dialog.h"
#include "platform/window.h"

// Loads template id with dialogProc, owner and createParams, calls script with the
// dialog once its loop runs, and returns WinDlgBox's result. The script must end
// the dialog (or leave that to a later call of its own).
ULONG RunDialog(PFNWP dialogProc, USHORT id, HWND owner, std::function<void(HWND)> script,
                PVOID createParams = nullptr);

void PressButton(HWND dlg, USHORT id);
std::string ItemText(HWND dlg, USHORT id);
bool IsChecked(HWND dlg, USHORT id);
void SetChecked(HWND dlg, USHORT id, bool checked);
// The texts of list box id in order, and the index of its selected item (or
// LIT_NONE).
std::vector<std::string> ListItems(HWND dlg, USHORT id);
LONG ListSelection(HWND dlg, USHORT id);

// Reading and working the target-city dialog through its controls' own messages, as a
// person's taps would.
#pragma once

#include "win32/MessageBox.h"

#include <windows.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

struct DialogRow {
    std::wstring city;
    std::wstring country;
    LPARAM key = 0;
};

struct DialogState {
    std::vector<DialogRow> rows;  // in display order
    std::vector<int> selected;    // row indexes
    std::wstring zone;
    bool dstSource = false;
    bool dstTarget = false;
};

DialogState ReadDialogState(HWND dialog);
// The fields of dialog-shown and state events, after "event".
void AddDialogState(nlohmann::ordered_json& event, const DialogState& state);

// The row whose City text is exactly this, or -1.
int FindRow(HWND dialog, const std::wstring& city);
// The first row whose City text starts with the prefix, ignoring case, or -1.
int FindRowByPrefix(HWND dialog, const std::wstring& prefix);
// Makes this row the one selected and focused, scrolled into view (no notification).
void SelectRow(HWND dialog, int row);
// A tap on the row (NM_CLICK) or a double tap (NM_DBLCLK), after selecting it; row -1 is
// a tap on the empty part of the list, which leaves nothing selected.
void TapRow(HWND dialog, int row, UINT code);
// The check box with this text, or NULL.
HWND FindButtonByText(HWND dialog, const std::wstring& text);
// Clicks the check box when it is not in the wanted state; false when it still is not.
bool SetCheckBox(HWND checkBox, bool on);
// A click on a push button (BM_CLICK): false when the dialog has no such button.
bool PressButton(HWND dialog, int id);
// The IDOK command, as the title bar's OK button sends it.
void SendIdokCommand(HWND dialog);
// Ends a dialog that nobody answers: its Cancel, and if that does not close it, EndDialog.
void CancelDialog(HWND dialog);
// True while the dialog shows: not yet ended nor destroyed.
bool IsDialogOpen(HWND dialog);

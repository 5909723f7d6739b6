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

// Why the boxes stand as they do where AutoDST set them: each text is empty when the box
// is not as AutoDST would set it (or AutoDST is off).
struct DstReasons {
    std::string target;  // "New York, summer time on 2027-07-14"
    std::string source;  // "device, standard time on 2027-07-14"
    std::string rule;    // both boxes: "AutoDST: New York summer time, device standard time on 2027-07-14"
};

struct DialogState {
    std::vector<DialogRow> rows;  // in display order
    std::vector<int> selected;    // row indexes
    std::wstring zone;
    bool dstSource = false;
    bool dstTarget = false;
    DstReasons dstReasons;

    // The first selected row, or null.
    const DialogRow* SelectedRow() const;
};

// The answer to a message box that changes nothing: No for a question, else Cancel where the box has it,
// else OK (or its only button).
int SafeAnswer(const win32::MessageBoxInfo& box);

// Works out, for the dialog's state as read, why AutoDST set each box.
class DstExplainer {
public:
    virtual ~DstExplainer() = default;
    virtual DstReasons Explain(const DialogState& state) const = 0;
};

// Which rows a reading of the dialog fills: all, or only the selected ones (the others
// stay empty in their places), which is all that a state event and OK need: each row read
// costs two messages, and a list has hundreds.
enum class RowsRead { kAll, kSelected };
// The dialog's controls; with an explainer, the boxes' reasons too.
DialogState ReadDialogState(HWND dialog, const DstExplainer* explainer = nullptr, RowsRead read = RowsRead::kAll);
// A box and its reason, for a person: "DST Target: on (New York, summer time on 2027-07-14)";
// empty when the box has no reason.
std::string DstBoxLine(const char* box, bool on, const std::string& reason);
// The fields of dialog-shown (with the rows) and state events (without), after "event":
// rows, selected, selectedCity ({"city","country"} of the first selected row, or null),
// zone, dstSource, dstTarget, and dstSourceReason and dstTargetReason where AutoDST set the box.
void AddDialogState(nlohmann::ordered_json& event, const DialogState& state, bool withRows);

// The row whose City text is exactly this, or -1.
int FindRow(HWND dialog, const std::wstring& city);
// The rows whose city is the name given, ignoring case and accents; with a country, only
// those of that country. A row spelled exactly as given wins over ones that only fold alike.
std::vector<int> FindRows(const DialogState& state, const std::wstring& city, const std::wstring* country);
// Where typing the text takes a person: the first row whose city starts with it (case
// and accents aside), else the first whose city contains it, else -1.
int FindRowForTyping(const DialogState& state, const std::wstring& typed);
// Makes this row the one selected and focused, scrolled into view (no notification).
void SelectRow(HWND dialog, int row);
// A tap on the row (NM_CLICK) or a double tap (NM_DBLCLK), after selecting it; row -1 is
// a tap on the empty part of the list, which leaves nothing selected.
void TapRow(HWND dialog, int row, UINT code);
// The text typed into the list with the list focused, as a person's keys (WM_CHAR).
void TypeInList(HWND dialog, const std::wstring& text);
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

#include "host/ui/DialogControls.h"

#include "host/ui/TerminalText.h"
#include "resources/resource.h"  // the add-in's control ids
#include "win32/Utf8.h"
#include "win32/Window.h"

#include <commctrl.h>

namespace {

HWND CityList(HWND dialog) { return ::GetDlgItem(dialog, IDC_CITY_LIST); }

// A missing list counts as empty, so the loops over rows need no check of their own.
int RowCount(HWND list) { return list ? static_cast<int>(::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0)) : 0; }

// Changes just the state bits named in mask. Row -1 applies the change to every row.
void SetRowState(HWND list, int row, UINT state, UINT mask) {
    LVITEMW item = {};
    item.stateMask = mask;
    item.state = state;
    ::SendMessageW(list, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&item));
}

bool IsChecked(HWND dialog, int id) {
    HWND box = ::GetDlgItem(dialog, id);
    // Only BST_CHECKED counts as on; a missing box or an indeterminate one reads as false.
    return box != NULL && ::SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

DialogRow ReadRow(HWND list, int row, bool& selected) {
    // The city, the key and the selection in one message: each costs.
    DialogRow r;
    WCHAR city[512] = L"";
    LVITEMW item = {};
    item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_STATE;
    item.iItem = row;
    item.pszText = city;
    item.cchTextMax = 512;
    item.stateMask = LVIS_SELECTED;
    if (::SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item))) {
        r.city = item.pszText != NULL ? item.pszText : L"";
        r.key = item.lParam;
    }
    r.country = win32::ListViewText(list, row, 1);
    selected = (item.state & LVIS_SELECTED) != 0;
    return r;
}

}  // namespace

int SafeAnswer(const win32::MessageBoxInfo& box) {
    auto has = [&](int id) {
        for (int button : box.buttonIds)
            if (button == id) return true;
        return false;
    };
    for (int id : {IDNO, IDCANCEL, IDOK})
        if (has(id)) return id;
    return box.buttonIds.empty() ? IDOK : box.buttonIds.front();
}

const DialogRow* DialogState::SelectedRow() const {
    if (selected.empty() || selected.front() < 0 || selected.front() >= static_cast<int>(rows.size())) return nullptr;
    return &rows[selected.front()];
}

DialogState ReadDialogState(HWND dialog, const DstExplainer* explainer, RowsRead read) {
    DialogState state;
    HWND list = CityList(dialog);
    int count = RowCount(list);
    bool selected = false;
    if (read == RowsRead::kAll) {
        for (int row = 0; row < count; ++row) {
            state.rows.push_back(ReadRow(list, row, selected));
            if (selected) state.selected.push_back(row);
        }
    } else {
        state.rows.resize(count);
        for (int row = -1; (row = static_cast<int>(::SendMessageW(list, LVM_GETNEXTITEM, row, LVNI_SELECTED))) >= 0 &&
                           row < count;) {
            state.rows[row] = ReadRow(list, row, selected);
            state.selected.push_back(row);
        }
    }
    state.zone = win32::WindowText(::GetDlgItem(dialog, IDC_ZONE_TEXT));
    state.dstSource = IsChecked(dialog, IDC_DST_SOURCE);
    state.dstTarget = IsChecked(dialog, IDC_DST_TARGET);
    if (explainer != nullptr) state.dstReasons = explainer->Explain(state);
    return state;
}

void AddDialogState(nlohmann::ordered_json& event, const DialogState& state, bool withRows) {
    if (withRows) {
        nlohmann::ordered_json rows = nlohmann::ordered_json::array();
        for (const DialogRow& row : state.rows) {
            nlohmann::ordered_json r;
            r["city"] = win32::ToUtf8(row.city);
            r["country"] = win32::ToUtf8(row.country);
            r["key"] = static_cast<long long>(row.key);
            rows.push_back(r);
        }
        event["rows"] = rows;
    }
    event["selected"] = state.selected;
    const DialogRow* chosen = state.SelectedRow();
    event["selectedCity"] = chosen == nullptr ? nlohmann::ordered_json()
                                              : nlohmann::ordered_json{{"city", win32::ToUtf8(chosen->city)},
                                                                       {"country", win32::ToUtf8(chosen->country)}};
    event["zone"] = win32::ToUtf8(state.zone);
    event["dstSource"] = state.dstSource;
    event["dstTarget"] = state.dstTarget;
    // Only where AutoDST set the box, so that a run without AutoDST reads as it always has.
    if (!state.dstReasons.source.empty()) event["dstSourceReason"] = state.dstReasons.source;
    if (!state.dstReasons.target.empty()) event["dstTargetReason"] = state.dstReasons.target;
}

std::string DstBoxLine(const char* box, bool on, const std::string& reason) {
    if (reason.empty()) return std::string();
    return std::string(box) + ": " + (on ? "on" : "off") + " (" + reason + ")";
}

int FindRow(HWND dialog, const std::wstring& city) {
    HWND list = CityList(dialog);
    int count = RowCount(list);
    for (int row = 0; row < count; ++row)
        if (win32::ListViewText(list, row, 0) == city) return row;
    return -1;
}

std::vector<int> FindRows(const DialogState& state, const std::wstring& city, const std::wstring* country) {
    std::vector<int> exact, folded;
    std::wstring foldedCity = FoldForSearch(city);
    std::wstring foldedCountry = country != nullptr ? FoldForSearch(*country) : std::wstring();
    for (size_t i = 0; i < state.rows.size(); ++i) {
        const DialogRow& row = state.rows[i];
        if (FoldForSearch(row.city) != foldedCity) continue;
        if (country != nullptr && FoldForSearch(row.country) != foldedCountry) continue;
        folded.push_back(static_cast<int>(i));
        if (row.city == city && (country == nullptr || row.country == *country)) exact.push_back(static_cast<int>(i));
    }
    return exact.size() == 1 ? exact : folded;
}

int FindRowForTyping(const DialogState& state, const std::wstring& typed) {
    if (typed.empty()) return -1;
    int containing = -1;
    for (size_t i = 0; i < state.rows.size(); ++i) {
        size_t at = FindFolded(state.rows[i].city, typed);
        if (at == 0) return static_cast<int>(i);
        if (at != std::wstring::npos && containing < 0) containing = static_cast<int>(i);
    }
    return containing;
}

void SelectRow(HWND dialog, int row) {
    HWND list = CityList(dialog);
    if (list == NULL) return;
    // Clears the old selection first, since a list that allows several selected rows would
    // otherwise keep it. For a negative row the work ends here, with nothing selected.
    SetRowState(list, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    if (row < 0) return;
    SetRowState(list, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    ::SendMessageW(list, LVM_ENSUREVISIBLE, row, FALSE);
}

// Sends the dialog the notification that the list would send after a real tap. Focus and selection
// are set before it, so a handler that asks the list for its selection gets the tapped row.
void TapRow(HWND dialog, int row, UINT code) {
    HWND list = CityList(dialog);
    if (list == NULL) return;
    ::SetFocus(list);
    SelectRow(dialog, row);
    NMITEMACTIVATE tap = {};
    tap.hdr.hwndFrom = list;
    tap.hdr.idFrom = IDC_CITY_LIST;
    tap.hdr.code = code;
    tap.iItem = row;
    tap.iSubItem = 0;
    RECT bounds = {};
    // LVM_GETITEMRECT reads from left which rectangle is wanted, then overwrites the structure
    // with the result.
    bounds.left = LVIR_BOUNDS;
    if (row >= 0 && ::SendMessageW(list, LVM_GETITEMRECT, row, reinterpret_cast<LPARAM>(&bounds))) {
        tap.ptAction.x = (bounds.left + bounds.right) / 2;
        tap.ptAction.y = (bounds.top + bounds.bottom) / 2;
    } else {
        // Below the last row: the empty part of the list.
        RECT client = {};
        ::GetClientRect(list, &client);
        // In a client area of 200 by 100 this is the point (100, 99).
        tap.ptAction.x = client.right / 2;
        tap.ptAction.y = client.bottom > 0 ? client.bottom - 1 : 0;
    }
    ::SendMessageW(dialog, WM_NOTIFY, IDC_CITY_LIST, reinterpret_cast<LPARAM>(&tap));
}

void TypeInList(HWND dialog, const std::wstring& text) {
    HWND list = CityList(dialog);
    if (list == NULL) return;
    ::SetFocus(list);
    for (wchar_t c : text) ::SendMessageW(list, WM_CHAR, c, 1);
}

HWND FindButtonByText(HWND dialog, const std::wstring& text) {
    for (HWND child = ::GetWindow(dialog, GW_CHILD); child != NULL; child = ::GetWindow(child, GW_HWNDNEXT)) {
        if (win32::ClassName(child) != L"Button") continue;
        if (::CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, win32::WindowText(child).c_str(), -1, text.c_str(),
                             -1) == CSTR_EQUAL)
            return child;
    }
    return NULL;
}

bool SetCheckBox(HWND checkBox, bool on) {
    auto isOn = [&] { return ::SendMessageW(checkBox, BM_GETCHECK, 0, 0) == BST_CHECKED; };
    // A click toggles, so a box already in the wanted state must not get one. BM_SETCHECK below
    // does not notify the parent, hence the separate command.
    if (isOn() != on) ::SendMessageW(checkBox, BM_CLICK, 0, 0);
    if (isOn() != on) {
        // A box that a click did not turn: set it and tell the dialog, as the click would.
        ::SendMessageW(checkBox, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
        ::SendMessageW(::GetParent(checkBox), WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(checkBox), BN_CLICKED),
                       reinterpret_cast<LPARAM>(checkBox));
    }
    // Read once more, because the dialog's handler may have changed the box back.
    return isOn() == on;
}

// True means that the button was there and got the click, not that the dialog closed.
bool PressButton(HWND dialog, int id) {
    HWND button = ::GetDlgItem(dialog, id);
    if (button == NULL) return false;
    ::SendMessageW(button, BM_CLICK, 0, 0);
    return true;
}

void SendIdokCommand(HWND dialog) { ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0); }

void CancelDialog(HWND dialog) {
    ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    // The dialog may have ignored the command, or may already be gone, so EndDialog is called only
    // while it still shows.
    if (IsDialogOpen(dialog)) ::EndDialog(dialog, IDCANCEL);
}

// EndDialog hides the dialog at once, but the window is destroyed only when its modal loop leaves;
// visibility therefore tells an ended dialog from a running one.
bool IsDialogOpen(HWND dialog) { return ::IsWindow(dialog) && ::IsWindowVisible(dialog); }

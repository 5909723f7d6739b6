#include "host/ui/AgendaWindow.h"

#include "host/ui/AgendaDialogs.h"
#include "host/ui/CommonControls.h"
#include "win32/Error.h"
#include "win32/Guard.h"
#include "win32/Module.h"
#include "win32/Utf8.h"

#include <commctrl.h>
#include <commdlg.h>

#include <algorithm>

namespace {

const wchar_t kClassName[] = L"PimhostAgenda";
const int kListId = 1, kStatusId = 2;

enum Column { kDay, kTime, kSubject, kLocation, kKind };
const struct {
    const wchar_t* title;
    int width;
} kColumns[] = {{L"Date", 105}, {L"Time", 90}, {L"Subject", 165}, {L"Location", 195}, {L"Kind", 130}};

const wchar_t kFileFilter[] = L"iCalendar files (*.ics)\0*.ics\0All files (*.*)\0*.*\0";

HMENU BuildMenu(const std::wstring& addinName) {
    HMENU bar = ::CreateMenu();
    HMENU file = ::CreatePopupMenu(), edit = ::CreatePopupMenu(), view = ::CreatePopupMenu(),
          tools = ::CreatePopupMenu(), help = ::CreatePopupMenu();
    ::AppendMenuW(file, MF_STRING, kAgendaImport, L"&Import...");
    ::AppendMenuW(file, MF_STRING, kAgendaExport, L"&Export...");
    ::AppendMenuW(file, MF_SEPARATOR, 0, NULL);
    ::AppendMenuW(file, MF_STRING, kAgendaExit, L"E&xit");
    ::AppendMenuW(edit, MF_STRING, kAgendaNew, L"&New\tCtrl+N");
    ::AppendMenuW(edit, MF_STRING, kAgendaEdit, L"&Edit\tEnter");
    ::AppendMenuW(edit, MF_STRING, kAgendaDelete, L"&Delete\tDel");
    ::AppendMenuW(view, MF_STRING, kAgendaGoToDate, L"&Go to Date...\tCtrl+G");
    ::AppendMenuW(view, MF_STRING, kAgendaToday, L"&Today\tCtrl+T");
    ::AppendMenuW(view, MF_SEPARATOR, 0, NULL);
    ::AppendMenuW(view, MF_STRING, kAgendaReload, L"&Reload\tF5");
    ::AppendMenuW(tools, MF_STRING, kAgendaAddin, addinName.c_str());
    ::AppendMenuW(help, MF_STRING, kAgendaAbout, L"&About Calendar");
    ::AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), L"&File");
    ::AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(edit), L"&Edit");
    ::AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(view), L"&View");
    ::AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(tools), L"&Tools");
    ::AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(help), L"&Help");
    return bar;
}

HACCEL BuildKeys() {
    ACCEL keys[] = {{FVIRTKEY | FCONTROL, 'N', kAgendaNew},
                    {FVIRTKEY | FCONTROL, 'G', kAgendaGoToDate},
                    {FVIRTKEY | FCONTROL, 'T', kAgendaToday},
                    {FVIRTKEY, VK_F5, kAgendaReload}};
    return ::CreateAcceleratorTableW(keys, sizeof keys / sizeof keys[0]);
}

std::string Joined(const std::vector<std::string>& lines, const char* between) {
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) text += (i ? between : "") + lines[i];
    return text;
}

std::string Counted(size_t count) {
    return std::to_string(count) + (count == 1 ? " appointment" : " appointments");
}

// A file to open or to save as, from the common dialog; empty when cancelled. comdlg32 is
// loaded only here: imported, it would bring shell32 and winspool to every command's start.
std::wstring AskFile(HWND owner, bool save) {
    typedef BOOL(WINAPI * AskFunction)(LPOPENFILENAMEW);
    win32::Library dialogs(L"comdlg32.dll");
    auto ask = dialogs.Find<AskFunction>(save ? "GetSaveFileNameW" : "GetOpenFileNameW");
    if (ask == nullptr) {
        const std::wstring why = dialogs.Loaded() ? L"comdlg32.dll has no file dialog"
                                                  : L"comdlg32.dll cannot be loaded: " + win32::SystemMessage(dialogs.LoadError());
        ::MessageBoxW(owner, (L"The file dialog cannot be opened: " + why + L".").c_str(), save ? L"Export" : L"Import",
                      MB_OK | MB_ICONWARNING);
        return std::wstring();
    }
    std::wstring path(MAX_PATH * 4, L'\0');
    OPENFILENAMEW dialog = {};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = kFileFilter;
    dialog.lpstrFile = &path[0];
    dialog.nMaxFile = static_cast<DWORD>(path.size());
    dialog.lpstrDefExt = L"ics";
    dialog.Flags = OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | (save ? OFN_OVERWRITEPROMPT : OFN_FILEMUSTEXIST);
    if (!ask(&dialog)) return std::wstring();
    path.resize(wcslen(path.c_str()));
    return path;
}

}  // namespace

AgendaWindow::AgendaWindow(AgendaActions& actions) : m_actions(actions) {
    HINSTANCE instance = ::GetModuleHandleW(NULL);
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = ::LoadCursorW(NULL, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = kClassName;
    ::RegisterClassW(&windowClass);  // fails harmlessly when an earlier agenda registered it
    InitCommonControlClasses(ICC_LISTVIEW_CLASSES | ICC_BAR_CLASSES);
    HMENU menu = BuildMenu(m_actions.AddinName());
    m_hwnd = ::CreateWindowExW(0, kClassName, L"Calendar", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT,
                               CW_USEDEFAULT, 720, 440, NULL, menu, instance, this);
    if (m_hwnd == NULL) {
        ::DestroyMenu(menu);
        return;
    }
    m_list = ::CreateWindowExW(WS_EX_CLIENTEDGE, WC_LISTVIEWW, L"",
                               WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS, 0, 0, 0, 0,
                               m_hwnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kListId)), instance, NULL);
    ::SendMessageW(m_list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
    for (int c = 0; c < 5; ++c) {
        LVCOLUMNW column = {};
        column.mask = LVCF_TEXT | LVCF_WIDTH;
        column.pszText = const_cast<LPWSTR>(kColumns[c].title);
        column.cx = kColumns[c].width;
        ::SendMessageW(m_list, LVM_INSERTCOLUMNW, c, reinterpret_cast<LPARAM>(&column));
    }
    m_status = ::CreateWindowExW(0, STATUSCLASSNAMEW, L"", WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP, 0, 0, 0, 0, m_hwnd,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(kStatusId)), instance, NULL);
    m_keys = BuildKeys();
    Layout();
    Reload({}, true);
}

AgendaWindow::~AgendaWindow() {
    if (m_hwnd != NULL && ::IsWindow(m_hwnd)) ::DestroyWindow(m_hwnd);  // the menu goes with it
    if (m_keys != NULL) ::DestroyAcceleratorTable(m_keys);
}

void AgendaWindow::Run() {
    if (m_hwnd == NULL) return;
    ::ShowWindow(m_hwnd, SW_SHOW);
    ::UpdateWindow(m_hwnd);
    ::SetFocus(m_list);
    MSG message;
    while (::IsWindow(m_hwnd) && ::GetMessageW(&message, NULL, 0, 0) > 0) {
        if (::TranslateAcceleratorW(m_hwnd, m_keys, &message)) continue;
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
}

LRESULT CALLBACK AgendaWindow::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<AgendaWindow*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self == nullptr || self->m_hwnd != hwnd) return ::DefWindowProcW(hwnd, message, wParam, lParam);
    LRESULT result = 0;
    if (!win32::Guarded("the Calendar window", [&] { result = self->Handle(message, wParam, lParam); })) {
        // The command that threw is over; the window goes on, and the host tells of it at the end.
        self->m_busy = false;
    }
    return result;
}

LRESULT AgendaWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_SIZE: Layout(); return 0;
        case WM_SETFOCUS: ::SetFocus(m_list); return 0;
        case WM_ACTIVATE:
            // Another program may have changed the store meanwhile.
            if (LOWORD(wParam) != WA_INACTIVE && !m_busy && m_actions.StoreChanged()) Reload({}, false);
            return 0;
        case WM_COMMAND: Command(LOWORD(wParam)); return 0;
        case WM_NOTIFY: {
            const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
            if (header->hwndFrom != m_list) break;
            if (header->code == NM_DBLCLK || header->code == NM_RETURN) Command(kAgendaEdit);
            if (header->code == LVN_KEYDOWN) return Key(reinterpret_cast<const NMLVKEYDOWN*>(lParam)->wVKey);
            return 0;
        }
        case WM_CLOSE:
            // The add-in holds this window as its owner until its command returns.
            if (!m_busy) ::DestroyWindow(m_hwnd);
            return 0;
        default: break;
    }
    return ::DefWindowProcW(m_hwnd, message, wParam, lParam);
}

bool AgendaWindow::Key(WORD key) {
    bool control = ::GetKeyState(VK_CONTROL) < 0;
    if (key == VK_DELETE) Command(kAgendaDelete);
    else if (key == VK_F5) Command(kAgendaReload);
    else if (control && key == 'N') Command(kAgendaNew);
    else if (control && key == 'G') Command(kAgendaGoToDate);
    else if (control && key == 'T') Command(kAgendaToday);
    else return false;
    return true;
}

void AgendaWindow::Command(int id) {
    if (m_busy) return;
    switch (id) {
        case kAgendaImport: ImportFile(); break;
        case kAgendaExport: ExportFile(); break;
        case kAgendaExit: ::SendMessageW(m_hwnd, WM_CLOSE, 0, 0); break;
        case kAgendaNew: EditAppointment(0); break;
        case kAgendaEdit: {
            std::vector<LONG> selected = SelectedOids();
            if (selected.empty()) SetStatus("Select an appointment to edit.");
            else EditAppointment(selected.front());
            break;
        }
        case kAgendaDelete: DeleteSelected(); break;
        case kAgendaGoToDate: GoToDate(); break;
        case kAgendaToday: SelectRow(RowOnOrAfter(m_rows, TodayText())); break;
        case kAgendaReload: Reload({}, false); break;
        case kAgendaAddin: RunAddin(); break;
        case kAgendaAbout:
            ::MessageBoxW(m_hwnd, win32::FromUtf8(m_actions.AboutText()).c_str(), L"About Calendar",
                          MB_OK | MB_ICONINFORMATION);
            break;
        default: break;
    }
}

void AgendaWindow::Layout() {
    RECT client;
    ::GetClientRect(m_hwnd, &client);
    ::SendMessageW(m_status, WM_SIZE, 0, 0);
    RECT status = {};
    ::GetWindowRect(m_status, &status);
    int listHeight = std::max(0L, client.bottom - (status.bottom - status.top));
    ::MoveWindow(m_list, 0, 0, client.right, listHeight, TRUE);
}

void AgendaWindow::Reload(std::vector<LONG> select, bool scrollToToday) {
    if (select.empty()) select = SelectedOids();
    std::string why;
    std::vector<AgendaRow> rows;
    if (!m_actions.Load(rows, why)) {
        SetStatus(why);
        return;
    }
    m_rows = std::move(rows);
    Fill();
    if (scrollToToday || select.empty()) SelectRow(RowOnOrAfter(m_rows, TodayText()));
    else SelectOids(select);
    SetStatus(m_rows.empty() ? "No appointments: Edit > New (Ctrl+N) adds one, File > Import reads a file."
                             : Counted(m_rows.size()));
}

void AgendaWindow::Fill() {
    ::SendMessageW(m_list, WM_SETREDRAW, FALSE, 0);
    ::SendMessageW(m_list, LVM_DELETEALLITEMS, 0, 0);
    for (size_t i = 0; i < m_rows.size(); ++i) {
        const AgendaRow& row = m_rows[i];
        // Each day's title once, over its first appointment.
        bool firstOfDay = i == 0 || m_rows[i - 1].day != row.day;
        std::wstring cells[] = {firstOfDay ? win32::FromUtf8(row.dayTitle) : std::wstring(),
                                win32::FromUtf8(row.time), win32::FromUtf8(row.subject),
                                win32::FromUtf8(row.location), win32::FromUtf8(row.kind)};
        LVITEMW item = {};
        item.mask = LVIF_TEXT | LVIF_PARAM;
        item.iItem = static_cast<int>(i);
        item.pszText = &cells[0][0];
        item.lParam = row.oid;
        int index = static_cast<int>(::SendMessageW(m_list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
        for (int c = 1; c < 5; ++c) {
            LVITEMW cell = {};
            cell.iSubItem = c;
            cell.pszText = &cells[c][0];
            ::SendMessageW(m_list, LVM_SETITEMTEXTW, index, reinterpret_cast<LPARAM>(&cell));
        }
    }
    ::SendMessageW(m_list, WM_SETREDRAW, TRUE, 0);
    ::InvalidateRect(m_list, NULL, TRUE);
}

std::vector<LONG> AgendaWindow::SelectedOids() const {
    std::vector<LONG> oids;
    int row = -1;
    while ((row = static_cast<int>(::SendMessageW(m_list, LVM_GETNEXTITEM, row, LVNI_SELECTED))) >= 0)
        if (row < static_cast<int>(m_rows.size())) oids.push_back(m_rows[row].oid);
    return oids;
}

void AgendaWindow::SelectOids(const std::vector<LONG>& oids) {
    ListView_SetItemState(m_list, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    bool first = true;
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (std::find(oids.begin(), oids.end(), m_rows[i].oid) == oids.end()) continue;
        UINT state = LVIS_SELECTED | (first ? LVIS_FOCUSED : 0);
        ListView_SetItemState(m_list, static_cast<int>(i), state, state);
        if (first) ::SendMessageW(m_list, LVM_ENSUREVISIBLE, i, FALSE);
        first = false;
    }
}

void AgendaWindow::SelectRow(int row) {
    ListView_SetItemState(m_list, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    if (row < 0) return;
    ListView_SetItemState(m_list, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    // The day at the top: to the end first, then back to it.
    ::SendMessageW(m_list, LVM_ENSUREVISIBLE, m_rows.size() - 1, FALSE);
    ::SendMessageW(m_list, LVM_ENSUREVISIBLE, row, FALSE);
}

void AgendaWindow::SetStatus(const std::string& text) {
    ::SendMessageW(m_status, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(win32::FromUtf8(text).c_str()));
}

std::wstring AgendaWindow::StatusText() const {
    std::wstring text(static_cast<size_t>(LOWORD(::SendMessageW(m_status, SB_GETTEXTLENGTHW, 0, 0))) + 1, L'\0');
    ::SendMessageW(m_status, SB_GETTEXTW, 0, reinterpret_cast<LPARAM>(&text[0]));
    text.resize(wcslen(text.c_str()));
    return text;
}

void AgendaWindow::EditAppointment(LONG oid) {
    AppointmentForm form;
    if (oid != 0 && !m_actions.Fill(oid, form)) {
        Reload({}, false);
        SetStatus("That appointment is no longer in the store.");
        return;
    }
    if (oid == 0) {
        // A new one on the selected day, or today, in the morning.
        std::vector<LONG> selected = SelectedOids();
        std::string day = TodayText();
        for (const AgendaRow& row : m_rows)
            if (!selected.empty() && row.oid == selected.front()) day = row.day;
        form.start = win32::FromUtf8(day + " 09:00");
        form.end = win32::FromUtf8(day + " 10:00");
    }
    LONG saved = oid;
    bool done = AppointmentDialog(m_hwnd, oid == 0 ? L"New Appointment" : L"Edit Appointment", form,
                                  [&](const AppointmentForm& fields) { return m_actions.Save(saved, fields); });
    if (!done) return;
    Reload({saved}, false);
    SetStatus((oid == 0 ? "Added \"" : "Saved \"") + win32::ToUtf8(form.subject) + "\"");
}

void AgendaWindow::DeleteSelected() {
    std::vector<LONG> selected = SelectedOids();
    if (selected.empty()) {
        SetStatus("Select an appointment to delete.");
        return;
    }
    std::string question = "Delete the " + Counted(selected.size()) + " selected?";
    for (const AgendaRow& row : m_rows)
        if (selected.size() == 1 && row.oid == selected.front())
            question = "Delete \"" + row.subject + "\" (" + row.dayTitle + ", " + row.time + ")?";
    if (::MessageBoxW(m_hwnd, win32::FromUtf8(question).c_str(), L"Calendar", MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // The row after the deleted ones takes their place, as the selected one.
    int first = static_cast<int>(::SendMessageW(m_list, LVM_GETNEXTITEM, -1, LVNI_SELECTED));
    std::vector<std::string> failures;
    for (LONG oid : selected) {
        std::string why = m_actions.Delete(oid);
        if (!why.empty()) failures.push_back(why);
    }
    Reload({}, false);
    if (failures.empty()) SelectRow(std::min(first, static_cast<int>(m_rows.size()) - 1));
    if (!failures.empty()) {
        ::MessageBoxW(m_hwnd, win32::FromUtf8(Joined(failures, "\n")).c_str(), L"Calendar", MB_OK | MB_ICONWARNING);
        SetStatus(failures.front());
    } else {
        SetStatus("Deleted " + Counted(selected.size()));
    }
}

void AgendaWindow::RunAddin() {
    std::vector<LONG> selected = SelectedOids();
    m_busy = true;
    std::vector<std::string> lines = m_actions.RunAddin(m_hwnd, selected);
    m_busy = false;
    Reload(selected, false);
    SetStatus(Joined(lines, "; "));
}

void AgendaWindow::ImportFile() {
    std::wstring path = AskFile(m_hwnd, false);
    if (path.empty()) return;
    bool ok = false;
    std::vector<std::string> lines = m_actions.Import(path, ok);
    Reload({}, false);
    if (!ok) ::MessageBoxW(m_hwnd, win32::FromUtf8(Joined(lines, "\n")).c_str(), L"Import", MB_OK | MB_ICONWARNING);
    SetStatus(lines.empty() ? std::string() : lines.back());
}

void AgendaWindow::ExportFile() {
    std::wstring path = AskFile(m_hwnd, true);
    if (path.empty()) return;
    bool ok = false;
    std::vector<std::string> lines = m_actions.Export(path, {}, ok);
    if (!ok) ::MessageBoxW(m_hwnd, win32::FromUtf8(Joined(lines, "\n")).c_str(), L"Export", MB_OK | MB_ICONWARNING);
    SetStatus(lines.empty() ? std::string() : lines.back());
}

void AgendaWindow::GoToDate() {
    std::vector<LONG> selected = SelectedOids();
    std::string day = TodayText();
    for (const AgendaRow& row : m_rows)
        if (!selected.empty() && row.oid == selected.front()) day = row.day;
    if (!DayDialog(m_hwnd, day)) return;
    SelectRow(RowOnOrAfter(m_rows, day));
}

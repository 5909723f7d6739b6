#include "AgendaRun.h"

#include "host/ui/AgendaDialogs.h"
#include "host/ui/AgendaWindow.h"
#include "win32/MessageBox.h"
#include "win32/Utf8.h"
#include "win32/Window.h"
#include "win32/WindowWatch.h"

#include <commctrl.h>

#include <set>

namespace {

const int kSubjectColumn = 2;

class Answerer : public win32::WindowWatch::Listener {
public:
    explicit Answerer(AgendaView& view) : m_view(view) {}

    void Activated(HWND hwnd) override {
        if (m_view.addinRunning || !win32::IsDialogClassWindow(hwnd) || m_answered.count(hwnd)) return;
        m_answered.insert(hwnd);
        if (m_view.answers.empty()) {
            // Nothing was expected here: closed, so that the test goes on to fail.
            m_view.unexpected.push_back(win32::ToUtf8(win32::WindowText(hwnd)));
            ::PostMessageW(hwnd, WM_COMMAND, win32::IsMessageBoxWindow(hwnd) ? IDOK : IDCANCEL, 0);
            if (win32::IsMessageBoxWindow(hwnd)) m_answered.erase(::GetWindow(hwnd, GW_OWNER));
            return;
        }
        AgendaAnswer answer = m_view.answers.front();
        m_view.answers.pop_front();
        if (win32::IsMessageBoxWindow(hwnd)) {
            m_view.boxes.push_back(win32::ToUtf8(win32::ReadMessageBox(hwnd, NULL).text));
            ::PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(answer.box, BN_CLICKED), 0);
            HWND owner = ::GetWindow(hwnd, GW_OWNER);
            if (answer.thenCancel && owner != NULL) ::PostMessageW(owner, WM_COMMAND, IDCANCEL, 0);
            // The dialog under the box is answered again, if it stays.
            if (!answer.thenCancel) m_answered.erase(owner);
            return;
        }
        if (answer.kind == AgendaAnswer::kCancel) {
            ::PostMessageW(hwnd, WM_COMMAND, IDCANCEL, 0);
            return;
        }
        auto type = [&](int id, const std::wstring& text) {
            if (!text.empty()) ::SetDlgItemTextW(hwnd, id, text == L"-" ? L"" : text.c_str());
        };
        type(kFieldSubject, answer.subject);
        type(kFieldStart, answer.start);
        type(kFieldEnd, answer.end);
        type(kFieldLocation, answer.location);
        type(kFieldDay, answer.day);
        if (answer.recurrence >= 0) ::SendDlgItemMessageW(hwnd, kFieldRecurrence, CB_SETCURSEL, answer.recurrence, 0);
        ::PostMessageW(hwnd, WM_COMMAND, IDOK, 0);
    }
    void Destroying(HWND hwnd) override { m_answered.erase(hwnd); }

private:
    AgendaView& m_view;
    std::set<HWND> m_answered;
};

struct Pending {
    const std::function<void(AgendaView&)>* body = nullptr;
    AgendaView* view = nullptr;
    UINT_PTR timer = 0;
};
thread_local Pending t_pending;

BOOL CALLBACK FindAgenda(HWND hwnd, LPARAM found) {
    if (win32::ClassName(hwnd) != L"PimhostAgenda" || !::IsWindowVisible(hwnd)) return TRUE;
    *reinterpret_cast<HWND*>(found) = hwnd;
    return FALSE;
}

VOID CALLBACK StartBody(HWND, UINT, UINT_PTR, DWORD) {
    HWND agenda = NULL;
    ::EnumThreadWindows(::GetCurrentThreadId(), FindAgenda, reinterpret_cast<LPARAM>(&agenda));
    if (agenda == NULL || t_pending.body == nullptr) return;
    ::KillTimer(NULL, t_pending.timer);
    AgendaView& view = *t_pending.view;
    view.window = agenda;
    view.list = ::GetDlgItem(agenda, 1);
    const std::function<void(AgendaView&)>* body = t_pending.body;
    t_pending.body = nullptr;
    (*body)(view);
    ::PostMessageW(agenda, WM_COMMAND, kAgendaExit, 0);
}

}  // namespace

void AgendaView::RunAddin() {
    addinRunning = true;
    Command(kAgendaAddin);
    addinRunning = false;
}

void AgendaView::Command(int id) const { ::SendMessageW(window, WM_COMMAND, MAKEWPARAM(id, 0), 0); }

void AgendaView::Key(WORD key, bool control) const {
    BYTE keys[256] = {};
    ::GetKeyboardState(keys);
    BYTE before = keys[VK_CONTROL];
    keys[VK_CONTROL] = control ? 0x80 : 0;
    ::SetKeyboardState(keys);
    ::SendMessageW(list, WM_KEYDOWN, key, 0);
    ::SendMessageW(list, WM_KEYUP, key, 0);
    keys[VK_CONTROL] = before;
    ::SetKeyboardState(keys);
}

void AgendaView::Select(const std::vector<std::string>& subjects) const {
    ListView_SetItemState(list, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    std::vector<std::vector<std::string>> rows = Rows();
    for (size_t i = 0; i < rows.size(); ++i)
        for (const std::string& subject : subjects)
            if (rows[i][kSubjectColumn] == subject)
                ListView_SetItemState(list, static_cast<int>(i), LVIS_SELECTED | LVIS_FOCUSED,
                                      LVIS_SELECTED | LVIS_FOCUSED);
}

std::vector<std::vector<std::string>> AgendaView::Rows() const {
    std::vector<std::vector<std::string>> rows;
    int count = static_cast<int>(::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    for (int row = 0; row < count; ++row) {
        std::vector<std::string> cells;
        for (int column = 0; column < 5; ++column) cells.push_back(win32::ToUtf8(win32::ListViewText(list, row, column)));
        rows.push_back(cells);
    }
    return rows;
}

std::string AgendaView::Status() const {
    HWND status = ::GetDlgItem(window, 2);
    WCHAR text[1024] = L"";
    ::SendMessageW(status, SB_GETTEXTW, 0, reinterpret_cast<LPARAM>(text));
    return win32::ToUtf8(text);
}

std::string AgendaView::Cell(const std::string& subject, int column) const {
    for (const std::vector<std::string>& row : Rows())
        if (row[kSubjectColumn] == subject) return row[column];
    return "(none)";
}

HostResult RunAgenda(const std::vector<std::wstring>& args, const std::function<void(AgendaView&)>& body) {
    AgendaView view;
    Answerer answerer(view);
    win32::WindowWatch watch(answerer);
    t_pending.body = &body;
    t_pending.view = &view;
    t_pending.timer = ::SetTimer(NULL, 0, 20, StartBody);
    HostTerminal terminal;
    terminal.hasDisplay = true;
    HostResult result = RunHost(args, std::string(), terminal);
    if (t_pending.body != nullptr) ::KillTimer(NULL, t_pending.timer);
    t_pending = Pending();
    return result;
}

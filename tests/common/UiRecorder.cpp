#include "UiRecorder.h"

#include "host/ui/DialogControls.h"

#include <algorithm>

namespace {

UiRecorder* g_pRecorder = NULL;
const UINT_PTR kActTimer = 0x7A11;

std::wstring Wide(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

}  // namespace

UiRecorder::UiRecorder() {
    g_pRecorder = this;
    m_hHook = ::SetWindowsHookExW(WH_CBT, CbtProc, NULL, ::GetCurrentThreadId());
    // A window that never becomes active sends the hook nothing: look the thread's windows
    // over now and then as well (every modal loop dispatches a thread timer).
    m_watch = ::SetTimer(NULL, 0, 250, WatchTimer);
}

UiRecorder::~UiRecorder() {
    ::KillTimer(NULL, m_watch);
    ::UnhookWindowsHookEx(m_hHook);
    g_pRecorder = NULL;
}

std::vector<std::wstring> UiRecorder::Texts() const {
    std::vector<std::wstring> texts;
    for (const RecordedMessage& m : m_messages) texts.push_back(m.text);
    return texts;
}

LRESULT CALLBACK UiRecorder::CbtProc(int nCode, WPARAM wParam, LPARAM lParam) {
    if (nCode == HCBT_ACTIVATE && g_pRecorder != NULL) g_pRecorder->Activated(reinterpret_cast<HWND>(wParam));
    return ::CallNextHookEx(NULL, nCode, wParam, lParam);
}

VOID CALLBACK UiRecorder::WatchTimer(HWND, UINT, UINT_PTR, DWORD) {
    if (g_pRecorder != NULL) ::EnumThreadWindows(::GetCurrentThreadId(), WatchWindow, 0);
}

BOOL CALLBACK UiRecorder::WatchWindow(HWND hwnd, LPARAM) {
    if (::IsWindowVisible(hwnd)) g_pRecorder->Activated(hwnd);  // it ignores what it has seen
    return TRUE;
}

void UiRecorder::Activated(HWND hwnd) {
    if (!IsDialogClassWindow(hwnd)) return;
    if (std::find(m_seen.begin(), m_seen.end(), hwnd) != m_seen.end()) return;
    m_seen.push_back(hwnd);
    // Act once the window has finished setting itself up and its modal loop runs.
    ::SetTimer(hwnd, kActTimer, 1, ActOnWindow);
}

VOID CALLBACK UiRecorder::ActOnWindow(HWND hwnd, UINT, UINT_PTR idEvent, DWORD) {
    ::KillTimer(hwnd, idEvent);
    UiRecorder* self = g_pRecorder;
    if (self == NULL || !::IsWindow(hwnd)) return;
    if (!IsMessageBoxWindow(hwnd)) {
        self->m_nDialogs++;
        if (self->m_onDialog) self->m_onDialog(hwnd);
        return;
    }
    MessageBoxInfo info = ReadMessageBox(hwnd, NULL);
    RecordedMessage m;
    m.hwndOwner = ::GetWindow(hwnd, GW_OWNER);
    m.caption = info.caption;
    m.text = info.text;
    m.icon = Wide(info.icon);
    m.buttons = Wide(info.buttons);
    int answer = info.defaultId;
    if (!self->m_answers.empty()) {
        answer = self->m_answers.front();
        self->m_answers.pop_front();
    }
    m.answer = answer;
    self->m_messages.push_back(m);
    ::PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(hwnd, answer)));
}

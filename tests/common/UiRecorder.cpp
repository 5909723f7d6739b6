#include "UiRecorder.h"

#include <algorithm>

namespace {

UiRecorder* g_pRecorder = NULL;
const UINT_PTR kActTimer = 0x7A11;

std::wstring WindowText(HWND hwnd) {
    WCHAR sz[2048] = L"";
    ::GetWindowTextW(hwnd, sz, 2048);
    return sz;
}

HWND IconControl(HWND hwnd) {
    HWND hIcon = ::GetDlgItem(hwnd, 1088);  // Wine
    return hIcon ? hIcon : ::GetDlgItem(hwnd, 20);  // Windows
}

std::wstring IconName(HWND hwnd) {
    HWND hIcon = IconControl(hwnd);
    if (hIcon == NULL || !::IsWindowVisible(hIcon)) return L"none";
    HICON h = reinterpret_cast<HICON>(::SendMessageW(hIcon, STM_GETICON, 0, 0));
    if (h == NULL) return L"none";
    if (h == ::LoadIconW(NULL, MAKEINTRESOURCEW(32513))) return L"error";        // IDI_HAND
    if (h == ::LoadIconW(NULL, MAKEINTRESOURCEW(32515))) return L"warning";      // IDI_EXCLAMATION
    if (h == ::LoadIconW(NULL, MAKEINTRESOURCEW(32514))) return L"question";     // IDI_QUESTION
    if (h == ::LoadIconW(NULL, MAKEINTRESOURCEW(32516))) return L"information";  // IDI_ASTERISK
    return L"other";
}

std::wstring ButtonsOf(HWND hwnd) {
    bool ok = ::GetDlgItem(hwnd, IDOK) != NULL, cancel = ::GetDlgItem(hwnd, IDCANCEL) != NULL;
    bool yes = ::GetDlgItem(hwnd, IDYES) != NULL, no = ::GetDlgItem(hwnd, IDNO) != NULL;
    if (yes && no) return cancel ? L"yesnocancel" : L"yesno";
    if (ok && cancel) return L"okcancel";
    if (ok) return L"ok";
    return L"other";
}

}  // namespace

bool IsMessageBoxWindow(HWND hwnd) {
    WCHAR szClass[64] = L"";
    ::GetClassNameW(hwnd, szClass, 64);
    return wcscmp(szClass, L"#32770") == 0 && ::GetDlgItem(hwnd, 0xFFFF) != NULL;
}

UiRecorder::UiRecorder() {
    g_pRecorder = this;
    m_hHook = ::SetWindowsHookExW(WH_CBT, CbtProc, NULL, ::GetCurrentThreadId());
}

UiRecorder::~UiRecorder() {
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

void UiRecorder::Activated(HWND hwnd) {
    WCHAR szClass[64] = L"";
    ::GetClassNameW(hwnd, szClass, 64);
    if (wcscmp(szClass, L"#32770") != 0) return;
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
    RecordedMessage m;
    m.hwndOwner = ::GetWindow(hwnd, GW_OWNER);
    m.caption = WindowText(hwnd);
    m.text = WindowText(::GetDlgItem(hwnd, 0xFFFF));
    m.icon = IconName(hwnd);
    m.buttons = ButtonsOf(hwnd);
    int answer = 0;
    if (!self->m_answers.empty()) {
        answer = self->m_answers.front();
        self->m_answers.pop_front();
    } else {
        LRESULT def = ::SendMessageW(hwnd, DM_GETDEFID, 0, 0);
        answer = HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK;
    }
    m.answer = answer;
    self->m_messages.push_back(m);
    ::PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(hwnd, answer)));
}

#include "UiRecorder.h"

#include "win32/Guard.h"
#include "win32/MessageBox.h"
#include "win32/Utf8.h"
#include "win32/Window.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

UiRecorder* g_pRecorder = NULL;
const UINT_PTR kActTimer = 0x7A11;
// Far beyond any window a test opens (a run takes seconds), far below CTest's timeout.
const UINT kGiveUpMilliseconds = 60 * 1000;

BOOL CALLBACK CancelOpenWindow(HWND hwnd, LPARAM) {
    if (!win32::IsDialogClassWindow(hwnd) || !::IsWindowVisible(hwnd)) return TRUE;
    ADD_FAILURE() << "gave up waiting after " << kGiveUpMilliseconds / 1000 << " s: \""
                  << win32::ToUtf8(win32::WindowText(hwnd)) << "\" is still open";
    ::PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    return TRUE;
}

BOOL CALLBACK CountWindow(HWND, LPARAM count) {
    ++*reinterpret_cast<int*>(count);
    return TRUE;
}

}  // namespace

int ThreadWindows() {
    int count = 0;
    ::EnumThreadWindows(::GetCurrentThreadId(), CountWindow, reinterpret_cast<LPARAM>(&count));
    return count;
}

UiRecorder::UiRecorder() : m_previous(g_pRecorder), m_watch(*this) {
    g_pRecorder = this;
    m_giveUpTimer = ::SetTimer(NULL, 0, kGiveUpMilliseconds, GiveUp);
}

UiRecorder::~UiRecorder() {
    if (m_giveUpTimer != 0) ::KillTimer(NULL, m_giveUpTimer);
    g_pRecorder = m_previous;  // an inner recorder gives the windows back to the outer one
    std::string escaped = win32::TakeEscaped();
    EXPECT_TRUE(escaped.empty()) << "thrown " << escaped;
}

std::vector<std::wstring> UiRecorder::Texts() const {
    std::vector<std::wstring> texts;
    for (const RecordedMessage& m : m_messages) texts.push_back(m.text);
    return texts;
}

// Each minute until the recorder goes: whatever is still open.
VOID CALLBACK UiRecorder::GiveUp(HWND, UINT, UINT_PTR, DWORD) {
    ::EnumThreadWindows(::GetCurrentThreadId(), CancelOpenWindow, 0);
}

void UiRecorder::Activated(HWND hwnd) {
    if (!win32::IsDialogClassWindow(hwnd)) return;
    // A dialog activates again when focus returns to it, and must be handled once.
    if (std::find(m_seen.begin(), m_seen.end(), hwnd) != m_seen.end()) return;
    m_seen.push_back(hwnd);
    // Act once the window has finished setting itself up and its modal loop runs.
    ::SetTimer(hwnd, kActTimer, 1, ActOnWindow);
}

VOID CALLBACK UiRecorder::ActOnWindow(HWND hwnd, UINT, UINT_PTR idEvent, DWORD) {
    ::KillTimer(hwnd, idEvent);
    UiRecorder* self = g_pRecorder;
    if (self == NULL || !::IsWindow(hwnd)) return;
    // A dialog made hidden is shown by its modal loop once the queue is empty, and a box
    // it showed while setting itself up activated it hidden: this turn may come first.
    // Look again after the show, late enough that the queue empties in between.
    if (!win32::IsMessageBoxWindow(hwnd) && !::IsWindowVisible(hwnd)) {
        ::SetTimer(hwnd, kActTimer, USER_TIMER_MINIMUM, ActOnWindow);
        return;
    }
    // What a handler throws stops here: the window ends, and the recorder's end fails the test.
    if (!win32::Guarded("the test's window handler", [&] { self->Act(hwnd); }))
        ::PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
}

void UiRecorder::Act(HWND hwnd) {
    // Another dialog is only counted and passed on: Act does not close it, so the handler has to.
    if (!win32::IsMessageBoxWindow(hwnd)) {
        m_nDialogs++;
        if (m_onDialog) m_onDialog(hwnd);
        return;
    }
    win32::MessageBoxInfo info = win32::ReadMessageBox(hwnd, NULL);
    RecordedMessage m;
    m.hwndOwner = ::GetWindow(hwnd, GW_OWNER);
    m.caption = info.caption;
    m.text = info.text;
    m.icon = win32::FromUtf8(info.icon);
    m.buttons = win32::FromUtf8(info.buttons);
    int answer = info.defaultId;
    if (!m_answers.empty()) {
        // With Answer({IDYES}) and two boxes, the first gets IDYES and the second its default.
        answer = m_answers.front();
        m_answers.pop_front();
    }
    m.answer = answer;
    m_messages.push_back(m);
    ::PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED),
                   reinterpret_cast<LPARAM>(::GetDlgItem(hwnd, answer)));
}

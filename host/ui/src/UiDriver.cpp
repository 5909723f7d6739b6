#include "host/ui/UiDriver.h"

#include "win32/Utf8.h"

#include <aygshell.h>

#include <ostream>

namespace {

const UINT_PTR kMessageBoxTimer = 0x7A01;
const UINT_PTR kDialogShownTimer = 0x7A02;
const UINT_PTR kDialogStepTimer = 0x7A03;
// How often the thread's windows are looked over for one whose activation went unseen.
const UINT kWatchMilliseconds = 250;

// The hook procedures have no context argument; one driver is active per thread at a time.
thread_local UiDriver* t_driver = nullptr;

}  // namespace

std::string SipStateName() { return SHStandinGetSipState() == SIP_UP ? "up" : "down"; }

UiDriver::UiDriver(HWND calendar, UiResponder& responder, std::ostream* transcript)
    : m_calendar(calendar), m_responder(responder), m_transcript(transcript), m_previous(t_driver) {
    t_driver = this;
    m_hook = ::SetWindowsHookExW(WH_CBT, CbtProc, NULL, ::GetCurrentThreadId());
    // A window that never becomes active (another program holds the foreground) sends the
    // hook nothing: a thread timer, which every modal loop dispatches, finds it instead.
    m_watch = ::SetTimer(NULL, 0, kWatchMilliseconds, WatchTimer);
}

UiDriver::~UiDriver() {
    if (m_watch != 0) ::KillTimer(NULL, m_watch);
    if (m_hook != NULL) ::UnhookWindowsHookEx(m_hook);
    for (auto& entry : m_boxes)
        if (::IsWindow(entry.first))
            ::SetWindowLongPtrW(entry.first, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(entry.second.previousProc));
    t_driver = m_previous;
}

LRESULT CALLBACK UiDriver::CbtProc(int code, WPARAM wParam, LPARAM lParam) {
    if (t_driver != nullptr) {
        if (code == HCBT_ACTIVATE) t_driver->Activated(reinterpret_cast<HWND>(wParam));
        else if (code == HCBT_DESTROYWND) t_driver->Destroyed(reinterpret_cast<HWND>(wParam));
    }
    return ::CallNextHookEx(NULL, code, wParam, lParam);
}

void UiDriver::Activated(HWND hwnd) {
    if (!IsDialogClassWindow(hwnd)) return;
    if (IsMessageBoxWindow(hwnd)) {
        if (m_boxes.count(hwnd)) return;  // activated again after another window
        PendingBox& box = m_boxes[hwnd];
        // Watch the box's commands, so the answer recorded is the one it really got.
        box.previousProc = reinterpret_cast<WNDPROC>(
            ::SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(MessageBoxProc)));
        box.info = ReadMessageBox(hwnd, m_calendar);
        // Answer from inside the box's own modal loop, once it runs.
        ::SetTimer(hwnd, kMessageBoxTimer, USER_TIMER_MINIMUM, MessageBoxTimer);
        return;
    }
    if (!m_seenDialogs.insert(hwnd).second) return;
    // Its WM_INITDIALOG is over, but the modal loop may not run yet: look once it does.
    ::SetTimer(hwnd, kDialogShownTimer, USER_TIMER_MINIMUM, DialogShownTimer);
}

LRESULT CALLBACK UiDriver::MessageBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    UiDriver* self = t_driver;
    auto found = self->m_boxes.find(hwnd);  // the proc is put back before the entry goes
    PendingBox& box = found->second;
    if (message == WM_COMMAND && box.answer == 0 && (HIWORD(wParam) == BN_CLICKED || lParam == 0)) {
        int id = LOWORD(wParam);
        for (int button : box.info.buttonIds)
            if (button == id) box.answer = id;
        // Escape on a box without Cancel ends it with its only button.
        if (box.answer == 0 && id == IDCANCEL && box.info.buttonIds.size() == 1) box.answer = box.info.buttonIds[0];
    }
    return ::CallWindowProcW(box.previousProc, hwnd, message, wParam, lParam);
}

VOID CALLBACK UiDriver::MessageBoxTimer(HWND hwnd, UINT, UINT_PTR id, DWORD) {
    ::KillTimer(hwnd, id);
    UiDriver* self = t_driver;
    if (self == nullptr || !self->m_boxes.count(hwnd)) return;
    bool unscripted = false;
    // Read again now that the box shows: its default button is set only at the end of its set-up.
    PendingBox& box = self->m_boxes[hwnd];
    box.info = ReadMessageBox(hwnd, self->m_calendar);
    int answer = self->m_responder.AnswerMessage(box.info, unscripted);
    if (answer == 0) return;  // a person answers it
    auto found = self->m_boxes.find(hwnd);
    if (found == self->m_boxes.end()) return;
    found->second.unscripted = unscripted;
    if (unscripted) self->m_unscripted = true;
    ::PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED),
                   reinterpret_cast<LPARAM>(::GetDlgItem(hwnd, answer)));
}

VOID CALLBACK UiDriver::WatchTimer(HWND, UINT, UINT_PTR, DWORD) {
    if (t_driver != nullptr) ::EnumThreadWindows(::GetCurrentThreadId(), WatchWindow, 0);
}

BOOL CALLBACK UiDriver::WatchWindow(HWND hwnd, LPARAM) {
    if (::IsWindowVisible(hwnd)) t_driver->Activated(hwnd);  // it ignores what it has seen
    return TRUE;
}

VOID CALLBACK UiDriver::DialogShownTimer(HWND hwnd, UINT, UINT_PTR id, DWORD) {
    ::KillTimer(hwnd, id);
    UiDriver* self = t_driver;
    if (self == nullptr || !::IsWindow(hwnd)) return;
    if (!IsDialogOpen(hwnd)) {
        // Not shown yet: look again on a later turn (the timer goes with the window).
        ::SetTimer(hwnd, kDialogShownTimer, USER_TIMER_MINIMUM, DialogShownTimer);
        return;
    }
    self->m_shownDialogs.insert(hwnd);
    nlohmann::ordered_json event;
    event["event"] = "dialog-shown";
    AddDialogState(event, ReadDialogState(hwnd));
    self->Write(event);
    if (self->m_responder.Drives()) ::SetTimer(hwnd, kDialogStepTimer, USER_TIMER_MINIMUM, DialogStepTimer);
}

VOID CALLBACK UiDriver::DialogStepTimer(HWND hwnd, UINT, UINT_PTR id, DWORD) {
    ::KillTimer(hwnd, id);
    UiDriver* self = t_driver;
    if (self == nullptr || !IsDialogOpen(hwnd)) return;
    // One step per turn of the modal loop, so what the step posted is handled before the next.
    bool again = self->m_responder.DriveDialog(hwnd, *self);
    if (again && IsDialogOpen(hwnd)) ::SetTimer(hwnd, kDialogStepTimer, USER_TIMER_MINIMUM, DialogStepTimer);
}

void UiDriver::Destroyed(HWND hwnd) {
    auto box = m_boxes.find(hwnd);
    if (box != m_boxes.end()) {
        nlohmann::ordered_json event;
        const MessageBoxInfo& info = box->second.info;
        event["event"] = "message";
        event["owner"] = info.owner;
        event["caption"] = win32::ToUtf8(info.caption);
        event["text"] = win32::ToUtf8(info.text);
        event["icon"] = info.icon;
        event["buttons"] = info.buttons;
        event["answer"] = AnswerName(box->second.answer);
        if (box->second.unscripted) event["unscripted"] = true;
        ::SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(box->second.previousProc));
        m_boxes.erase(box);
        Write(event);
        return;
    }
    m_seenDialogs.erase(hwnd);
    if (m_shownDialogs.erase(hwnd)) {
        nlohmann::ordered_json event;
        event["event"] = "dialog-closed";
        if (m_unscriptedDialogs.erase(hwnd)) event["unscripted"] = true;
        Write(event);
    }
}

void UiDriver::WriteState(HWND dialog, const std::string& action) {
    nlohmann::ordered_json event;
    event["event"] = "state";
    event["action"] = action;
    AddDialogState(event, ReadDialogState(dialog));
    event["sip"] = SipStateName();
    event["focus"] = ::GetDlgCtrlID(::GetFocus());
    Write(event);
}

void UiDriver::CancelUnscripted(HWND dialog) {
    m_unscripted = true;
    m_unscriptedDialogs.insert(dialog);
    CancelDialog(dialog);
}

void UiDriver::WriteDone() {
    nlohmann::ordered_json event;
    event["event"] = "done";
    Write(event);
}

void UiDriver::Write(const nlohmann::ordered_json& event) {
    if (m_transcript == nullptr) return;
    *m_transcript << event.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
    m_transcript->flush();
}

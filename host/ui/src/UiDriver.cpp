#include "host/ui/UiDriver.h"

#include "win32/Guard.h"
#include "win32/Utf8.h"

#include <aygshell.h>

#include <ostream>
#include <utility>

namespace {

const UINT_PTR kMessageBoxTimer = 0x7A01;
const UINT_PTR kDialogShownTimer = 0x7A02;
const UINT_PTR kDialogStepTimer = 0x7A03;

// The window and timer procedures have no context argument; one driver is active per
// thread at a time.
thread_local UiDriver* t_driver = nullptr;

}  // namespace

std::string SipStateName() { return SHStandinGetSipState() == SIP_UP ? "up" : "down"; }

UiDriver::UiDriver(HWND calendar, UiResponder& responder, std::ostream* transcript)
    : m_calendar(calendar),
      m_responder(responder),
      m_transcript(transcript),
      m_previous(std::exchange(t_driver, this)),
      m_watch(*this) {}

UiDriver::~UiDriver() {
    for (auto& entry : m_boxes)
        if (::IsWindow(entry.first))
            ::SetWindowLongPtrW(entry.first, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(entry.second.previousProc));
    t_driver = m_previous;
}

void UiDriver::Activated(HWND hwnd) {
    if (!win32::IsDialogClassWindow(hwnd)) return;
    if (win32::IsMessageBoxWindow(hwnd)) {
        if (m_boxes.count(hwnd)) return;  // activated again after another window
        PendingBox& box = m_boxes[hwnd];
        // Watch the box's commands, so the answer recorded is the one it really got.
        box.previousProc = reinterpret_cast<WNDPROC>(
            ::SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(MessageBoxProc)));
        box.info = win32::ReadMessageBox(hwnd, m_calendar);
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
    int answer = 0;
    PendingBox& box = self->m_boxes[hwnd];
    bool answered = win32::Guarded("the message box's responder", [&] {
        // Read again now that the box shows: its default button is set only at the end of its set-up.
        box.info = win32::ReadMessageBox(hwnd, self->m_calendar);
        answer = self->m_responder.AnswerMessage(box.info, unscripted);
    });
    if (!answered) {
        // Nobody can answer it now: it ends as a box without a scripted answer does.
        answer = box.info.defaultId;
        unscripted = true;
    }
    if (answer == 0) return;  // a person answers it
    auto found = self->m_boxes.find(hwnd);
    if (found == self->m_boxes.end()) return;
    found->second.unscripted = unscripted;
    if (unscripted) self->m_unscripted = true;
    ::PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED),
                   reinterpret_cast<LPARAM>(::GetDlgItem(hwnd, answer)));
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
    bool written = win32::Guarded("the dialog's transcript", [&] {
        nlohmann::ordered_json event;
        event["event"] = "dialog-shown";
        AddDialogState(event, ReadDialogState(hwnd));
        self->Write(event);
    });
    if (!written) self->CancelUnscripted(hwnd);
    else if (self->m_responder.Drives()) ::SetTimer(hwnd, kDialogStepTimer, USER_TIMER_MINIMUM, DialogStepTimer);
}

VOID CALLBACK UiDriver::DialogStepTimer(HWND hwnd, UINT, UINT_PTR id, DWORD) {
    ::KillTimer(hwnd, id);
    UiDriver* self = t_driver;
    if (self == nullptr || !IsDialogOpen(hwnd)) return;
    // One step per turn of the modal loop, so what the step posted is handled before the next.
    bool again = false;
    if (!win32::Guarded("the dialog's responder", [&] { again = self->m_responder.DriveDialog(hwnd, *self); })) {
        // Nobody can go on with it now: it ends as a dialog the script left does.
        if (IsDialogOpen(hwnd)) self->CancelUnscripted(hwnd);
        return;
    }
    if (again && IsDialogOpen(hwnd)) ::SetTimer(hwnd, kDialogStepTimer, USER_TIMER_MINIMUM, DialogStepTimer);
}

void UiDriver::Destroying(HWND hwnd) {
    auto box = m_boxes.find(hwnd);
    if (box != m_boxes.end()) {
        nlohmann::ordered_json event;
        const win32::MessageBoxInfo& info = box->second.info;
        event["event"] = "message";
        event["owner"] = info.owner;
        event["caption"] = win32::ToUtf8(info.caption);
        event["text"] = win32::ToUtf8(info.text);
        event["icon"] = info.icon;
        event["buttons"] = info.buttons;
        event["answer"] = win32::AnswerName(box->second.answer);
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

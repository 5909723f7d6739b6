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

// The driver's own turns, posted to its message window: posted messages come before the
// queue's paints and timers, so no step waits on the timer's minimum. wParam: the window.
const UINT kDialogShownMessage = WM_APP + 1;
const UINT kDialogStepMessage = WM_APP + 2;
const UINT kMessageBoxMessage = WM_APP + 3;

const wchar_t kMessageWindowClass[] = L"PimhostUiDriver";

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
      m_watch(*this) {
    HINSTANCE instance = ::GetModuleHandleW(NULL);
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = MessageWindowProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = kMessageWindowClass;
    ::RegisterClassW(&windowClass);  // fails harmlessly when an earlier driver registered it
    m_messages = ::CreateWindowExW(0, kMessageWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, NULL, instance, NULL);
}

UiDriver::~UiDriver() {
    for (auto& entry : m_boxes)
        if (::IsWindow(entry.first))
            ::SetWindowLongPtrW(entry.first, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(entry.second.previousProc));
    if (m_messages != NULL) ::DestroyWindow(m_messages);
    t_driver = m_previous;
}

void UiDriver::PostTurn(UINT message, HWND hwnd) {
    ::PostMessageW(m_messages, message, reinterpret_cast<WPARAM>(hwnd), 0);
}

LRESULT CALLBACK UiDriver::MessageWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    UiDriver* self = t_driver;
    HWND target = reinterpret_cast<HWND>(wParam);
    if (self == nullptr || hwnd != self->m_messages) return ::DefWindowProcW(hwnd, message, wParam, lParam);
    switch (message) {
        case kDialogShownMessage: self->DialogShown(target); return 0;
        case kDialogStepMessage: self->DialogStep(target); return 0;
        case kMessageBoxMessage: self->AnswerMessageBox(target); return 0;
        default: return ::DefWindowProcW(hwnd, message, wParam, lParam);
    }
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
        m_errorShown = m_errorShown || box.info.icon == "error";
        // Answer from inside the box's own modal loop, once it runs.
        PostTurn(kMessageBoxMessage, hwnd);
        return;
    }
    if (!m_seenDialogs.insert(hwnd).second) return;
    // Its WM_INITDIALOG is over, but the modal loop may not run yet: look once it does.
    PostTurn(kDialogShownMessage, hwnd);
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
    if (UiDriver* self = t_driver) self->AnswerMessageBox(hwnd);
}

void UiDriver::AnswerMessageBox(HWND hwnd) {
    if (!m_boxes.count(hwnd)) return;
    if (UINT pause = m_responder.TakePause()) {
        ::SetTimer(hwnd, kMessageBoxTimer, pause, MessageBoxTimer);
        return;
    }
    bool unscripted = false;
    int answer = 0;
    PendingBox& box = m_boxes[hwnd];
    bool answered = win32::Guarded("the message box's responder", [&] {
        // Read again now that the box shows: its default button is set only at the end of its set-up.
        box.info = win32::ReadMessageBox(hwnd, m_calendar);
        answer = m_responder.AnswerMessage(box.info, unscripted);
    });
    if (!answered) {
        // Nobody can answer it now: it ends as a box without a scripted answer does.
        answer = SafeAnswer(box.info);
        unscripted = true;
    }
    if (answer == 0) return;  // a person answers it
    auto found = m_boxes.find(hwnd);
    if (found == m_boxes.end()) return;
    found->second.unscripted = unscripted;
    if (unscripted) m_unscripted = true;
    ::PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED),
                   reinterpret_cast<LPARAM>(::GetDlgItem(hwnd, answer)));
}

void UiDriver::DialogShown(HWND hwnd) {
    if (!m_seenDialogs.count(hwnd) || m_shownDialogs.count(hwnd) || !::IsWindow(hwnd)) return;
    if (!IsDialogOpen(hwnd)) {
        // A dialog made hidden is shown by its loop once the queue is empty, so a posted
        // turn would keep it hidden: look again when the timers come, after show and paint.
        ::SetTimer(hwnd, kDialogShownTimer, USER_TIMER_MINIMUM, DialogShownTimer);
        return;
    }
    // The turn comes before the queue's paints: paint it now, as the loop would next.
    ::UpdateWindow(hwnd);
    m_shownDialogs.insert(hwnd);
    // Without a transcript nobody reads the rows here.
    bool written = m_transcript == nullptr || win32::Guarded("the dialog's transcript", [&] {
        nlohmann::ordered_json event;
        event["event"] = "dialog-shown";
        AddDialogState(event, ReadDialogState(hwnd, m_explainer), true);
        WriteEvent(event);
    });
    if (!written) CancelUnscripted(hwnd);
    else if (m_responder.Drives()) PostTurn(kDialogStepMessage, hwnd);
}

VOID CALLBACK UiDriver::DialogShownTimer(HWND hwnd, UINT, UINT_PTR id, DWORD) {
    ::KillTimer(hwnd, id);
    if (UiDriver* self = t_driver) self->DialogShown(hwnd);
}

VOID CALLBACK UiDriver::DialogStepTimer(HWND hwnd, UINT, UINT_PTR id, DWORD) {
    ::KillTimer(hwnd, id);
    if (UiDriver* self = t_driver) self->DialogStep(hwnd);
}

void UiDriver::DialogStep(HWND hwnd) {
    if (!m_shownDialogs.count(hwnd) || !IsDialogOpen(hwnd)) return;
    if (UINT pause = m_responder.TakePause()) {
        ::SetTimer(hwnd, kDialogStepTimer, pause, DialogStepTimer);
        return;
    }
    // One step per turn of the modal loop, so what the step posted is handled before the next.
    bool again = false;
    if (!win32::Guarded("the dialog's responder", [&] { again = m_responder.DriveDialog(hwnd, *this); })) {
        // Nobody can go on with it now: it ends as a dialog the script left does.
        if (IsDialogOpen(hwnd)) CancelUnscripted(hwnd);
        return;
    }
    if (again && IsDialogOpen(hwnd)) PostTurn(kDialogStepMessage, hwnd);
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
        WriteEvent(event);
        return;
    }
    m_seenDialogs.erase(hwnd);
    if (m_shownDialogs.erase(hwnd)) {
        // The boxes as OK read them: the controls are still there while the dialog goes.
        win32::Guarded("the dialog's boxes", [&] {
            m_closedDstRule = m_explainer != nullptr
                                  ? ReadDialogState(hwnd, m_explainer, RowsRead::kSelected).dstReasons.rule
                                  : std::string();
        });
        nlohmann::ordered_json event;
        event["event"] = "dialog-closed";
        if (m_unscriptedDialogs.erase(hwnd)) event["unscripted"] = true;
        WriteEvent(event);
    }
}

void UiDriver::WriteState(HWND dialog, const std::string& action) {
    if (m_transcript == nullptr) return;
    nlohmann::ordered_json event;
    event["event"] = "state";
    event["action"] = action;
    AddDialogState(event, ReadDialogState(dialog, m_explainer, RowsRead::kSelected), false);
    event["sip"] = SipStateName();
    event["focus"] = ::GetDlgCtrlID(::GetFocus());
    WriteEvent(event);
}

void UiDriver::CancelUnscripted(HWND dialog) {
    m_unscripted = true;
    m_unscriptedDialogs.insert(dialog);
    CancelDialog(dialog);
}

void UiDriver::WriteDone() {
    nlohmann::ordered_json event;
    event["event"] = "done";
    WriteEvent(event);
}

void UiDriver::WriteEvent(const nlohmann::ordered_json& event) {
    if (m_transcript == nullptr) return;
    *m_transcript << event.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
    m_transcript->flush();
}

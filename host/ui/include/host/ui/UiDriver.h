// Watches the windows that the add-in opens on this thread and hands each message box and
// dialog to a responder: a script, a person at a console, or a person at the display.
// Writes the transcript of what showed and how it was answered. What a responder throws
// stops at the driver: the box gets its safe choice, the dialog is cancelled, and
// win32::TakeEscaped tells of it afterwards.
#pragma once

#include "host/ui/DialogControls.h"

#include "win32/MessageBox.h"
#include "win32/WindowWatch.h"

#include <windows.h>

#include <iosfwd>
#include <map>
#include <set>
#include <vector>

class UiDriver;

class UiResponder {
public:
    virtual ~UiResponder() = default;
    // The button to press for the box, or 0 to leave it to the person at the display.
    // Sets unscripted when no answer was given for it and a default had to do.
    virtual int AnswerMessage(const win32::MessageBoxInfo& box, bool& unscripted) = 0;
    // The dialog shows and its modal loop runs. Returns whether to be called again.
    virtual bool DriveDialog(HWND dialog, UiDriver& driver) = 0;
    // Whether the responder works on dialogs at all (nothing is driven on the display).
    virtual bool Drives() const { return true; }
    // Milliseconds to let pass before the next answer or step (a script's wait), taken once.
    virtual UINT TakePause() { return 0; }
};

class UiDriver : private win32::WindowWatch::Listener {
public:
    // transcript may be NULL: then no JSON Lines are written.
    UiDriver(HWND calendar, UiResponder& responder, std::ostream* transcript);
    ~UiDriver() override;

    // Tells the transcript why AutoDST set the boxes; null (the default) tells nothing.
    void SetDstExplainer(const DstExplainer* explainer) { m_explainer = explainer; }
    // The boxes' rule as the last dialog closed with them, or empty.
    const std::string& ClosedDstRule() const { return m_closedDstRule; }
    // A dialog event with its state, written to the transcript: "state" after an action.
    void WriteState(HWND dialog, const std::string& action);
    // Closes a dialog that the responder cannot go on with; recorded as unscripted.
    void CancelUnscripted(HWND dialog);
    void MarkUnscripted() { m_unscripted = true; }
    bool Unscripted() const { return m_unscripted; }
    // Whether a message box with the error icon showed.
    bool ErrorShown() const { return m_errorShown; }
    // Any event of the run, as one line of the transcript.
    void WriteEvent(const nlohmann::ordered_json& event);
    void WriteDone();

private:
    struct PendingBox {
        win32::MessageBoxInfo info;
        WNDPROC previousProc = nullptr;
        int answer = 0;  // the first button command the box got
        bool unscripted = false;
    };

    static LRESULT CALLBACK MessageBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    static VOID CALLBACK MessageBoxTimer(HWND hwnd, UINT, UINT_PTR id, DWORD);
    static VOID CALLBACK DialogShownTimer(HWND hwnd, UINT, UINT_PTR id, DWORD);
    static VOID CALLBACK DialogStepTimer(HWND hwnd, UINT, UINT_PTR id, DWORD);
    static LRESULT CALLBACK MessageWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    // The driver's next turn for the window, posted to its message window.
    void PostTurn(UINT message, HWND hwnd);
    void AnswerMessageBox(HWND hwnd);
    void DialogShown(HWND hwnd);
    void DialogStep(HWND hwnd);

    void Activated(HWND hwnd) override;
    void Destroying(HWND hwnd) override;

    HWND m_calendar;
    UiResponder& m_responder;
    std::ostream* m_transcript;
    std::map<HWND, PendingBox> m_boxes;
    std::set<HWND> m_seenDialogs;
    std::set<HWND> m_shownDialogs;
    std::set<HWND> m_unscriptedDialogs;
    bool m_unscripted = false;
    bool m_errorShown = false;
    const DstExplainer* m_explainer = nullptr;
    std::string m_closedDstRule;
    HWND m_messages = NULL;  // the driver's own message-only window: its turns come there
    UiDriver* m_previous;
    win32::WindowWatch m_watch;  // last: it calls back into all of the above
};

// The input panel as the shell stand-in last left it: "up" or "down".
std::string SipStateName();

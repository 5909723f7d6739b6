// Sees every message box and dialog that activates on this thread (the window watch the
// host's driver uses too), records it and answers message boxes from a queue, so tests
// never hang on a window: a window still open a minute after the recorder began fails the
// test, naming it, and is cancelled.
#pragma once

#include "win32/WindowWatch.h"

#include <windows.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

struct RecordedMessage {
    HWND hwndOwner = NULL;
    std::wstring caption;
    std::wstring text;
    std::wstring icon;     // "error", "warning", "question", "information" or "none"
    std::wstring buttons;  // "ok", "yesno", "okcancel", ...
    int answer = 0;        // the button id pressed
};

class UiRecorder : private win32::WindowWatch::Listener {
public:
    UiRecorder();
    ~UiRecorder() override;

    // Answers for the next message boxes, in order (IDOK, IDYES, IDNO...). A box with no
    // answer left gets its default button.
    void Answer(std::initializer_list<int> answers) { m_answers.insert(m_answers.end(), answers); }
    // Called when a dialog that is not a message box shows (after its WM_INITDIALOG).
    void OnDialog(std::function<void(HWND)> handler) { m_onDialog = std::move(handler); }

    const std::vector<RecordedMessage>& Messages() const { return m_messages; }
    std::vector<std::wstring> Texts() const;
    int DialogsSeen() const { return m_nDialogs; }

private:
    static VOID CALLBACK ActOnWindow(HWND hwnd, UINT, UINT_PTR idEvent, DWORD);
    static VOID CALLBACK GiveUp(HWND, UINT, UINT_PTR, DWORD);
    void Activated(HWND hwnd) override;
    void Act(HWND hwnd);

    std::deque<int> m_answers;
    std::vector<RecordedMessage> m_messages;
    std::function<void(HWND)> m_onDialog;
    std::vector<HWND> m_seen;
    int m_nDialogs = 0;
    UINT_PTR m_giveUpTimer = 0;
    UiRecorder* m_previous;
    win32::WindowWatch m_watch;  // last: it calls back into all of the above
};

// How many windows this thread has now: a run must leave as many as it found.
int ThreadWindows();

// Sees every message box and dialog that activates on this thread (a WH_CBT hook),
// records it and answers message boxes from a queue, so tests never hang on a window.
#pragma once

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

class UiRecorder {
public:
    UiRecorder();
    ~UiRecorder();

    // Answers for the next message boxes, in order (IDOK, IDYES, IDNO...). A box with no
    // answer left gets its default button.
    void Answer(std::initializer_list<int> answers) { m_answers.insert(m_answers.end(), answers); }
    // Called when a dialog that is not a message box activates (after its WM_INITDIALOG).
    void OnDialog(std::function<void(HWND)> handler) { m_onDialog = std::move(handler); }

    const std::vector<RecordedMessage>& Messages() const { return m_messages; }
    std::vector<std::wstring> Texts() const;
    int DialogsSeen() const { return m_nDialogs; }

private:
    static LRESULT CALLBACK CbtProc(int nCode, WPARAM wParam, LPARAM lParam);
    static VOID CALLBACK ActOnWindow(HWND hwnd, UINT, UINT_PTR idEvent, DWORD);
    static VOID CALLBACK WatchTimer(HWND, UINT, UINT_PTR, DWORD);
    static BOOL CALLBACK WatchWindow(HWND hwnd, LPARAM);
    void Activated(HWND hwnd);

    HHOOK m_hHook;
    UINT_PTR m_watch = 0;
    std::deque<int> m_answers;
    std::vector<RecordedMessage> m_messages;
    std::function<void(HWND)> m_onDialog;
    std::vector<HWND> m_seen;
    int m_nDialogs = 0;
};

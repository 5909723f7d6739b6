// The script of a run: one action a line, answering message boxes and working the dialog.
#pragma once

#include "host/ui/UiDriver.h"

#include <deque>
#include <iosfwd>
#include <string>
#include <vector>

struct ScriptAction {
    enum Kind { kAnswer, kSelect, kDouble, kTapEmpty, kCheck, kType, kPressOk, kPressCancel, kPressIdok, kWait };
    Kind kind = kAnswer;
    int line = 0;
    std::string text;       // the line as written, for the transcript and messages
    int answer = 0;         // kAnswer: IDYES, IDNO, IDOK or IDCANCEL
    std::wstring argument;  // kSelect, kDouble: "CITY" or "CITY, COUNTRY"; kCheck: the box's text; kType: the keys
    bool on = false;        // kCheck
    UINT milliseconds = 0;  // kWait
};

// Reads the script; blank lines and lines starting with # are skipped. On a line it does
// not understand, returns false with a message naming the line.
bool ParseScript(std::istream& text, std::vector<ScriptAction>& actions, std::string& error);

// Reads the script from its file, or from the input stream when it is "-" or
// "/dev/stdin"; false with a message for the user.
bool ReadScript(const std::wstring& path, std::istream& in, std::vector<ScriptAction>& actions, std::string& error);

// Plays the script: answers boxes in order, works the dialog one action per step, and
// falls back to the boxes' safe choices and Cancel (recorded as unscripted) where it runs
// out. An action that names a city several rows carry stops the script as a mistake in it.
class ScriptResponder : public UiResponder {
public:
    ScriptResponder(std::vector<ScriptAction> actions, std::ostream& err);
    int AnswerMessage(const win32::MessageBoxInfo& box, bool& unscripted) override;
    bool DriveDialog(HWND dialog, UiDriver& driver) override;
    UINT TakePause() override;
    // Reports the actions that nothing asked for; true when there were any.
    bool ReportUnused();
    // The script itself was wrong for this dialog (an ambiguous city).
    bool Mistaken() const { return m_mistaken; }

private:
    bool Perform(const ScriptAction& action, HWND dialog);
    bool Fail(const ScriptAction& action, const std::string& why);
    // The row that select or double means; -1 (with the reason told) when none or several.
    int RowFor(const ScriptAction& action, HWND dialog);

    std::deque<ScriptAction> m_actions;
    std::ostream& m_err;
    bool m_abandoned = false;  // an action failed: the rest is not played
    bool m_mistaken = false;
};

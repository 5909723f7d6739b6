/*
 * Parses a script of user actions, one to a line, and plays it against message boxes and dialogs.
 * ParseScript builds the list, and ScriptResponder consumes it as a queue from the front:
 * AnswerMessage takes an action only if it is an answer, DriveDialog takes one of whatever kind
 * per call. When an action cannot be performed on a dialog, m_abandoned is set and the rest stays
 * unplayed, so later boxes get their default and later dialogs are cancelled. ReportUnused belongs
 * after the last window, when what is left in the queue is final.
 */
#include "host/ui/Script.h"

#include "resources/resource.h"  // the add-in's control ids
#include "win32/Utf8.h"

#include <commctrl.h>

#include <istream>
#include <ostream>

namespace {

std::string Trim(const std::string& text) {
    size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return std::string();
    size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// A name may be written in double quotes: check "DST Source" on.
std::string Unquote(const std::string& text) {
    // The size test keeps a lone quote mark from serving as both the opening and the closing one.
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') return text.substr(1, text.size() - 2);
    return text;
}

// Expects a trimmed line that is not empty. Verbs are matched with case, and a verb that takes no
// argument is refused when one follows. On false the action may be partly filled and must be
// dropped.
bool ParseLine(const std::string& line, ScriptAction& action) {
    size_t space = line.find_first_of(" \t");
    std::string verb = line.substr(0, space);
    std::string rest = space == std::string::npos ? std::string() : Trim(line.substr(space));
    struct { const char* word; int id; } answers[] = {{"yes", IDYES}, {"no", IDNO}, {"ok", IDOK}, {"cancel", IDCANCEL}};
    for (const auto& a : answers) {
        if (verb == a.word && rest.empty()) {
            action.kind = ScriptAction::kAnswer;
            action.answer = a.id;
            return true;
        }
    }
    if ((verb == "select" || verb == "double") && !rest.empty()) {
        action.kind = verb == "select" ? ScriptAction::kSelect : ScriptAction::kDouble;
        action.argument = win32::FromUtf8(Unquote(rest));
        return true;
    }
    if (verb == "tap-empty" && rest.empty()) {
        action.kind = ScriptAction::kTapEmpty;
        return true;
    }
    if (verb == "check") {
        // The state is the last word, so a name with spaces works without quotes too: check DST
        // Source on gives "DST Source" and "on".
        size_t last = rest.find_last_of(" \t");
        if (last == std::string::npos) return false;
        std::string state = rest.substr(last + 1);
        if (state != "on" && state != "off") return false;
        action.kind = ScriptAction::kCheck;
        action.argument = win32::FromUtf8(Unquote(Trim(rest.substr(0, last))));
        action.on = state == "on";
        return !action.argument.empty();
    }
    if (verb == "press") {
        // OK presses the dialog's own OK button, while IDOK sends the command without going
        // through that button.
        if (rest == "OK") action.kind = ScriptAction::kPressOk;
        else if (rest == "Cancel") action.kind = ScriptAction::kPressCancel;
        else if (rest == "IDOK") action.kind = ScriptAction::kPressIdok;
        else return false;
        return true;
    }
    return false;
}

}  // namespace

// Appends to actions. When a line is refused, the actions before it are already in the list, and
// error names the line.
bool ParseScript(std::istream& text, std::vector<ScriptAction>& actions, std::string& error) {
    std::string raw;
    int number = 0;
    while (std::getline(text, raw)) {
        // Counted before blank lines and # lines are skipped, so the numbers in messages match the
        // script's own lines.
        ++number;
        std::string line = Trim(raw);
        // A UTF-8 byte order mark would otherwise become part of the first verb. Blanks may follow
        // it, hence the second trim.
        if (number == 1 && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line = Trim(line.substr(3));
        if (line.empty() || line[0] == '#') continue;
        ScriptAction action;
        action.line = number;
        action.text = line;
        if (!ParseLine(line, action)) {
            error = "line " + std::to_string(number) + ": not an action: \"" + line +
                    "\" (yes, no, ok, cancel, select CITY, double CITY, tap-empty, check \"BOX\" on|off, "
                    "press OK|Cancel|IDOK)";
            return false;
        }
        actions.push_back(action);
    }
    return true;
}

ScriptResponder::ScriptResponder(std::vector<ScriptAction> actions, std::ostream& err)
    : m_actions(actions.begin(), actions.end()), m_err(err) {}

// If the front action is not an answer it stays queued for the dialog, and the box gets its
// default button as unscripted. An answer the box has no button for, such as yes on a box with
// only OK, is used up and reported, and the default is returned; the script goes on.
int ScriptResponder::AnswerMessage(const win32::MessageBoxInfo& box, bool& unscripted) {
    unscripted = true;
    if (m_abandoned || m_actions.empty() || m_actions.front().kind != ScriptAction::kAnswer) return box.defaultId;
    ScriptAction action = m_actions.front();
    m_actions.pop_front();
    for (int id : box.buttonIds) {
        if (id == action.answer) {
            unscripted = false;
            return id;
        }
    }
    m_err << "pimhost: script line " << action.line << ": \"" << action.text << "\" does not fit a box with buttons "
          << box.buttons << ": \"" << win32::ToUtf8(box.text) << "\"\n";
    return box.defaultId;
}

// Returns true when the driver should call again for the next action, and false once the dialog
// has been cancelled.
bool ScriptResponder::DriveDialog(HWND dialog, UiDriver& driver) {
    if (m_abandoned || m_actions.empty()) {
        driver.CancelUnscripted(dialog);
        return false;
    }
    ScriptAction action = m_actions.front();
    m_actions.pop_front();
    if (action.kind == ScriptAction::kAnswer) {
        m_err << "pimhost: script line " << action.line << ": \"" << action.text
              << "\" but no message box is showing\n";
        // An answer out of place is used up and marks the run unscripted, but the script is not
        // abandoned: the next call takes the next action.
        driver.MarkUnscripted();
        return true;
    }
    if (!Perform(action, dialog)) {
        // Set before the cancel, so that a box asked about from here on gets its default instead
        // of an answer meant for a later step.
        m_abandoned = true;
        driver.CancelUnscripted(dialog);
        return false;
    }
    // The action may have closed the dialog, which leaves no state to read.
    if (IsDialogOpen(dialog)) driver.WriteState(dialog, action.text);
    return true;
}

bool ScriptResponder::Perform(const ScriptAction& action, HWND dialog) {
    // Returns false in every case, so it can end a case directly or stand to the right of ||,
    // where it runs only if the press failed.
    auto fail = [&](const std::string& why) {
        m_err << "pimhost: script line " << action.line << ": " << why << "\n";
        return false;
    };
    switch (action.kind) {
    case ScriptAction::kSelect:
    case ScriptAction::kDouble: {
        int row = FindRow(dialog, action.argument);
        if (row < 0) return fail("no row with the city \"" + win32::ToUtf8(action.argument) + "\"");
        TapRow(dialog, row, action.kind == ScriptAction::kSelect ? NM_CLICK : NM_DBLCLK);
        return true;
    }
    case ScriptAction::kTapEmpty:
        // Row -1 makes the tap hit no row.
        TapRow(dialog, -1, NM_CLICK);
        return true;
    case ScriptAction::kCheck: {
        HWND box = FindButtonByText(dialog, action.argument);
        if (box == NULL) return fail("no check box \"" + win32::ToUtf8(action.argument) + "\"");
        if (!SetCheckBox(box, action.on))
            return fail("the check box \"" + win32::ToUtf8(action.argument) + "\" did not change");
        return true;
    }
    case ScriptAction::kPressOk:
        return PressButton(dialog, IDC_OK_BUTTON) || fail("the dialog has no OK button");
    case ScriptAction::kPressCancel:
        return PressButton(dialog, IDCANCEL) || fail("the dialog has no Cancel button");
    case ScriptAction::kPressIdok:
        SendIdokCommand(dialog);
        return true;
    // DriveDialog deals with answers before it calls Perform.
    case ScriptAction::kAnswer:
        break;
    }
    return false;
}

bool ScriptResponder::ReportUnused() {
    // After an abandoned script the failed action has already been reported, so the remaining ones
    // are not listed as well.
    if (m_abandoned || m_actions.empty()) return false;
    for (const ScriptAction& action : m_actions)
        m_err << "pimhost: script line " << action.line << ": \"" << action.text << "\" was never used\n";
    return true;
}

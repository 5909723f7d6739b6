#include "host/ui/Script.h"

#include "host/ui/TerminalText.h"
#include "resources/resource.h"  // the add-in's control ids
#include "win32/File.h"
#include "win32/Utf8.h"

#include <commctrl.h>

#include <cmath>
#include <cstdlib>
#include <istream>
#include <iterator>
#include <ostream>
#include <sstream>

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

// The longest wait a script may ask for, an hour.
const double kLongestWaitSeconds = 3600;

// SECONDS: a decimal number such as 2 or 0.5, up to an hour.
bool ParseSeconds(const std::string& text, UINT& milliseconds) {
    if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos ||
        text.find('.') != text.rfind('.') || text == ".")
        return false;
    double seconds = std::strtod(text.c_str(), nullptr);
    if (seconds > kLongestWaitSeconds) return false;
    milliseconds = static_cast<UINT>(std::lround(seconds * 1000));
    return true;
}

// "CITY" or "CITY, COUNTRY"; the city may be quoted to hold a comma.
struct CityName {
    std::wstring city;
    bool hasCountry = false;
    std::wstring country;
};

CityName SplitAtLastComma(const std::wstring& text) {
    CityName name;
    size_t comma = text.rfind(L',');
    if (comma == std::wstring::npos) {
        name.city = text;
        return name;
    }
    std::string city = Trim(win32::ToUtf8(text.substr(0, comma)));
    name.city = win32::FromUtf8(Unquote(city));
    name.country = win32::FromUtf8(Unquote(Trim(win32::ToUtf8(text.substr(comma + 1)))));
    name.hasCountry = true;
    return name;
}

std::string Names(const DialogState& state, const std::vector<int>& rows) {
    std::string text;
    for (size_t i = 0; i < rows.size(); ++i) {
        const DialogRow& row = state.rows[rows[i]];
        text += (i ? "; " : "") + win32::ToUtf8(row.city) + ", " + win32::ToUtf8(row.country);
    }
    return text;
}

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
        action.argument = win32::FromUtf8(rest);
        return true;
    }
    if (verb == "wait") {
        action.kind = ScriptAction::kWait;
        return ParseSeconds(rest, action.milliseconds);
    }
    if (verb == "tap-empty" && rest.empty()) {
        action.kind = ScriptAction::kTapEmpty;
        return true;
    }
    if (verb == "check") {
        size_t last = rest.find_last_of(" \t");
        if (last == std::string::npos) return false;
        std::string state = rest.substr(last + 1);
        if (state != "on" && state != "off") return false;
        action.kind = ScriptAction::kCheck;
        action.argument = win32::FromUtf8(Unquote(Trim(rest.substr(0, last))));
        action.on = state == "on";
        return !action.argument.empty();
    }
    if (verb == "type" && !rest.empty()) {
        action.kind = ScriptAction::kType;
        action.argument = win32::FromUtf8(Unquote(rest));
        return true;
    }
    if (verb == "press") {
        if (rest == "OK") action.kind = ScriptAction::kPressOk;
        else if (rest == "Cancel") action.kind = ScriptAction::kPressCancel;
        else if (rest == "IDOK") action.kind = ScriptAction::kPressIdok;
        else return false;
        return true;
    }
    return false;
}

}  // namespace

bool ParseScript(std::istream& text, std::vector<ScriptAction>& actions, std::string& error) {
    std::string raw;
    int number = 0;
    while (std::getline(text, raw)) {
        ++number;
        std::string line = Trim(raw);
        if (number == 1 && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line = Trim(line.substr(3));
        if (line.empty() || line[0] == '#') continue;
        ScriptAction action;
        action.line = number;
        action.text = line;
        if (!ParseLine(line, action)) {
            error = "line " + std::to_string(number) + ": not an action: \"" + line +
                    "\" (yes, no, ok, cancel, select CITY[, COUNTRY], double CITY[, COUNTRY], tap-empty, "
                    "check \"BOX\" on|off, type TEXT, press OK|Cancel|IDOK, wait SECONDS up to 3600)";
            return false;
        }
        actions.push_back(action);
    }
    return true;
}

ScriptResponder::ScriptResponder(std::vector<ScriptAction> actions, std::ostream& err)
    : m_actions(actions.begin(), actions.end()), m_err(err) {}

UINT ScriptResponder::TakePause() {
    if (m_abandoned || m_actions.empty() || m_actions.front().kind != ScriptAction::kWait) return 0;
    UINT milliseconds = m_actions.front().milliseconds;
    m_actions.pop_front();
    return milliseconds > 0 ? milliseconds : USER_TIMER_MINIMUM;
}

int ScriptResponder::AnswerMessage(const win32::MessageBoxInfo& box, bool& unscripted) {
    unscripted = true;
    if (m_abandoned || m_actions.empty() || m_actions.front().kind != ScriptAction::kAnswer) return SafeAnswer(box);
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
    return SafeAnswer(box);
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

bool ScriptResponder::Fail(const ScriptAction& action, const std::string& why) {
    m_err << "pimhost: script line " << action.line << ": " << why << "\n";
    return false;
}

int ScriptResponder::RowFor(const ScriptAction& action, HWND dialog) {
    DialogState state = ReadDialogState(dialog);
    // The whole text may be a name with a comma in it; else the part after the last comma
    // is the country.
    CityName whole;
    whole.city = win32::FromUtf8(Unquote(win32::ToUtf8(action.argument)));
    std::vector<int> rows = FindRows(state, whole.city, nullptr);
    CityName name = whole;
    if (rows.empty()) {
        name = SplitAtLastComma(action.argument);
        if (name.hasCountry) rows = FindRows(state, name.city, &name.country);
    }
    if (rows.size() == 1) return rows[0];
    std::string text = win32::ToUtf8(action.argument);
    if (rows.empty()) {
        // A city the list does not have is as much a mistake of the script as one it has twice.
        m_mistaken = true;
        std::vector<std::wstring> cities;
        for (const DialogRow& row : state.rows) cities.push_back(row.city);
        std::wstring nearest = NearestMatch(name.city, cities);
        Fail(action, "no row with the city \"" + text + "\"" +
                         (nearest.empty() ? std::string() : "; did you mean \"" + win32::ToUtf8(nearest) + "\"?"));
        return -1;
    }
    m_mistaken = true;
    Fail(action, "\"" + text + "\" is the name of " + std::to_string(rows.size()) + " rows: " + Names(state, rows) +
                     (name.hasCountry ? "" : "; give the country too: " + action.text + ", COUNTRY"));
    return -1;
}

bool ScriptResponder::Perform(const ScriptAction& action, HWND dialog) {
    switch (action.kind) {
    case ScriptAction::kSelect:
    case ScriptAction::kDouble: {
        int row = RowFor(action, dialog);
        if (row < 0) return false;
        TapRow(dialog, row, action.kind == ScriptAction::kSelect ? NM_CLICK : NM_DBLCLK);
        return true;
    }
    case ScriptAction::kTapEmpty:
        TapRow(dialog, -1, NM_CLICK);
        return true;
    case ScriptAction::kCheck: {
        HWND box = FindButtonByText(dialog, action.argument);
        if (box == NULL) return Fail(action, "no check box \"" + win32::ToUtf8(action.argument) + "\"");
        if (!SetCheckBox(box, action.on))
            return Fail(action, "the check box \"" + win32::ToUtf8(action.argument) + "\" did not change");
        return true;
    }
    case ScriptAction::kPressOk:
        return PressButton(dialog, IDC_OK_BUTTON) || Fail(action, "the dialog has no OK button");
    case ScriptAction::kPressCancel:
        return PressButton(dialog, IDCANCEL) || Fail(action, "the dialog has no Cancel button");
    case ScriptAction::kPressIdok:
        SendIdokCommand(dialog);
        return true;
    case ScriptAction::kType:
        TypeInList(dialog, action.argument);
        return true;
    case ScriptAction::kAnswer:
    case ScriptAction::kWait:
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

namespace {

// Far above any script a person writes; keeps a wrong file from filling memory.
const ULONGLONG kLargestScript = 64ULL * 1024 * 1024;

}  // namespace

bool ReadScript(const std::wstring& path, std::istream& in, std::vector<ScriptAction>& actions, std::string& error) {
    std::string bytes;
    const bool fromInput = path == L"-" || path == L"/dev/stdin";
    const std::string name = fromInput ? "the script on standard input" : "the script " + win32::ToUtf8(path);
    if (fromInput) {
        // A pipe, a file or a terminal: what Wine's own /dev/stdin would not read.
        std::istreambuf_iterator<char> begin(in), end;
        for (; begin != end && bytes.size() <= kLargestScript; ++begin) bytes += *begin;
        if (bytes.size() > kLargestScript) {
            error = name + " is larger than 64 MB";
            return false;
        }
    } else {
        DWORD readError = ERROR_SUCCESS;
        if (win32::ReadWholeFile(path, bytes, readError, kLargestScript) != win32::ReadResult::read) {
            error = "cannot read " + name;
            return false;
        }
    }
    std::istringstream text(bytes);
    std::string why;
    if (!ParseScript(text, actions, why)) {
        error = (fromInput ? "standard input" : win32::ToUtf8(path)) + ": " + why;
        return false;
    }
    return true;
}

#include "host/ui/ConsoleAgenda.h"

#include "ConsoleScreen.h"

#include "host/ui/TerminalText.h"
#include "win32/Utf8.h"

#include <algorithm>
#include <ostream>

namespace {

const char kKeys[] =
    "Keys: Up/Down, PgUp/PgDn, Home/End move; Enter runs the add-in on the appointment; Del deletes it; "
    "Ctrl+N adds one; Ctrl+G goes to a date; F5 reads the store again; q or Esc quits.";
// Rows drawn when the output is no terminal, which has no height.
const size_t kFrameRows = 20;

std::string Counted(size_t count) { return std::to_string(count) + (count == 1 ? " appointment" : " appointments"); }

}  // namespace

ConsoleAgenda::ConsoleAgenda(AgendaActions& actions, KeySource& keys, std::ostream& out, const ConsoleLayout& layout)
    : m_actions(actions), m_keys(keys), m_out(out), m_layout(layout),
      m_screen(std::make_unique<ConsoleScreen>(out, layout.terminal, layout.columns, layout.rows)) {
    m_screen->FollowLastSize(keys);
}

ConsoleAgenda::~ConsoleAgenda() = default;

void ConsoleAgenda::Run() {
    Reload();
    MoveTo(RowOnOrAfter(m_rows, TodayText()));
    while (!m_ended) {
        Draw();
        Key key;
        if (!m_keys.Next(key)) break;
        if (m_screen->Follow(key)) continue;
        const int page = static_cast<int>(m_screen->Height() > 8 ? m_screen->Height() - 6 : kFrameRows);
        switch (key.code) {
        case Key::kUp: MoveTo(m_selected - 1); break;
        case Key::kDown: MoveTo(m_selected + 1); break;
        case Key::kPageUp: MoveTo(m_selected - page); break;
        case Key::kPageDown: MoveTo(m_selected + page); break;
        case Key::kHome: MoveTo(0); break;
        case Key::kEnd: MoveTo(static_cast<int>(m_rows.size()) - 1); break;
        case Key::kEnter: RunAddin(); break;
        case Key::kDelete: DeleteSelected(); break;
        case Key::kRefresh:
            Reload();
            m_status = "Read the store again: " + Counted(m_rows.size());
            break;
        case Key::kControl:
            if (key.ch == L'N') Add();
            if (key.ch == L'G') GoToDate();
            break;
        case Key::kEscape:
        case Key::kInterrupt: m_ended = true; break;
        case Key::kChar:
            if (key.ch == L'q' || key.ch == L'Q') m_ended = true;
            break;
        default: break;
        }
    }
    m_screen->Leave();
}

void ConsoleAgenda::Reload() {
    LONG selected = m_selected >= 0 && m_selected < static_cast<int>(m_rows.size()) ? m_rows[m_selected].oid : 0;
    std::string why;
    std::vector<AgendaRow> rows;
    if (!m_actions.Load(rows, why)) {
        m_status = why;
        return;
    }
    m_rows = std::move(rows);
    m_status = Counted(m_rows.size());
    int row = m_selected;
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].oid == selected) row = static_cast<int>(i);
    MoveTo(row);
}

void ConsoleAgenda::MoveTo(int row) {
    int last = static_cast<int>(m_rows.size()) - 1;
    m_selected = std::max(std::min(row, last), m_rows.empty() ? -1 : 0);
}

std::vector<std::string> ConsoleAgenda::RowLines(size_t count) {
    std::vector<std::string> lines;
    if (m_rows.empty()) {
        lines.push_back("  (no appointments: Ctrl+N adds one)");
        return lines;
    }
    // Keep the selected row on the screen.
    if (m_selected < m_first) m_first = m_selected;
    if (m_selected >= m_first + static_cast<int>(count)) m_first = m_selected - static_cast<int>(count) + 1;
    m_first = std::max(0, m_first);
    size_t dayWidth = 0, timeWidth = 0, kindWidth = 0;
    for (const AgendaRow& row : m_rows) {
        dayWidth = std::max(dayWidth, DisplayWidth(row.dayTitle));
        timeWidth = std::max(timeWidth, DisplayWidth(row.time));
        kindWidth = std::min<size_t>(24, std::max(kindWidth, DisplayWidth(row.kind)));
    }
    const size_t width = m_screen->Width();
    const size_t fixed = 2 + dayWidth + 2 + timeWidth + 2 + 2 + (kindWidth ? kindWidth + 2 : 0);
    const size_t rest = width > fixed + 16 ? width - fixed : 16;
    const size_t subjectWidth = rest * 2 / 5, locationWidth = rest - subjectWidth;
    for (size_t i = static_cast<size_t>(m_first); i < m_rows.size() && lines.size() < count; ++i) {
        const AgendaRow& row = m_rows[i];
        bool firstOfDay = i == 0 || m_rows[i - 1].day != row.day;
        std::string line = static_cast<int>(i) == m_selected ? "> " : "  ";
        line += PadToWidth(firstOfDay ? row.dayTitle : std::string(), dayWidth + 2);
        line += PadToWidth(row.time, timeWidth + 2);
        line += PadToWidth(FitToWidth(row.subject, subjectWidth), subjectWidth + 2);
        line += kindWidth ? PadToWidth(FitToWidth(row.location, locationWidth), locationWidth + 2) +
                                FitToWidth(row.kind, kindWidth)
                          : FitToWidth(row.location, locationWidth);
        while (!line.empty() && line.back() == ' ') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

void ConsoleAgenda::Draw() {
    std::vector<std::string> lines = {"=== Calendar ==="};
    for (const std::string& line : WrapToWidth(kKeys, m_screen->Width())) lines.push_back(line);
    // The title, the keys, the status and the prompt around the rows.
    size_t height = m_screen->Height();
    size_t rows = height > lines.size() + 3 ? height - lines.size() - 2 : height == 0 ? kFrameRows : 1;
    for (const std::string& line : RowLines(rows)) lines.push_back(line);
    while (height > 0 && lines.size() + 2 < height) lines.push_back(std::string());
    lines.push_back(m_status);
    lines.push_back(m_prompt.empty() ? ">" : m_prompt);
    m_screen->Show(lines);
}

bool ConsoleAgenda::Ask(const std::string& prompt, std::wstring& answer) {
    for (;;) {
        m_prompt = prompt + " " + win32::ToUtf8(answer);
        Draw();
        Key key;
        if (!m_keys.Next(key) || key.code == Key::kEscape || key.code == Key::kInterrupt) {
            m_prompt.clear();
            return false;
        }
        if (key.code == Key::kEnter) break;
        m_screen->Follow(key);
        if (key.code == Key::kBackspace && !answer.empty()) answer.pop_back();
        if (key.code == Key::kChar) answer += key.ch;
    }
    m_prompt.clear();
    return true;
}

bool ConsoleAgenda::Confirm(const std::string& question) {
    std::wstring answer;
    return Ask(question + " (y/n)", answer) && (answer == L"y" || answer == L"Y" || answer == L"yes");
}

void ConsoleAgenda::RunAddin() {
    if (m_selected < 0) {
        m_status = "No appointment to run the add-in on.";
        return;
    }
    // The add-in's console view has the terminal to itself, and tells what it showed there.
    m_screen->Leave();
    std::vector<std::string> lines = m_actions.RunAddin(NULL, {m_rows[m_selected].oid});
    m_screen->FollowLastSize(m_keys);  // a resize during the run
    Reload();
    std::string joined;
    for (const std::string& line : lines) joined += (joined.empty() ? "" : "; ") + line;
    m_status = joined;
}

void ConsoleAgenda::DeleteSelected() {
    if (m_selected < 0) return;
    const AgendaRow& row = m_rows[m_selected];
    if (!Confirm("Delete \"" + row.subject + "\" (" + row.dayTitle + ", " + row.time + ")?")) {
        m_status = "Nothing deleted.";
        return;
    }
    std::string subject = row.subject;
    std::string why = m_actions.Delete(row.oid);
    Reload();
    m_status = why.empty() ? "Deleted \"" + subject + "\"" : why;
}

void ConsoleAgenda::Add() {
    AppointmentForm form;
    std::string day = m_selected >= 0 ? m_rows[m_selected].day : TodayText();
    form.start = win32::FromUtf8(day + " 09:00");
    if (!Ask("Subject:", form.subject) || !Ask("Start (YYYY-MM-DD HH:MM):", form.start) ||
        !Ask("End (empty: an hour later):", form.end) || !Ask("Location:", form.location)) {
        m_status = "Nothing added.";
        return;
    }
    LONG oid = 0;
    std::string why = m_actions.Save(oid, form);
    Reload();
    if (!why.empty()) {
        m_status = "Not added: " + why;
        return;
    }
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].oid == oid) m_selected = static_cast<int>(i);
    m_status = "Added \"" + win32::ToUtf8(form.subject) + "\"";
}

void ConsoleAgenda::GoToDate() {
    std::wstring typed = win32::FromUtf8(m_selected >= 0 ? m_rows[m_selected].day : TodayText());
    if (!Ask("Go to date (YYYY-MM-DD):", typed)) return;
    std::string day = DayFromText(win32::ToUtf8(typed));
    if (day.empty()) {
        m_status = "Type the day as YYYY-MM-DD.";
        return;
    }
    MoveTo(RowOnOrAfter(m_rows, day));
}

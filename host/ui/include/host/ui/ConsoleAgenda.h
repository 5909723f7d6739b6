// The agenda on a console: one screen of appointments, worked with keys, the add-in run on
// the one picked in the console view of a run.
#pragma once

#include "host/ui/Agenda.h"
#include "host/ui/ConsoleResponder.h"
#include "host/ui/KeySource.h"

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

class ConsoleScreen;

class ConsoleAgenda {
public:
    ConsoleAgenda(AgendaActions& actions, KeySource& keys, std::ostream& out, const ConsoleLayout& layout);
    ~ConsoleAgenda();
    ConsoleAgenda(const ConsoleAgenda&) = delete;
    ConsoleAgenda& operator=(const ConsoleAgenda&) = delete;

    // Until q, Esc, Ctrl+C or the end of input; the terminal is left as it was.
    void Run();

private:
    void Reload();
    void Draw();
    std::vector<std::string> RowLines(size_t count);
    // A line typed on the prompt row (Enter ends it, Esc cancels: false).
    bool Ask(const std::string& prompt, std::wstring& answer);
    bool Confirm(const std::string& question);
    void RunAddin();
    void DeleteSelected();
    void Add();
    void GoToDate();
    void MoveTo(int row);

    AgendaActions& m_actions;
    KeySource& m_keys;
    std::ostream& m_out;
    ConsoleLayout m_layout;
    std::unique_ptr<ConsoleScreen> m_screen;
    std::vector<AgendaRow> m_rows;
    int m_selected = -1;
    int m_first = 0;  // the first row on the screen
    std::string m_status;
    std::string m_prompt;  // the question being typed, with what is typed so far
    bool m_ended = false;
};

// The Calendar window: the agenda in a list view, with a menu bar, the keyboard and a
// status bar, and the add-in in its Tools menu as Pocket Outlook has it.
#pragma once

#include "host/ui/Agenda.h"

#include <windows.h>

#include <string>
#include <vector>

// The menu's commands (WM_COMMAND ids), the keys' as well.
enum AgendaCommand {
    kAgendaImport = 101,
    kAgendaExport,
    kAgendaExit,
    kAgendaNew = 111,
    kAgendaEdit,
    kAgendaDelete,
    kAgendaGoToDate = 121,
    kAgendaToday,
    kAgendaReload,
    kAgendaAddin = 131,
    kAgendaAbout = 141,
};

class AgendaWindow {
public:
    explicit AgendaWindow(AgendaActions& actions);
    ~AgendaWindow();
    AgendaWindow(const AgendaWindow&) = delete;
    AgendaWindow& operator=(const AgendaWindow&) = delete;

    // NULL when the window could not be made.
    HWND Handle() const { return m_hwnd; }
    HWND List() const { return m_list; }
    // Shows the window and runs its messages until it is closed.
    void Run();

    // What the window shows, for whoever watches it.
    const std::vector<AgendaRow>& Rows() const { return m_rows; }
    std::vector<LONG> SelectedOids() const;
    std::wstring StatusText() const;

private:
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
    void Command(int id);
    bool Key(WORD key);
    void Layout();
    // Reads the store again and shows it, keeping the selection (or selecting these).
    void Reload(std::vector<LONG> select, bool scrollToToday);
    void Fill();
    void SelectOids(const std::vector<LONG>& oids);
    void SelectRow(int row);
    void SetStatus(const std::string& text);
    void EditAppointment(LONG oid);
    void DeleteSelected();
    void RunAddin();
    void ImportFile();
    void ExportFile();
    void GoToDate();

    AgendaActions& m_actions;
    HWND m_hwnd = NULL;
    HWND m_list = NULL;
    HWND m_status = NULL;
    HACCEL m_keys = NULL;
    std::vector<AgendaRow> m_rows;
    bool m_busy = false;  // a command holds the window as its owner: it stays until that returns
};

// The Calendar window run in this process as pimhost opens it, worked through its menu
// and its keys while a watch of its windows fills in the dialogs and answers the boxes.
#pragma once

#include "HostRun.h"

#include <windows.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

// The answer to the next dialog or message box that shows.
struct AgendaAnswer {
    enum Kind { kForm, kCancel, kDay, kBox };
    Kind kind = kForm;
    // kForm: the fields to type (those empty in the form are left as they are); kDay: the day.
    std::wstring subject, start, end, location, day;
    int recurrence = -1;  // the drop-down's row, -1 to leave it
    int box = IDOK;       // kBox: the button
    bool thenCancel = false;  // kBox: the dialog that showed the box is cancelled after it
};

class AgendaView {
public:
    HWND window = NULL;
    HWND list = NULL;
    std::deque<AgendaAnswer> answers;
    std::vector<std::string> boxes;  // the text of each message box that showed
    std::vector<std::string> unexpected;  // the titles of those that showed with no answer left: closed

    // Tools > the add-in, whose windows its own script answers: the watch steps aside.
    void RunAddin();
    bool addinRunning = false;
    // A menu command, and a key pressed in the list (with Ctrl held when asked).
    void Command(int id) const;
    void Key(WORD key, bool control = false) const;
    // Selects the rows of these subjects (none: nothing selected).
    void Select(const std::vector<std::string>& subjects) const;
    // Each row's cells, and the status bar's text.
    std::vector<std::vector<std::string>> Rows() const;
    std::string Status() const;
    // The cell of the row whose subject is given, or "(none)".
    std::string Cell(const std::string& subject, int column) const;
};

// Runs the host on the arguments with a display; once the Calendar window shows, body
// works it, and then it is closed. The host's result.
HostResult RunAgenda(const std::vector<std::wstring>& args, const std::function<void(AgendaView&)>& body);

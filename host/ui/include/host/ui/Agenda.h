// The agenda: the store's appointments for a person to pick from, in a window or on a
// console, and what the Calendar does with them. The views only show and ask; the work
// (reading the store, changing it, running the add-in) is the host's, behind AgendaActions.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// One appointment as the agenda shows it, all text UTF-8.
struct AgendaRow {
    LONG oid = 0;
    std::string day;       // "2027-01-05", what a day's rows share and "go to date" compares
    std::string dayTitle;  // "Tue 2027-01-05"
    std::string time;      // "09:05–10:00", "all day", or with the end's date when it is another day
    std::string subject;
    std::string location;  // with the note Tarvix adds
    std::string kind;      // "all-day", "recurring weekly", "2 exceptions" ... or empty
};

// The New and Edit dialog's fields, as a person types them.
struct AppointmentForm {
    std::wstring subject;
    std::wstring start;  // "YYYY-MM-DD HH:MM"
    std::wstring end;
    std::wstring location;
    bool allDay = false;
    std::wstring recurrence;  // empty for none, else "daily", "weekly", "monthly" or "yearly"
};

class AgendaActions {
public:
    virtual ~AgendaActions() = default;
    // Reads the store again: the rows by start time, or false with why.
    virtual bool Load(std::vector<AgendaRow>& rows, std::string& why) = 0;
    // Whether the store's file changed since the last Load (another program wrote it).
    virtual bool StoreChanged() = 0;
    // The appointment's fields for the Edit dialog; false when it is gone.
    virtual bool Fill(LONG oid, AppointmentForm& form) = 0;
    // Adds (oid 0) or changes the appointment with the same checks as add and edit. Returns
    // empty when saved, else why not; a new appointment's identifier in oid.
    virtual std::string Save(LONG& oid, const AppointmentForm& form) = 0;
    // Removes the appointment: empty when done, else why not.
    virtual std::string Delete(LONG oid) = 0;
    // Calls the add-in's command on the appointments, owned by the window given (NULL on a
    // console). Returns what changed, one line an appointment, as run tells it.
    virtual std::vector<std::string> RunAddin(HWND calendar, const std::vector<LONG>& oids) = 0;
    // import and export of a file. The lines they say; ok false when they failed.
    virtual std::vector<std::string> Import(const std::wstring& path, bool& ok) = 0;
    virtual std::vector<std::string> Export(const std::wstring& path, const std::vector<LONG>& oids, bool& ok) = 0;
    // The add-in's command as its version resource names it ("Tarvix"), and the About text.
    virtual std::wstring AddinName() = 0;
    virtual std::string AboutText() = 0;
};

// The first row on or after the day ("YYYY-MM-DD"), else the last row; -1 when there are none.
int RowOnOrAfter(const std::vector<AgendaRow>& rows, const std::string& day);
// Today in the device's time, "YYYY-MM-DD".
std::string TodayText();
// "YYYY-MM-DD" as a person may type a day, or empty when it is none.
std::string DayFromText(const std::string& text);

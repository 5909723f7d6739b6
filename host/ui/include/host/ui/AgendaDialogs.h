// The agenda window's own dialogs: an appointment's fields (New and Edit), and a day to go to.
#pragma once

#include "host/ui/Agenda.h"

#include <windows.h>

#include <functional>
#include <string>

// Their controls, for whoever fills them in.
enum AgendaDialogControl {
    kFieldSubject = 201,
    kFieldStart,
    kFieldEnd,
    kFieldLocation,
    kFieldAllDay,
    kFieldRecurrence,  // a drop-down list: (none), daily, weekly, monthly, yearly
    kFieldDay = 211,
};

// The New or Edit dialog, filled with the form. OK hands the fields to save, which says
// why they cannot be saved (shown, the dialog stays) or nothing. True when saved.
bool AppointmentDialog(HWND owner, const std::wstring& title, AppointmentForm& form,
                       const std::function<std::string(const AppointmentForm&)>& save);
// Asks for a day ("YYYY-MM-DD", the one given first); false when cancelled.
bool DayDialog(HWND owner, std::string& day);

#include "host/ui/AgendaDialogs.h"

#include "DialogTemplate.h"

#include "win32/Guard.h"
#include "win32/Utf8.h"
#include "win32/Window.h"

namespace {

// Labels have ids of their own: a static of id 0xFFFF is what marks a message box.
const WORD kLabel = 0;

const wchar_t* const kRecurrences[] = {L"(none)", L"daily", L"weekly", L"monthly", L"yearly"};

struct AppointmentState {
    AppointmentForm& form;
    const std::function<std::string(const AppointmentForm&)>& save;
};

void FillFields(HWND dialog, const AppointmentForm& form) {
    ::SetDlgItemTextW(dialog, kFieldSubject, form.subject.c_str());
    ::SetDlgItemTextW(dialog, kFieldStart, form.start.c_str());
    ::SetDlgItemTextW(dialog, kFieldEnd, form.end.c_str());
    ::SetDlgItemTextW(dialog, kFieldLocation, form.location.c_str());
    ::CheckDlgButton(dialog, kFieldAllDay, form.allDay ? BST_CHECKED : BST_UNCHECKED);
    HWND recurrence = ::GetDlgItem(dialog, kFieldRecurrence);
    int chosen = 0;
    for (int i = 0; i < 5; ++i) {
        ::SendMessageW(recurrence, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kRecurrences[i]));
        if (i > 0 && form.recurrence == kRecurrences[i]) chosen = i;
    }
    ::SendMessageW(recurrence, CB_SETCURSEL, chosen, 0);
}

AppointmentForm ReadFields(HWND dialog) {
    AppointmentForm form;
    form.subject = win32::WindowText(::GetDlgItem(dialog, kFieldSubject));
    form.start = win32::WindowText(::GetDlgItem(dialog, kFieldStart));
    form.end = win32::WindowText(::GetDlgItem(dialog, kFieldEnd));
    form.location = win32::WindowText(::GetDlgItem(dialog, kFieldLocation));
    form.allDay = ::IsDlgButtonChecked(dialog, kFieldAllDay) == BST_CHECKED;
    LRESULT chosen = ::SendDlgItemMessageW(dialog, kFieldRecurrence, CB_GETCURSEL, 0, 0);
    if (chosen > 0 && chosen < 5) form.recurrence = kRecurrences[chosen];
    return form;
}

INT_PTR CALLBACK AppointmentProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    INT_PTR result = FALSE;
    win32::Guarded("the appointment dialog", [&] {
        if (message == WM_INITDIALOG) {
            ::SetWindowLongPtrW(dialog, DWLP_USER, lParam);
            FillFields(dialog, reinterpret_cast<AppointmentState*>(lParam)->form);
            result = TRUE;
            return;
        }
        auto* state = reinterpret_cast<AppointmentState*>(::GetWindowLongPtrW(dialog, DWLP_USER));
        if (message != WM_COMMAND || state == nullptr) return;
        if (LOWORD(wParam) == IDCANCEL) {
            ::EndDialog(dialog, IDCANCEL);
            result = TRUE;
        } else if (LOWORD(wParam) == IDOK) {
            AppointmentForm form = ReadFields(dialog);
            std::string why = state->save(form);
            if (why.empty()) {
                state->form = form;
                ::EndDialog(dialog, IDOK);
            } else {
                ::MessageBoxW(dialog, win32::FromUtf8(why).c_str(), L"Calendar", MB_OK | MB_ICONWARNING);
            }
            result = TRUE;
        }
    });
    return result;
}

INT_PTR CALLBACK DayProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    INT_PTR result = FALSE;
    win32::Guarded("the go-to-date dialog", [&] {
        if (message == WM_INITDIALOG) {
            ::SetWindowLongPtrW(dialog, DWLP_USER, lParam);
            ::SetDlgItemTextW(dialog, kFieldDay, win32::FromUtf8(*reinterpret_cast<std::string*>(lParam)).c_str());
            result = TRUE;
            return;
        }
        auto* day = reinterpret_cast<std::string*>(::GetWindowLongPtrW(dialog, DWLP_USER));
        if (message != WM_COMMAND || day == nullptr) return;
        if (LOWORD(wParam) == IDCANCEL) {
            ::EndDialog(dialog, IDCANCEL);
            result = TRUE;
        } else if (LOWORD(wParam) == IDOK) {
            std::string typed = DayFromText(win32::ToUtf8(win32::WindowText(::GetDlgItem(dialog, kFieldDay))));
            if (typed.empty()) {
                ::MessageBoxW(dialog, L"Type the day as YYYY-MM-DD.", L"Calendar", MB_OK | MB_ICONWARNING);
            } else {
                *day = typed;
                ::EndDialog(dialog, IDOK);
            }
            result = TRUE;
        }
    });
    return result;
}

}  // namespace

bool AppointmentDialog(HWND owner, const std::wstring& title, AppointmentForm& form,
                       const std::function<std::string(const AppointmentForm&)>& save) {
    DialogTemplate dialog(title, 220, 132);
    const DWORD label = SS_LEFT, edit = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
    const wchar_t* names[] = {L"&Subject:", L"S&tart:", L"&End:", L"&Location:"};
    const WORD fields[] = {kFieldSubject, kFieldStart, kFieldEnd, kFieldLocation};
    for (short i = 0; i < 4; ++i) {
        dialog.Add(DialogTemplate::kStatic, kLabel, names[i], label, 7, static_cast<short>(9 + 18 * i), 46, 8);
        dialog.Add(DialogTemplate::kEdit, fields[i], L"", edit, 56, static_cast<short>(7 + 18 * i), 157, 13);
    }
    dialog.Add(DialogTemplate::kStatic, kLabel, L"(YYYY-MM-DD HH:MM)", label, 140, 27, 76, 8);
    dialog.Add(DialogTemplate::kButton, kFieldAllDay, L"&All-day event", BS_AUTOCHECKBOX | WS_TABSTOP, 56, 79, 80,
               10);
    dialog.Add(DialogTemplate::kStatic, kLabel, L"&Repeats:", label, 7, 95, 46, 8);
    dialog.Add(DialogTemplate::kComboBox, kFieldRecurrence, L"", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 56, 93,
               80, 80);
    dialog.Add(DialogTemplate::kButton, IDOK, L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 109, 113, 50, 14);
    dialog.Add(DialogTemplate::kButton, IDCANCEL, L"Cancel", BS_PUSHBUTTON | WS_TABSTOP, 163, 113, 50, 14);
    AppointmentState state{form, save};
    return dialog.Run(owner, AppointmentProc, reinterpret_cast<LPARAM>(&state)) == IDOK;
}

bool DayDialog(HWND owner, std::string& day) {
    DialogTemplate dialog(L"Go to Date", 160, 50);
    dialog.Add(DialogTemplate::kStatic, kLabel, L"&Day (YYYY-MM-DD):", SS_LEFT, 7, 9, 70, 8);
    dialog.Add(DialogTemplate::kEdit, kFieldDay, L"", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 80, 7, 73, 13);
    dialog.Add(DialogTemplate::kButton, IDOK, L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 49, 29, 50, 14);
    dialog.Add(DialogTemplate::kButton, IDCANCEL, L"Cancel", BS_PUSHBUTTON | WS_TABSTOP, 103, 29, 50, 14);
    return dialog.Run(owner, DayProc, reinterpret_cast<LPARAM>(&day)) == IDOK;
}

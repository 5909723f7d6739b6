// The all-day move: the hidden start goes to midnight of the same date in GMT-10,
// together with the recurrence pattern's start, before the dialog is ever shown.
#include "dialog/DayFractions.h"
#include "zonedata/DeviceZone.h"
#include "zonedata/OleDate.h"
#include "entry/PimSession.h"
#include "dialog/TargetCityDlg.h"
#include "zonedata/UtcOffset.h"

namespace {

// An event moved before begins at midnight in GMT-10 already: the shift takes it back to
// a local midnight. With no shift at all every start is where it belongs.
bool IsMovedAlready(DATE dtStart, int nShiftMinutes) {
    if (nShiftMinutes == 0) return false;
    SYSTEMTIME st;
    ZeroMemory(&st, sizeof(st));
    return ::VariantTimeToSystemTime(ShiftDate(dtStart, -nShiftMinutes * kOneMinute), &st) && st.wHour == 0 &&
           st.wMinute == 0 && st.wSecond == 0;
}

}  // namespace

void CTargetCityDlg::MoveAllDayEvent() {
    IAppointment* pAppointment = g_pSession->m_pAppointment;
    IRecurrencePattern* pPattern = NULL;

    DATE dtStart = 0;
    if (pAppointment->get_Start(&dtStart) != S_OK) {
        ShowError(L"Failed to read appointment start time");
    } else {
        if (m_bAutoDst) SetDstSourceForAllDay(dtStart);
        CUtcOffset device = GetDeviceZoneOffset();
        if (!device.IsUndefined()) {
            int nMinutes = device.GetTotalMinutes() + kMinutesToGmtMinus10;
            if (m_btnDstSource.GetCheck() == BST_CHECKED) nMinutes += kMinutesOfDaylightSaving;
            double dShift = static_cast<double>(nMinutes) * kOneMinute;
            DATE dtNewStart = ShiftDate(dtStart, dShift);

            DATE dtPatternStart = 0;
            if (IsMovedAlready(dtStart, nMinutes)) {
                // Run again on a moved event: moving it once more would change its date.
            } else if (pAppointment->GetRecurrencePattern(&pPattern) != S_OK || pPattern == NULL ||
                pPattern->get_StartTime(&dtPatternStart) != S_OK ||
                pPattern->put_StartTime(ShiftDate(dtPatternStart, dShift)) != S_OK) {
                ShowError(L"Failed to get recurrency");
            } else if (pAppointment->put_Start(dtNewStart) != S_OK || pAppointment->Save() != S_OK) {
                ShowError(L"Failed to save changed appointment");
            }
        }
    }

    if (pPattern != NULL) pPattern->Release();
    EndDialog(1);
}

// The all-day move: the hidden start goes to midnight of the same date in GMT-10,
// together with the recurrence pattern's start, before the dialog is ever shown.
#include "zonedata/DeviceZone.h"
#include "zonedata/OleDate.h"
#include "entry/PimSession.h"
#include "dialog/TargetCityDlg.h"
#include "zonedata/UtcOffset.h"

namespace {

const double kOneMinute = 1.0 / 1440.0;
// Midnight in GMT-10 is 10:00 UTC.
const int kMinutesToGmtMinus10 = 600;
const int kMinutesOfDaylightSaving = 60;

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
            if (pAppointment->GetRecurrencePattern(&pPattern) != S_OK || pPattern == NULL ||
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

// Reading and writing the Location note.
#include "dialog/LocationNote.h"

#include "dialog/DayFractions.h"
#include "support/DecimalText.h"
#include "zonedata/OleDate.h"

#include <cmath>
#include <cstdlib>

namespace {

const WCHAR kArrow[] = L"-->";
const int kArrowLength = 3;
const WCHAR kSeparator[] = L" - ";
const int kSeparatorLength = 3;
const WCHAR kZoneOpening[] = L" (";
const int kZoneOpeningLength = 2;
const int kMaxZoneTextLength = 3;

bool IsDigits(const CString& str) {
    if (str.IsEmpty()) return false;
    for (int n = 0; n < str.GetLength(); n++)
        if (str[n] < L'0' || str[n] > L'9') return false;
    return true;
}

bool ReadZoneKey(const CString& strZoneText, int& rnKey) {
    return strZoneText.GetLength() <= kMaxZoneTextLength && ReadDecimal(strZoneText, rnKey);
}

// The zone text of " (KEY)" at nAt, and where the text after its ")" begins; false when
// no zone key in parentheses stands there.
bool ReadZoneAt(const CString& strLocation, int nAt, CString& rstrZoneText, int& rnRemark) {
    if (strLocation.Mid(nAt, kZoneOpeningLength) != kZoneOpening) return false;
    int nKey = nAt + kZoneOpeningLength;
    int nClosing = strLocation.Find(L')', nKey);
    if (nClosing < 0) return false;
    CString strZoneText = strLocation.Mid(nKey, nClosing - nKey);
    int nUnused = 0;
    if (!ReadZoneKey(strZoneText, nUnused)) return false;
    rstrZoneText = strZoneText;
    rnRemark = nClosing + 1;
    return true;
}

}  // namespace

BOOL CLocationNote::HasZoneKey() const {
    int nKey = 0;
    return ReadZoneKey(m_strZoneText, nKey);
}

int CLocationNote::GetZoneKey() const {
    int nKey = 0;
    return ReadZoneKey(m_strZoneText, nKey) ? nKey : 0;
}

CLocationNote ReadLocationNote(const CString& strLocation) {
    CLocationNote note;
    note.m_strBase = strLocation;
    // The time follows the first separator after the arrow, the one the note writes after
    // the city: a hyphen in the city's name (Port-au-Prince) is not it. nSeparator is kept
    // while later arrows still lie before it, so that each part of the text is searched
    // once however many arrows it holds.
    int nSeparator = -1;
    for (int a = strLocation.Find(kArrow); a >= 0;) {
        int nCity = a + kArrowLength;
        if (nSeparator < nCity) nSeparator = strLocation.Find(kSeparator, nCity);
        if (nSeparator < 0) break;  // no arrow from here on has a time after it
        int nNextArrow = strLocation.Find(kArrow, nCity);
        // A city holds no arrow: the note starts at the last arrow before its separator.
        if (nNextArrow < 0 || nNextArrow > nSeparator) {
            int s = nSeparator + kSeparatorLength;
            int e = strLocation.Find(L' ', s);
            CString strTime = e > s ? strLocation.Mid(s, e - s) : CString();
            int nHour = 0, nMinute = 0, nRemark = 0;
            CString strZoneText;
            if (ReadNoteTime(strTime, nHour, nMinute) && ReadZoneAt(strLocation, e, strZoneText, nRemark)) {
                note.m_strBase = strLocation.Left(a);
                note.m_strCity = strLocation.Mid(nCity, nSeparator - nCity);
                note.m_strTime = strTime;
                note.m_strZoneText = strZoneText;
                note.m_strRemark = strLocation.Mid(nRemark);
                break;
            }
        }
        a = nNextArrow;
    }
    return note;
}

CString BuildLocation(const CString& strBase, const CString& strCity, const CString& strTime, int nZoneKey,
                      const CString& strRemark) {
    CString strZone;
    strZone.Format(L"%d", nZoneKey);
    return strBase + kArrow + strCity + kSeparator + strTime + kZoneOpening + strZone + L")" + strRemark;
}

CString FormatNoteTime(int nHour, int nMinute) {
    CString str;
    str.Format(L"%d:%02d", nHour, nMinute);
    return str;
}

BOOL ReadNoteTime(const CString& strTime, int& rnHour, int& rnMinute) {
    // As the note writes it: an hour of one or two digits up to 23, ":", two digits of
    // minutes up to 59.
    int nColon = strTime.Find(L':');
    if (nColon < 1 || nColon > 2 || strTime.GetLength() != nColon + 3) return FALSE;
    CString strHour = strTime.Left(nColon), strMinute = strTime.Mid(nColon + 1);
    if (!IsDigits(strHour) || !IsDigits(strMinute)) return FALSE;
    rnHour = _wtoi(strHour);
    rnMinute = _wtoi(strMinute);
    return rnHour <= 23 && rnMinute <= 59;
}

BOOL FindWhereTheNotePutTheStart(DATE dtStart, const CString& strNoteTime, int nNotedMinutes, int nDeviceMinutes,
                                 DATE& rdtTyped, int& rnDaylightHours) {
    // Whole minutes on an even scale, so that days before the DATE origin count alike.
    LONGLONG llStart = std::llround(LinearDays(dtStart) * kMinutesPerDay);
    LONGLONG llToDevice = nDeviceMinutes - nNotedMinutes;
    int nHour = 0, nMinute = 0;
    BOOL bTime = ReadNoteTime(strNoteTime, nHour, nMinute);
    // The noted time of day on the noted clock's date nearest the start; without a time,
    // the start itself on that clock.
    LONGLONG llNear = llStart - llToDevice;
    LONGLONG llTyped = llNear;
    rnDaylightHours = 0;
    if (bTime) {
        LONGLONG llDay = llNear >= 0 ? llNear / kMinutesPerDay : -((-llNear + kMinutesPerDay - 1) / kMinutesPerDay);
        llTyped = llDay * kMinutesPerDay + nHour * 60 + nMinute;
        if (llTyped - llNear > kMinutesPerDay / 2) llTyped -= kMinutesPerDay;
        if (llNear - llTyped > kMinutesPerDay / 2) llTyped += kMinutesPerDay;
    }
    rdtTyped = DateFromLinearDays(static_cast<double>(llTyped) / kMinutesPerDay);
    if (!bTime) return FALSE;
    LONGLONG llOff = llStart - (llTyped + llToDevice);
    if (llOff != 0 && llOff != kMinutesOfDaylightSaving && llOff != -kMinutesOfDaylightSaving) return FALSE;
    rnDaylightHours = static_cast<int>(llOff / kMinutesOfDaylightSaving);
    return TRUE;
}

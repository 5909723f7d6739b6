// Reading and writing the Location note.
#include "LocationNote.h"

#include "DecimalText.h"
#include <cstdlib>
#include <cwctype>

namespace {

const WCHAR kArrow[] = L"-->";
const int kArrowLength = 3;
const WCHAR kSeparator[] = L" - ";
const int kSeparatorLength = 3;
const int kMaxZoneTextLength = 3;

bool IsDigits(const CString& str) {
    if (str.IsEmpty()) return false;
    for (int n = 0; n < str.GetLength(); n++)
        if (str[n] < L'0' || str[n] > L'9') return false;
    return true;
}

// A time as the note writes it: an hour of one or two digits up to 23, ":", two digits
// of minutes up to 59.
bool IsNoteTime(const CString& str) {
    int nColon = str.Find(L':');
    if (nColon < 1 || nColon > 2 || str.GetLength() != nColon + 3) return false;
    CString strHour = str.Left(nColon), strMinute = str.Mid(nColon + 1);
    return IsDigits(strHour) && IsDigits(strMinute) && _wtoi(strHour) <= 23 && _wtoi(strMinute) <= 59;
}

bool ReadZoneKey(const CString& strZoneText, int& rnKey) {
    return strZoneText.GetLength() <= kMaxZoneTextLength && ReadDecimal(strZoneText, rnKey);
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
            if (IsNoteTime(strTime)) {
                note.m_strBase = strLocation.Left(a);
                note.m_strTime = strTime;
                note.m_strZoneText = strLocation.Mid(strLocation.ReverseFind(L'(') + 1);
                note.m_strZoneText.Remove(L')');
                break;
            }
        }
        a = nNextArrow;
    }
    return note;
}

CString BuildLocation(const CString& strBase, const CString& strCity, const CString& strTime, int nZoneKey) {
    CString strZone;
    strZone.Format(L"%d", nZoneKey);
    return strBase + kArrow + strCity + kSeparator + strTime + L" (" + strZone + L")";
}

CString FormatNoteTime(int nHour, int nMinute) {
    CString str;
    str.Format(L"%d:%02d", nHour, nMinute);
    return str;
}

BOOL ReadNoteTime(const CString& strTime, int& rnHour, int& rnMinute) {
    int nColon = strTime.Find(L':');
    if (nColon < 1 || nColon > 2 || strTime.GetLength() != nColon + 3) return FALSE;
    for (int n = 0; n < strTime.GetLength(); n++)
        if (n != nColon && !iswdigit(strTime[n])) return FALSE;
    rnHour = static_cast<int>(_wtol(strTime.Left(nColon)));
    rnMinute = static_cast<int>(_wtol(strTime.Mid(nColon + 1)));
    return rnHour <= 23 && rnMinute <= 59;
}

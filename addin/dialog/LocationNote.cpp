// Reading and writing the Location note.
#include "LocationNote.h"

#include <cstdlib>
#include <cwctype>

namespace {

const WCHAR kArrow[] = L"-->";
const int kArrowLength = 3;
const WCHAR kSeparator[] = L" - ";
const int kSeparatorLength = 3;

// Position of the last separator in [nFrom, nBefore), or -1.
int FindLastSeparator(const CString& str, int nFrom, int nBefore) {
    int nFound = -1;
    for (int n = str.Find(kSeparator, nFrom); n >= 0 && n + kSeparatorLength <= nBefore;
         n = str.Find(kSeparator, n + 1))
        nFound = n;
    return nFound;
}

}  // namespace

BOOL CLocationNote::HasZoneKey() const {
    int n = m_strZoneText.GetLength();
    return n >= 1 && n <= 3;
}

int CLocationNote::GetZoneKey() const { return static_cast<int>(_wtol(m_strZoneText)); }

CLocationNote ReadLocationNote(const CString& strLocation) {
    CLocationNote note;
    int a = strLocation.Find(kArrow);
    if (a < 0) {
        note.m_strBase = strLocation;
        return note;
    }
    int p = strLocation.ReverseFind(L'(');

    // The time follows the separator the note writes before it: the last " - " between
    // the arrow and the note's own "(", the first one after the arrow (text the user
    // typed after the note may hold more). A hyphen inside the city's name is not it.
    // Without any such separator the first hyphen after the arrow is taken.
    int nOpen = strLocation.Find(L'(', a + kArrowLength);
    int nSeparator = FindLastSeparator(strLocation, a + kArrowLength, nOpen >= 0 ? nOpen : strLocation.GetLength());
    int d = nSeparator >= 0 ? nSeparator + 1 : strLocation.Find(L'-', a + kArrowLength);
    int s = d + 2;
    int e = s < strLocation.GetLength() ? strLocation.Find(L' ', s) : -1;
    if (e > s) note.m_strTime = strLocation.Mid(s, e - s);

    note.m_strZoneText = strLocation.Mid(p + 1);
    note.m_strZoneText.Remove(L')');
    note.m_strBase = strLocation.Left(a);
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

#include "zonedata/UtcOffset.h"

#include <cstdlib>

#include "support/TextLog.h"

namespace {

// Reads a number from up to two characters the way atoi reads their ANSI bytes; a failed
// conversion reads as no digits.
int ReadField(const CString& strField) {
    const int kCapacity = 5;
    char szBytes[kCapacity + 1];  // room for the terminator after a full buffer
    int nCount = WideToAnsi(strField, strField.GetLength(), szBytes, kCapacity);
    szBytes[nCount > 0 ? nCount : 0] = '\0';
    // atoi stops at the first character that is no digit, so "5:" reads as 5 and "x" as 0.
    return atoi(szBytes);
}

// Two decimal digits at nAt whose value is at most nMax.
bool IsDigitPair(const CString& strText, int nAt, int nMax) {
    // No length check here: nAt + 1 must lie inside the text, which IsOffsetText ensures by its
    // test for 6 or 9 characters.
    WCHAR cTens = strText[nAt], cUnits = strText[nAt + 1];
    if (cTens < L'0' || cTens > L'9' || cUnits < L'0' || cUnits > L'9') return false;
    return (cTens - L'0') * 10 + (cUnits - L'0') <= nMax;
}

}  // namespace

CUtcOffset::CUtcOffset() : m_nSign(1), m_nDays(0), m_nHours(0), m_nMinutes(0), m_nSeconds(0) {}

CUtcOffset::CUtcOffset(const CUtcOffset& other)
    : CObject(), m_nSign(other.m_nSign), m_nDays(other.m_nDays), m_nHours(other.m_nHours),
      m_nMinutes(other.m_nMinutes), m_nSeconds(other.m_nSeconds) {}

CUtcOffset::CUtcOffset(const CString& strText) : m_nSign(1), m_nDays(0), m_nHours(0), m_nMinutes(0), m_nSeconds(0) {
    if (strText == L"999") {
        m_nHours = UNDEFINED_OFFSET_HOURS;
        return;
    }
    int nLength = strText.GetLength();
    if (nLength == 0) return;
    // Fixed positions: sign at 0, hours at 1-2, minutes at 4-5, seconds at 7-8.
    if (strText[0] == L'-') m_nSign = -1;
    m_nHours = ReadField(strText.Mid(1, 2));
    if (nLength >= 5) m_nMinutes = ReadField(strText.Mid(4, 2));
    if (nLength >= 8) m_nSeconds = ReadField(strText.Mid(7, 2));
}

CUtcOffset& CUtcOffset::operator=(const CUtcOffset& other) {
    m_nSign = other.m_nSign;
    m_nDays = other.m_nDays;
    m_nHours = other.m_nHours;
    m_nMinutes = other.m_nMinutes;
    m_nSeconds = other.m_nSeconds;
    return *this;
}

CUtcOffset::~CUtcOffset() {}

// The sign applies to the whole sum: -05:45:30 gives -345.
int CUtcOffset::GetTotalMinutes() const { return m_nSign * ((m_nDays * 24 + m_nHours) * 60 + m_nMinutes); }

int CUtcOffset::GetTotalSeconds() const {
    return m_nSign * (((m_nDays * 24 + m_nHours) * 60 + m_nMinutes) * 60 + m_nSeconds);
}

int CUtcOffset::GetHours() const { return m_nHours; }

bool CUtcOffset::operator==(const CUtcOffset& other) const {
    return m_nSign == other.m_nSign && m_nDays == other.m_nDays && m_nHours == other.m_nHours &&
           m_nMinutes == other.m_nMinutes && m_nSeconds == other.m_nSeconds;
}

CUtcOffset operator-(const CUtcOffset& first, const CUtcOffset& second) {
    int nSeconds = first.GetTotalSeconds() - second.GetTotalSeconds();
    CUtcOffset result;
    // The sign is taken out first, as dividing a negative number would leave negative fields.
    // +14:00 minus -12:00 is 93600 seconds: 1 day, 2 hours. Equal offsets keep the sign +1.
    if (nSeconds < 0) {
        result.m_nSign = -1;
        nSeconds = -nSeconds;
    }
    result.m_nDays = nSeconds / 86400;
    nSeconds %= 86400;
    result.m_nHours = nSeconds / 3600;
    nSeconds %= 3600;
    result.m_nMinutes = nSeconds / 60;
    result.m_nSeconds = nSeconds % 60;
    return result;
}

bool IsOffsetText(const CString& strText) {
    if (strText == L"999") return true;
    int nLength = strText.GetLength();
    if (nLength != 6 && nLength != 9) return false;
    if ((strText[0] != L'+' && strText[0] != L'-') || strText[3] != L':') return false;
    // Hours and minutes are bounded apart, so +14:59 passes and +15:00 does not.
    if (!IsDigitPair(strText, 1, 14) || !IsDigitPair(strText, 4, 59)) return false;
    return nLength == 6 || (strText[6] == L':' && IsDigitPair(strText, 7, 59));
}

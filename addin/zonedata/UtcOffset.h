// A signed offset from UTC, read from its text form by character positions.
#pragma once

#include <afx.h>

// The hours of the undefined value.
const int UNDEFINED_OFFSET_HOURS = 999;

class CUtcOffset : public CObject {
public:
    // A zero offset (not the undefined one).
    CUtcOffset();
    CUtcOffset(const CUtcOffset& other);
    // Reads "+05:30", "-10:00", "+05:45:30" or "999" (the undefined value) by position.
    explicit CUtcOffset(const CString& strText);
    CUtcOffset& operator=(const CUtcOffset& other);
    virtual ~CUtcOffset();

    // The seconds are dropped, not rounded.
    int GetTotalMinutes() const;
    int GetTotalSeconds() const;
    // 999 marks the undefined value.
    int GetHours() const;
    // The undefined value ("999", or a zone that cannot be placed): no valid operand.
    BOOL IsUndefined() const { return m_nHours == UNDEFINED_OFFSET_HOURS; }

    // All five members equal, the sign included: +00:00 and -00:00 differ.
    bool operator==(const CUtcOffset& other) const;

    int m_nSign;     // +1 east of UTC, -1 west
    int m_nDays;     // set only by a difference
    int m_nHours;
    int m_nMinutes;
    int m_nSeconds;
};

// True for the text of a real offset: a sign, two digits of hours up to 14, ":", two of
// minutes under 60, optionally ":" and two of seconds under 60 (+05:30, -10:00,
// +05:45:30); or "999". The reader takes any text by position; data files need this.
bool IsOffsetText(const CString& strText);

// first minus second, as sign, days, hours (0-23), minutes and seconds (0-59).
CUtcOffset operator-(const CUtcOffset& first, const CUtcOffset& second);

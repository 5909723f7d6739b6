// The note the move keeps at the end of an appointment's Location:
//   base "-->" city " - " time " (" zone ")"
// so that a later correction can start again from the time first typed in.
#pragma once

#include <afx.h>

struct CLocationNote {
    CString m_strBase;      // the user's own text: everything before the note
    CString m_strTime;      // the time as first typed in, on the noted city's clock (H:MM)
    CString m_strZoneText;  // what stands after the last "(", without ")"

    // True when the zone text is a decimal number of 1 to 3 characters.
    BOOL HasZoneKey() const;
    // The zone key the zone text holds, 0 when it holds none.
    int GetZoneKey() const;
};

// The note is the text from the first "-->" that is followed by a city without an arrow,
// " - " and a time H:MM up to the next space. Text after an arrow that does not read so is
// the user's own and stays in the base; a Location without a note is all base, with no
// time and no zone text.
CLocationNote ReadLocationNote(const CString& strLocation);

// The whole Location after a move to the city (name and zone key) with the time text.
CString BuildLocation(const CString& strBase, const CString& strCity, const CString& strTime, int nZoneKey);

// The hour without a leading zero, ":" and two digits of minutes (9:05, 14:30, 0:00).
CString FormatNoteTime(int nHour, int nMinute);

// Reads a time text back: hours 0 to 23, ":", two digits of minutes. FALSE for any other
// text (a note edited by hand), which then names no time of day.
BOOL ReadNoteTime(const CString& strTime, int& rnHour, int& rnMinute);

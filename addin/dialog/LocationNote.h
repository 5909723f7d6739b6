// The note the move keeps in an appointment's Location:
//   base "-->" city " - " time " (" zone ")" remark
// so that a later correction can start again from the time first typed in. The remark is
// whatever the user typed after the note; it stays after the note.
#pragma once

#include <afx.h>

struct CLocationNote {
    CString m_strBase;      // the user's own text: everything before the note
    CString m_strCity;      // the city the note names
    CString m_strTime;      // the time as first typed in, on the noted city's clock (H:MM)
    CString m_strZoneText;  // what stands between the note's parentheses
    CString m_strRemark;    // the user's text after the note's closing parenthesis

    // True when a note was found: its zone text is a decimal number of 1 to 3 characters.
    BOOL HasZoneKey() const;
    // The zone key the zone text holds, 0 when it holds none.
    int GetZoneKey() const;
};

// The note is exactly what the move writes: the first "-->" that is followed by a city
// without an arrow, " - ", a time H:MM, " (", a zone key of 1 to 3 characters and ")".
// Text after an arrow that does not read so is the user's own and stays in the base; a
// Location without a note is all base, with no time, zone text or remark.
CLocationNote ReadLocationNote(const CString& strLocation);

// The whole Location after a move to the city (name and zone key) with the time text,
// the user's remark after the note.
CString BuildLocation(const CString& strBase, const CString& strCity, const CString& strTime, int nZoneKey,
                      const CString& strRemark = CString());

// The hour without a leading zero, ":" and two digits of minutes (9:05, 14:30, 0:00).
CString FormatNoteTime(int nHour, int nMinute);

// Reads a time text back: hours 0 to 23, ":", two digits of minutes. FALSE for any other
// text (a note edited by hand), which then names no time of day.
BOOL ReadNoteTime(const CString& strTime, int& rnHour, int& rnMinute);

// Where an earlier correction put the start. By standard offsets alone that move took the
// noted time on the noted zone's clock (nNotedMinutes east of UTC) to the device's clock
// (nDeviceMinutes); its daylight-saving boxes, which are not known, added an hour or took
// one away. rdtTyped is the typed moment on the noted zone's clock nearest the start, and
// rnDaylightHours the hours by which the start stands from that moment's place on the
// device's clock. FALSE when the start is not there (nor an hour either side) or the
// note's time is none: the start has been retyped since.
BOOL FindWhereTheNotePutTheStart(DATE dtStart, const CString& strNoteTime, int nNotedMinutes, int nDeviceMinutes,
                                 DATE& rdtTyped, int& rnDaylightHours);

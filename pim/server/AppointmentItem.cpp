#include "AppointmentItem.h"

#include <new>

namespace {

// A time that the store could not write is refused when it is set, not when it is saved.
bool IsStorableTime(DATE value) { return !pim::FormatDateText(value).empty(); }

// An empty text becomes an empty BSTR, not NULL, so a NULL here means only that memory ran out.
// The length is passed along so that a zero character inside the text does not cut it short.
HRESULT HandOutText(const std::wstring& text, BSTR* out) {
    *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *out ? S_OK : E_OUTOFMEMORY;
}

// NULL is the empty text; the length, not a terminator, ends a BSTR.
std::wstring TextOf(BSTR text) { return text ? std::wstring(text, SysStringLen(text)) : std::wstring(); }

// VARIANT_TRUE is -1, so a plain bool converted to 1 would fail a caller's comparison with it.
VARIANT_BOOL Flag(bool value) { return value ? VARIANT_TRUE : VARIANT_FALSE; }

}  // namespace

HRESULT AppointmentItem::get_Oid(LONG* pOid) {
    return ComBoundary([&]() -> HRESULT {
        HRESULT planned = standin::Enter(L"get_Oid");
        if (FAILED(planned)) return planned;
        if (!pOid) return E_POINTER;
        *pOid = m_record.oid;
        return planned;
    });
}

HRESULT AppointmentItem::get_Subject(BSTR* pSubject) {
    return ComBoundary([&]() -> HRESULT {
        HRESULT planned = standin::Enter(L"get_Subject");
        if (FAILED(planned)) return HandOutNothing(planned, pSubject);
        if (!pSubject) return E_POINTER;
        HRESULT hr = HandOutText(m_record.subject, pSubject);
        return FAILED(hr) ? hr : planned;
    });
}

HRESULT AppointmentItem::put_Subject(BSTR subject) {
    return ComBoundary([&]() -> HRESULT {
        HRESULT planned = standin::Enter(L"put_Subject");
        if (FAILED(planned)) return planned;
        m_record.subject = TextOf(subject);
        // Marked even if the text is the same as before; Save does not compare values.
        m_changed |= kSubject;
        return planned;
    });
}

HRESULT AppointmentItem::get_Location(BSTR* pLocation) {
    return ComBoundary([&]() -> HRESULT {
        HRESULT planned = standin::Enter(L"get_Location");
        if (FAILED(planned)) return HandOutNothing(planned, pLocation);
        if (!pLocation) return E_POINTER;
        HRESULT hr = HandOutText(m_record.location, pLocation);
        return FAILED(hr) ? hr : planned;
    });
}

HRESULT AppointmentItem::put_Location(BSTR location) {
    return ComBoundary([&]() -> HRESULT {
        HRESULT planned = standin::Enter(L"put_Location");
        if (FAILED(planned)) return planned;
        m_record.location = TextOf(location);
        m_changed |= kLocation;
        return planned;
    });
}

HRESULT AppointmentItem::get_Start(DATE* pStart) {
    return ComBoundary([&]() -> HRESULT {
        HRESULT planned = standin::Enter(L"get_Start");
        if (FAILED(planned)) return planned;
        if (!pStart) return E_POINTER;
        *pStart = m_record.start;
        return planned;
    });
}

HRESULT AppointmentItem::put_Start(DATE start) {
    return ComBoundary([&]() -> HRESULT {
        HRESULT planned = standin::Enter(L"put_Start");
        if (FAILED(planned)) return planned;
        // As in the Calendar, a new start keeps the appointment's length: the end moves along.
        DATE end = pim::ShiftDate(start, pim::DaysBetween(m_record.start, m_record.end));
        // Both times are checked before either is assigned, so a refused call leaves the snapshot
        // as it was.
        if (!IsStorableTime(start) || !IsStorableTime(end)) return E_INVALIDARG;
        m_record.start = start;
        m_record.end = end;
        // The end is marked as well, or Save would write the new start beside the old end. An
        // appointment from 9:00 to 10:00 put to 14:00 is saved as 14:00 to 15:00. A caller that
        // wants another length calls put_End after put_Start, which overwrites the end.
        m_changed |= kStart | kEnd;
        return planned;
    });
}

HRESULT AppointmentItem::get_End(DATE* pEnd) {
    return ComBoundary([&]() -> HRESULT {
        HRESULT planned = standin::Enter(L"get_End");
        if (FAILED(planned)) return planned;
        if (!pEnd) return E_POINTER;
        *pEnd = m_record.end;
        return planned;
    });
}

// The start stays where it is, so this changes the length, and a later put_Start keeps the new
// length.
HRESULT AppointmentItem::put_End(DATE end) {
    return ComBoundary([&]() -> HRESULT {
        HRESULT planned = standin::Enter(L"put_End");
        if (FAILED(planned)) return planned;
        if (!IsStorableTime(end)) return E_INVALIDARG;
        m_record.end = end;
        m_changed |= kEnd;
        return planned;
    });
}

HRESULT AppointmentItem::get_AllDayEvent(VARIANT_BOOL* pAllDay) {
    return ComBoundary([&]() -> HRESULT {
        HRESULT planned = standin::Enter(L"get_AllDayEvent");
        if (FAILED(planned)) return planned;
        if (!pAllDay) return E_POINTER;
        *pAllDay = Flag(m_record.allDay);
        return planned;
    });
}

HRESULT AppointmentItem::put_AllDayEvent(VARIANT_BOOL allDay) {
    return ComBoundary([&]() -> HRESULT {
        HRESULT planned = standin::Enter(L"put_AllDayEvent");
        if (FAILED(planned)) return planned;
        // Any nonzero value counts as true, also a 1 from a caller that does not use VARIANT_TRUE.
        m_record.allDay = allDay != VARIANT_FALSE;
        m_changed |= kAllDay;
        return planned;
    });
}

HRESULT AppointmentItem::get_IsRecurring(VARIANT_BOOL* pRecurring) {
    return ComBoundary([&]() -> HRESULT {
        HRESULT planned = standin::Enter(L"get_IsRecurring");
        if (FAILED(planned)) return planned;
        if (!pRecurring) return E_POINTER;
        *pRecurring = Flag(m_record.recurring);
        return planned;
    });
}

// Each call makes a new pattern object, whose first reference goes to the caller. Patterns of the
// same appointment share its one start time, and each keeps the appointment alive, so the caller
// may release the two in either order.
HRESULT AppointmentItem::GetRecurrencePattern(IRecurrencePattern** ppPattern) {
    return ComBoundary([&]() -> HRESULT {
        HRESULT planned = standin::Enter(L"GetRecurrencePattern");
        if (FAILED(planned)) return HandOutNothing(planned, ppPattern);
        if (!ppPattern) return E_POINTER;
        *ppPattern = new (std::nothrow) RecurrencePattern(this);
        return *ppPattern ? planned : E_OUTOFMEMORY;
    });
}

// Takes the value unchecked; put_StartTime has tested it with IsStorableTime by then.
void AppointmentItem::SetPatternStart(DATE start) {
    m_record.patternStart = start;
    m_changed |= kPatternStart;
}

HRESULT AppointmentItem::Save() {
    return ComBoundary([&]() -> HRESULT {
        HRESULT planned = standin::Enter(L"Save");
        // Any planned status, even a success other than S_OK, stores nothing.
        if (planned != S_OK) return planned;
        pim::AppointmentStore store(standin::StorePath());
        pim::StoreError error;
        bool missing = false, changedMeanwhile = false;
        bool saved = store.Update(
            [&](pim::AppointmentStore& current) {
                pim::Appointment* record = current.Find(m_record.oid);
                missing = record == nullptr;
                if (missing) return false;
                // Someone else changed it since it was read: this save would undo their change.
                changedMeanwhile = *record != m_read;
                if (changedMeanwhile) return false;
                if (m_changed & kSubject) record->subject = m_record.subject;
                if (m_changed & kLocation) record->location = m_record.location;
                if (m_changed & kStart) {
                    ShiftExceptions(*record, pim::DaysBetween(record->start, m_record.start));
                    record->start = m_record.start;
                }
                if (m_changed & kEnd) record->end = m_record.end;
                if (m_changed & kAllDay) record->allDay = m_record.allDay;
                if (m_changed & kPatternStart) record->patternStart = m_record.patternStart;
                return true;
            },
            error);
        if (missing) {
            standin::SetLastError(L"The appointment " + std::to_wstring(m_record.oid) + L" is no longer in " +
                                  store.Path() + L".");
            return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
        }
        if (changedMeanwhile) {
            standin::SetLastError(L"The appointment " + std::to_wstring(m_record.oid) + L" in " + store.Path() +
                                  L" was changed by another program after it was read; its change is kept and"
                                  L" this one was not saved.");
            return E_FAIL;
        }
        if (!saved) {
            standin::SetLastError(error.message);
            return E_FAIL;
        }
        // As saved, with the revision the save gave it, so that a next save of this object
        // is not taken for someone else's change.
        m_read = *store.Find(m_record.oid);
        m_record = m_read;
        m_changed = 0;
        return S_OK;
    });
}

// The raw pointer is valid only because of this reference; the destructor gives it back.
RecurrencePattern::RecurrencePattern(AppointmentItem* appointment) : m_appointment(appointment) {
    m_appointment->AddRef();
}

// May free the appointment, if the caller has already released its own references.
RecurrencePattern::~RecurrencePattern() { m_appointment->Release(); }

// Shows the snapshot's value, so a start time set but not yet saved is seen here.
HRESULT RecurrencePattern::get_StartTime(DATE* pStart) {
    return ComBoundary([&]() -> HRESULT {
        HRESULT planned = standin::Enter(L"get_StartTime");
        if (FAILED(planned)) return planned;
        if (!pStart) return E_POINTER;
        *pStart = m_appointment->PatternStart();
        return planned;
    });
}

// Changes only the appointment's snapshot. The value outlives this pattern object but is lost if
// the appointment is released without a Save.
HRESULT RecurrencePattern::put_StartTime(DATE start) {
    return ComBoundary([&]() -> HRESULT {
        HRESULT planned = standin::Enter(L"put_StartTime");
        if (FAILED(planned)) return planned;
        if (!IsStorableTime(start)) return E_INVALIDARG;
        m_appointment->SetPatternStart(start);
        return planned;
    });
}

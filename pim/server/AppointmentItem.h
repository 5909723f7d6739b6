// One appointment as the object model hands it out: a snapshot of the stored record,
// changed by the put_ methods and written back by Save, which fails when the stored record
// is no longer the snapshot in any field (whoever changed it, with or without a new
// revision); and its recurrence pattern.
#pragma once

#include "DispatchObject.h"

#include "pim/store/AppointmentStore.h"

#include <utility>

class AppointmentItem : public DispatchObject<IAppointment> {
public:
    // record is this module's own (see pim::UnsharedCopy).
    explicit AppointmentItem(pim::Appointment record) : m_read(record), m_record(std::move(record)) {}

    HRESULT STDMETHODCALLTYPE get_Oid(LONG* pOid) override;
    HRESULT STDMETHODCALLTYPE get_Subject(BSTR* pSubject) override;
    HRESULT STDMETHODCALLTYPE put_Subject(BSTR subject) override;
    HRESULT STDMETHODCALLTYPE get_Location(BSTR* pLocation) override;
    HRESULT STDMETHODCALLTYPE put_Location(BSTR location) override;
    HRESULT STDMETHODCALLTYPE get_Start(DATE* pStart) override;
    HRESULT STDMETHODCALLTYPE put_Start(DATE start) override;
    HRESULT STDMETHODCALLTYPE get_End(DATE* pEnd) override;
    HRESULT STDMETHODCALLTYPE put_End(DATE end) override;
    HRESULT STDMETHODCALLTYPE get_AllDayEvent(VARIANT_BOOL* pAllDay) override;
    HRESULT STDMETHODCALLTYPE put_AllDayEvent(VARIANT_BOOL allDay) override;
    HRESULT STDMETHODCALLTYPE get_IsRecurring(VARIANT_BOOL* pRecurring) override;
    HRESULT STDMETHODCALLTYPE GetRecurrencePattern(IRecurrencePattern** ppPattern) override;
    HRESULT STDMETHODCALLTYPE Save() override;

    // The pattern's start time lives here, so that Save stores it with the rest.
    DATE PatternStart() const { return m_record.patternStart; }
    void SetPatternStart(DATE start);

private:
    // The fields changed since the snapshot; Save writes only these, so that a change
    // another program made meanwhile to the other fields survives.
    enum Field : unsigned {
        kSubject = 1, kLocation = 2, kStart = 4, kEnd = 8, kAllDay = 16, kPatternStart = 32,
    };

    pim::Appointment m_read;    // as the store had it
    pim::Appointment m_record;  // with the changes not yet saved
    unsigned m_changed = 0;
};

class RecurrencePattern : public DispatchObject<IRecurrencePattern> {
public:
    // Holds a reference to its appointment for as long as it lives.
    explicit RecurrencePattern(AppointmentItem* appointment);
    ~RecurrencePattern() override;

    HRESULT STDMETHODCALLTYPE get_StartTime(DATE* pStart) override;
    HRESULT STDMETHODCALLTYPE put_StartTime(DATE start) override;

private:
    AppointmentItem* m_appointment;
};

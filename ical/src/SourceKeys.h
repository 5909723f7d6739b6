// What the store reads of an event's source without making it a value: which event it
// is, the key of its calendar and, for an occurrence, the RECURRENCE-ID it was imported
// with. Read in StoreExchange.cpp, for the store and for export.
#pragma once

#include "ical/Event.h"

#include <string>

namespace ical {

struct SourceKeys {
    EventRevision revision;  // as the lines of "event" give it
    std::string calendar;    // empty unless it names its calendar by key
    bool haveRecurrenceId = false;
    DATE recurrenceId = 0;  // device-local
};

// What of a source's keys is read: its calendar; and which event it is (its revision);
// and for an occurrence also the RECURRENCE-ID it was imported with.
enum class KeysWanted { calendar, revision, all };

// Reads the keys from a source's text only as far as they go.
SourceKeys ReadSourceKeys(const std::string& text, KeysWanted wanted);

}  // namespace ical

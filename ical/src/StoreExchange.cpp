#include "ical/StoreExchange.h"

#include "SourceKeys.h"

#include "ical/Component.h"
#include "ical/DateTime.h"
#include "ical/Encoding.h"
#include "ical/JsonText.h"
#include "ical/VTimeZone.h"

#include "win32/Error.h"
#include "win32/File.h"
#include "win32/Utf8.h"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_set>

namespace ical {

namespace {

using nlohmann::json;

// Far above any real calendar; keeps a wrong file from filling memory.
const ULONGLONG kMaxFileBytes = 64ULL * 1024 * 1024;
// The store's member that holds the calendars of imported files.
const char kCalendarsMember[] = "icalCalendars";

std::string Plural(size_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}


// The calendars the store keeps; one that was edited into something else is left out
// (its events are then written under another calendar's header).
CalendarTable ReadCalendars(const pim::UnmodelledMembers& extra) {
    CalendarTable table;
    const json member = json::parse(extra.Get(kCalendarsMember), nullptr, false);
    if (!member.is_object()) return table;
    for (auto entry = member.begin(); entry != member.end(); ++entry) {
        CalendarBlock block;
        const json& value = entry.value();
        if (!value.is_object() || !value.contains("header") || !ReadLineList(value["header"], block.header)) continue;
        bool sound = AreBalancedLines(block.header, false);
        for (const std::string& text : block.header) {
            ContentLine line;
            Error ignored;
            sound = sound && ParseContentLine({text, 0}, line, ignored) && !line.Is("BEGIN") && !line.Is("END");
        }
        if (value.contains("timezones") && value["timezones"].is_array()) {
            for (const json& timezone : value["timezones"]) {
                std::vector<std::string> lines;
                sound = sound && ReadLineList(timezone, lines) && AreBalancedLines(lines, true);
                block.timezones.push_back(lines);
            }
        }
        if (sound) table.emplace_back(entry.key(), std::move(block));
    }
    return table;
}

// The calendars as the store keeps them, the JSON text of an object by key (in the order
// of a JSON object of the library), written without making values of their lines.
std::string CalendarsText(const CalendarTable& table) {
    std::vector<const std::pair<std::string, CalendarBlock>*> byKey;
    for (const auto& calendar : table) byKey.push_back(&calendar);
    std::sort(byKey.begin(), byKey.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
    // Room for it all at once (lines with escapes aside): a calendar of a million lines
    // is not copied as its text grows.
    size_t room = 2;
    for (const auto* calendar : byKey) {
        room += calendar->first.size() + 32;
        for (const std::string& line : calendar->second.header) room += line.size() + 3;
        for (const auto& timezone : calendar->second.timezones) {
            room += 3;
            for (const std::string& line : timezone) room += line.size() + 3;
        }
    }
    std::string text;
    text.reserve(room);
    text += '{';
    for (const auto* calendar : byKey) {
        if (text.size() > 1) text += ',';
        AppendJsonString(text, calendar->first);
        text += ":{\"header\":";
        AppendJsonStrings(text, calendar->second.header);
        text += ",\"timezones\":[";
        const auto& timezones = calendar->second.timezones;
        for (size_t i = 0; i < timezones.size(); ++i) {
            if (i > 0) text += ',';
            AppendJsonStrings(text, timezones[i]);
        }
        text += "]}";
    }
    return text + "}";
}

// The member of an appointment that keeps its event's source.
const char kSourceMember[] = "ical";

// The source's text: as the store has it, or as a program set it.
std::string SourceTextOf(const pim::UnmodelledMembers& extra) {
    const std::string* text = extra.Text(kSourceMember);
    return text ? *text : std::string();
}

// Reads the keys from a source's text without making it a value, and only as far as they
// go: the store reads them of every event it holds and of every event it takes in.
class SourceKeysReader : public json::json_sax_t {
public:
    SourceKeysReader(SourceKeys& keys, KeysWanted wanted) : m_keys(keys), m_wanted(wanted) {}

    bool null() override { return Scalar(); }
    bool boolean(bool) override { return Scalar(); }
    bool number_integer(number_integer_t value) override { return Number(static_cast<double>(value)); }
    bool number_unsigned(number_unsigned_t value) override { return Number(static_cast<double>(value)); }
    bool number_float(number_float_t value, const string_t&) override { return Number(value); }
    bool binary(binary_t&) override { return Scalar(); }
    bool string(string_t& text) override {
        if (m_depth == 2 && m_inLines) {
            // As ReadLineList takes them: a list of which any item is no line is no lines at all.
            // Only the lines that may tell the revision are kept: an event may have millions.
            if (!IsValidLineText(text)) m_linesSound = false;
            else if (IsRevisionLine(text)) m_lines.push_back(text);
            return true;
        }
        if (m_depth == 1 && m_member == "calendar") m_keys.calendar = text;
        return Scalar();
    }
    bool key(string_t& name) override {
        if (m_depth == 1) m_member = name;
        else if (m_depth == 2) m_inner = name;
        return true;
    }
    bool start_object(std::size_t) override { return Open(false); }
    bool start_array(std::size_t) override { return Open(true); }
    bool end_object() override { return Close(); }
    bool end_array() override { return Close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        m_keys = SourceKeys();
        return false;
    }

private:
    // Returning false stops the reading: a source that is no object has no keys.
    bool Open(bool array) {
        if (m_depth == 0 && array) return false;
        if (m_depth == 1) {
            m_inLines = array && m_member == "event";
            m_inImported = !array && m_member == "imported";
            m_lines.clear();
            m_linesSound = true;
        } else if (m_depth == 2 && m_inLines) {
            m_linesSound = false;
        }
        ++m_depth;
        return true;
    }
    bool Close() { return --m_depth == 1 ? MemberRead() : true; }
    bool Scalar() {
        if (m_depth == 0) return false;
        if (m_depth == 1) return MemberRead();
        if (m_depth == 2 && m_inLines) m_linesSound = false;
        return true;
    }
    bool Number(double value) {
        if (m_depth == 2 && m_inImported && m_inner == "recurrenceId") {
            m_keys.haveRecurrenceId = true;
            m_keys.recurrenceId = value;
        }
        return Scalar();
    }
    // One member of the source has been read; the rest is left unread once it can add nothing.
    bool MemberRead() {
        if (m_member == "calendar") {
            m_calendarRead = true;
        } else if (m_member == "event") {
            m_linesRead = true;
            m_keys.revision = (m_inLines && m_linesSound) ? ReadRevision(m_lines) : EventRevision();
        } else if (m_member == "imported") {
            m_importedRead = true;
        }
        m_inLines = m_inImported = false;
        if (m_wanted == KeysWanted::calendar) return !m_calendarRead;
        if (m_wanted == KeysWanted::revision) return !(m_calendarRead && m_linesRead);
        return !(m_calendarRead && m_linesRead && (m_importedRead || m_keys.revision.recurrenceId.empty()));
    }

    SourceKeys& m_keys;
    KeysWanted m_wanted;
    int m_depth = 0;
    std::string m_member;  // the source's member being read
    std::string m_inner;   // the member of "imported" being read
    bool m_inLines = false, m_linesSound = false, m_inImported = false;
    bool m_calendarRead = false, m_linesRead = false, m_importedRead = false;
    std::vector<std::string> m_lines;
};

}  // namespace

SourceKeys ReadSourceKeys(const std::string& text, KeysWanted wanted) {
    SourceKeys keys;
    SourceKeysReader reader(keys, wanted);
    json::sax_parse(text, &reader);
    return keys;
}

namespace {

// The keys of an event's source: as import read them from its lines (taken over: the
// event goes into the store without them), or from the source.
SourceKeys TakeKeys(Event& event) {
    if (!event.revisionKnown) return ReadSourceKeys(event.source, KeysWanted::all);
    SourceKeys keys;
    keys.revision = std::move(event.revision);
    event.revisionKnown = false;
    keys.calendar = event.calendar;
    keys.haveRecurrenceId = event.isOccurrence;
    keys.recurrenceId = event.recurrenceId;
    return keys;
}

// The keys of a stored event's source; its calendar and revision unless asked for less.
SourceKeys KeysOf(const pim::UnmodelledMembers& extra, KeysWanted wanted = KeysWanted::revision) {
    const std::string* text = extra.Text(kSourceMember);
    return ReadSourceKeys(text ? *text : std::string(), wanted);
}

// The source of an event read from a file names the calendar the event names: only a key
// that differs is written into it.
void SetCalendarKey(Event& event, const std::string& key) {
    if (event.calendar != key) {
        event.calendar = key;
        json source = ParseSource(event.source);
        if (source.is_object()) {
            source["calendar"] = key;
            event.source = source.dump();
        }
    }
    for (Event& exception : event.exceptions) SetCalendarKey(exception, key);
}

// An event's source goes into the store as the JSON text it is: as a value it would take
// several times the memory, and the store writes a text as it is.
void KeepSource(pim::UnmodelledMembers& extra, std::string source) {
    if (source.empty()) extra.Remove(kSourceMember);
    else extra.SetAsWritten(kSourceMember, std::move(source));
}

pim::AppointmentException ToException(Event event) {
    pim::AppointmentException exception;
    exception.originalStart = event.recurrenceId;
    exception.start = event.start;
    exception.end = event.end;
    exception.subject = std::move(event.subject);
    exception.location = std::move(event.location);
    KeepSource(exception.extra, std::move(event.source));
    return exception;
}

// Which occurrence of a series a RECURRENCE-ID names, whatever its form: the instant it
// stands for (a TZID, UTC, or a floating time on the series' clock), or for a DATE its day.
// Two forms of one occurrence give the same identity.
class OccurrenceIdentity {
public:
    explicit OccurrenceIdentity(const CalendarTable& calendars) : m_calendars(calendars) {}

    // The zone a series' own times count in, from its source's DTSTART: a floating
    // occurrence of it counts there.
    Zone SeriesZone(const std::string& source, const std::string& calendar) {
        std::vector<std::string> lines;
        const json* event = nullptr;
        const json value = ParseSource(source);
        if (value.is_object() && value.contains("event")) event = &value["event"];
        Zone zone;
        if (!event || !ReadLineList(*event, lines)) return zone;
        for (const std::string& text : lines) {
            ContentLine line;
            Error ignored;
            if (!ParseContentLine({text, 0}, line, ignored) || !line.Is("DTSTART")) continue;
            if (!line.value.empty() && line.value.back() == 'Z') zone.kind = Zone::Utc;
            else if (line.Param("TZID")) FindIn(calendar, line.ParamValue("TZID"), zone);
            break;
        }
        return zone;
    }

    // recurrenceId: "TZID:value" as EventRevision gives it.
    std::string Of(const std::string& recurrenceId, const std::string& calendar, const Zone& seriesZone) {
        const size_t colon = recurrenceId.rfind(':');
        const std::string tzid = colon == std::string::npos ? std::string() : recurrenceId.substr(0, colon);
        const std::string value = colon == std::string::npos ? recurrenceId : recurrenceId.substr(colon + 1);
        DateTime wall;
        std::string ignored;
        if (!ParseDateTimeValue(value, wall, ignored)) return "?" + recurrenceId;
        if (wall.isDate) return DayKey(wall);
        Zone zone = seriesZone;
        if (wall.utc) zone.kind = Zone::Utc;
        else if (!tzid.empty() && !FindIn(calendar, tzid, zone)) return "?" + recurrenceId;
        wall.utc = false;
        long long instant = 0;
        return ZoneToInstant(zone, wall, instant) ? InstantKey(instant) : "?" + recurrenceId;
    }

    // An exception that came from no file: by its original start on the device's clock.
    static std::string OfDeviceTime(DATE originalStart, bool allDay) {
        DateTime device;
        long long instant = 0;
        if (!FromOleDate(originalStart, device)) return "?";
        if (allDay) return DayKey(device);
        return ZoneToInstant(Zone(), device, instant) ? InstantKey(instant) : "?";
    }

private:
    static std::string DayKey(const DateTime& time) {
        DateTime day = time;
        day.hour = day.minute = day.second = 0;
        day.utc = false;
        return "D" + std::to_string(ToCivilSeconds(day) / 86400);
    }
    static std::string InstantKey(long long instant) { return "I" + std::to_string(instant); }

    bool FindIn(const std::string& calendar, const std::string& tzid, Zone& zone) {
        auto zones = m_zones.find(calendar);
        if (zones == m_zones.end()) {
            zones = m_zones.emplace(calendar, CalendarZones()).first;
            for (const auto& kept : m_calendars) {
                if (kept.first == calendar) zones->second.Define(kept.second.timezones);
            }
        }
        std::string ignored;
        return zones->second.Find(tzid, zone, ignored);
    }

    const CalendarTable& m_calendars;
    std::map<std::string, CalendarZones> m_zones;  // of each calendar, made when first asked
};

// The store's side of one import: finds what the store has of an event and puts the
// file's copy in, by the rules of AddToStore. Each lookup is by index, so that a file's
// thousands of occurrences take time in proportion to their number.
class Merger {
public:
    // coming: how many events the file brings, for the indexes' room.
    Merger(pim::AppointmentStore& store, const CalendarTable& calendars, StoreImport& result, size_t coming)
        : m_store(store), m_result(result), m_identity(calendars) {
        m_series.reserve(store.Items().size() + coming);
        m_touched.reserve(coming);
        for (size_t i = 0; i < store.Items().size(); ++i) Index(i);
    }

    // Takes the event (it is moved into the store).
    bool Put(Event& event, bool duplicate, pim::StoreError& error) {
        const SourceKeys keys = TakeKeys(event);
        const EventRevision& revision = keys.revision;
        // Where a series new to the index goes in it: its UID is looked up once.
        size_t* seriesSlot = nullptr;
        if (!duplicate && !revision.uid.empty() && !event.isOccurrence && revision.recurrenceId.empty()) {
            const auto series = m_series.try_emplace(revision.uid, kNoPosition);
            if (series.second) seriesSlot = &series.first->second;
            else return PutSeries(series.first->second, event, revision);
        }
        if (!duplicate && !revision.uid.empty() && !seriesSlot) {
            if (event.isOccurrence) {
                if (const size_t* series = Found(m_series, revision.uid)) {
                    PutException(*series, std::move(event), keys);
                    return true;
                }
                const Identity alone(revision.uid, m_identity.Of(revision.recurrenceId, keys.calendar, Zone()));
                if (const size_t* stored = Found(m_alone, alone)) {
                    PutNewer(*stored, std::move(event), revision);
                    return true;
                }
            } else if (const size_t* stored = Found(m_series, revision.uid)) {
                return PutSeries(*stored, event, revision);
            }
        }
        std::vector<Event> exceptions = std::move(event.exceptions);
        const LONG oid = m_store.Add(ToAppointment(std::move(event)));
        if (oid == 0) {
            if (seriesSlot) m_series.erase(revision.uid);
            error.message = L"the store has no identifiers left";
            return false;
        }
        m_result.added.push_back(oid);
        m_touched.insert(oid);
        const size_t position = m_store.Items().size() - 1;
        if (!duplicate) {
            if (seriesSlot) *seriesSlot = position;
            else Index(position, keys);
            // Before the file's own: an occurrence the store has kept stays unless the
            // file's copy of it is newer, as for any event.
            if (!event.isOccurrence && !revision.uid.empty()) JoinSeries(position, revision.uid);
        }
        m_store.Items()[position].exceptions.reserve(m_store.Items()[position].exceptions.size() + exceptions.size());
        for (Event& exception : exceptions) {
            if (duplicate) m_store.Items()[position].exceptions.push_back(ToException(std::move(exception)));
            else PutExceptionOf(position, exception);
        }
        return true;
    }

private:
    using Identity = std::pair<std::string, std::string>;  // UID, occurrence
    static const size_t kNoPosition = static_cast<size_t>(-1);

    // The file's copy of a series the store has at stored. Always true.
    bool PutSeries(size_t stored, Event& event, const EventRevision& revision) {
        std::vector<Event> exceptions = std::move(event.exceptions);
        if (!PutNewer(stored, std::move(event), revision)) {
            for (Event& exception : exceptions) PutExceptionOf(stored, exception);
            return true;
        }
        // A newer copy of a series comes with its exceptions as the file has them.
        m_store.Items()[stored].exceptions.clear();
        m_exceptions.erase(stored);
        for (Event& exception : exceptions) PutExceptionOf(stored, exception);
        return true;
    }

    // The occurrences of one series that the store has, by their identity: where each is
    // among the series' exceptions, and its revision (its source read once).
    struct StoredException {
        size_t index;
        EventRevision revision;
    };
    struct SeriesExceptions {
        Zone zone;  // of the series' times
        std::unordered_map<std::string, StoredException> byOccurrence;
    };

    template <class Map, class Key>
    static const size_t* Found(const Map& map, const Key& key) {
        const auto found = map.find(key);
        return found == map.end() ? nullptr : &found->second;
    }

    void Index(size_t position) { Index(position, KeysOf(m_store.Items()[position].extra)); }
    void Index(size_t position, const SourceKeys& keys) {
        const EventRevision& revision = keys.revision;
        if (revision.uid.empty()) return;
        if (revision.recurrenceId.empty()) {
            m_series.emplace(revision.uid, position);
        } else {
            m_alone.emplace(Identity(revision.uid, m_identity.Of(revision.recurrenceId, keys.calendar, Zone())),
                            position);
        }
    }

    // The identity of an occurrence of the series, from its source or, without one, its
    // original start.
    std::string OccurrenceOf(const SeriesExceptions& series, const SourceKeys& keys, DATE originalStart,
                             bool allDay) {
        if (keys.revision.recurrenceId.empty()) return OccurrenceIdentity::OfDeviceTime(originalStart, allDay);
        return m_identity.Of(keys.revision.recurrenceId, keys.calendar, series.zone);
    }

    SeriesExceptions& ExceptionsOf(size_t position) {
        auto found = m_exceptions.find(position);
        if (found != m_exceptions.end()) return found->second;
        SeriesExceptions& series = m_exceptions[position];
        const pim::Appointment& stored = m_store.Items()[position];
        const std::string source = SourceTextOf(stored.extra);
        series.zone = m_identity.SeriesZone(source, ReadSourceKeys(source, KeysWanted::calendar).calendar);
        series.byOccurrence.reserve(stored.exceptions.size());
        for (size_t i = 0; i < stored.exceptions.size(); ++i) {
            const pim::AppointmentException& exception = stored.exceptions[i];
            SourceKeys keys = KeysOf(exception.extra);
            std::string identity = OccurrenceOf(series, keys, exception.originalStart, stored.allDay);
            series.byOccurrence.emplace(std::move(identity), StoredException{i, std::move(keys.revision)});
        }
        return series;
    }

    // The file's copy replaces the stored one when it is newer; true when it did.
    bool PutNewer(size_t position, Event event, const EventRevision& revision) {
        pim::Appointment& stored = m_store.Items()[position];
        if (!revision.Supersedes(KeysOf(stored.extra).revision)) {
            ++m_result.unchanged;
            return false;
        }
        Update(stored, std::move(event));
        Touched(stored.oid);
        return true;
    }

    // Takes the occurrence (it is moved into the store).
    void PutExceptionOf(size_t position, Event& occurrence) {
        const SourceKeys keys = TakeKeys(occurrence);
        PutException(position, std::move(occurrence), keys);
    }

    void PutException(size_t position, Event occurrence, const SourceKeys& keys) {
        SeriesExceptions& series = ExceptionsOf(position);
        pim::Appointment& stored = m_store.Items()[position];
        const std::string identity = OccurrenceOf(series, keys, occurrence.recurrenceId, stored.allDay);
        const auto found = series.byOccurrence.find(identity);
        if (found != series.byOccurrence.end()) {
            StoredException& known = found->second;
            if (keys.revision.Supersedes(known.revision)) {
                stored.exceptions[known.index] = ToException(std::move(occurrence));
                known.revision = keys.revision;
                Touched(stored.oid);
            } else {
                ++m_result.unchanged;
            }
            return;
        }
        series.byOccurrence.emplace(identity, StoredException{stored.exceptions.size(), keys.revision});
        stored.exceptions.push_back(ToException(std::move(occurrence)));
        Touched(stored.oid);
    }

    // Occurrences of the UID that came in before their series, each an appointment of its
    // own, become exceptions of the series at position; they are removed by RemoveJoined.
    void JoinSeries(size_t position, const std::string& uid) {
        auto alone = m_alone.lower_bound(Identity(uid, std::string()));
        while (alone != m_alone.end() && alone->first.first == uid) {
            const pim::Appointment& occurrence = m_store.Items()[alone->second];
            Event event = ToEvent(occurrence);
            event.exceptions.clear();
            m_joined.push_back(occurrence.oid);
            PutException(position, std::move(event), KeysOf(occurrence.extra));
            alone = m_alone.erase(alone);
        }
    }

public:
    // Takes the occurrences that joined their series out of the store; none of them is
    // listed as added or updated, and positions are not used after this.
    void RemoveJoined() {
        if (m_joined.empty()) return;
        for (LONG oid : m_joined) {
            m_store.Remove(oid);
            m_result.joined.push_back(oid);
        }
        std::unordered_set<LONG> joined(m_joined.begin(), m_joined.end());
        auto listed = [&](std::vector<LONG>& oids) {
            oids.erase(std::remove_if(oids.begin(), oids.end(), [&](LONG oid) { return joined.count(oid) != 0; }),
                       oids.end());
        };
        listed(m_result.added);
        listed(m_result.updated);
        m_joined.clear();
    }

private:
    // The file's copy replaces what the appointment modelled; its identifier, its
    // exceptions and its other members stay.
    void Update(pim::Appointment& stored, Event event) {
        pim::UnmodelledMembers extra = std::move(stored.extra);
        std::string source;
        source.swap(event.source);
        KeepSource(extra, std::move(source));
        pim::Appointment updated = ToAppointment(std::move(event));
        updated.oid = stored.oid;
        updated.exceptions = std::move(stored.exceptions);
        updated.extra = std::move(extra);
        stored = std::move(updated);
    }

    // An appointment changed by this import, listed once among the updated unless added.
    void Touched(LONG oid) {
        if (m_touched.insert(oid).second) m_result.updated.push_back(oid);
    }

    pim::AppointmentStore& m_store;
    StoreImport& m_result;
    OccurrenceIdentity m_identity;
    std::unordered_map<std::string, size_t> m_series;  // the first series of each UID
    std::map<Identity, size_t> m_alone;                 // occurrences stored without their series
    std::unordered_map<size_t, SeriesExceptions> m_exceptions;  // of the series asked for so far
    std::unordered_set<LONG> m_touched;                          // added or updated
    std::vector<LONG> m_joined;  // occurrences stored alone that joined their series
};

// Calendars that no appointment names any more are dropped. Those that the appointments
// just added name are known (named); the other appointments are looked at.
void DropUnusedCalendars(const pim::AppointmentStore& store, const std::vector<LONG>& added,
                         std::set<std::string> named, CalendarTable& table) {
    const std::unordered_set<LONG> known(added.begin(), added.end());
    for (const pim::Appointment& appointment : store.Items()) {
        if (!known.count(appointment.oid)) named.insert(KeysOf(appointment.extra, KeysWanted::calendar).calendar);
    }
    CalendarTable used;
    for (auto& calendar : table) {
        if (named.count(calendar.first)) used.push_back(std::move(calendar));
    }
    table = std::move(used);
}

// A key that the table does not have yet; taken holds the table's keys.
std::string NewKey(const CalendarTable& table, const std::unordered_set<std::string>& taken) {
    for (size_t number = table.size() + 1;; ++number) {
        std::string key = std::to_string(number);
        if (!taken.count(key)) return key;
    }
}

std::string SkippedNote(const Skipped& skipped) {
    return "line " + std::to_string(skipped.line) + ": " + skipped.reason + "; the " + skipped.component +
           " is left out";
}

const char kRecurrenceMember[] = "recurrence";

}  // namespace

size_t CalendarFile::EventCount() const {
    size_t count = 0;
    for (const Event& event : events) count += 1 + event.exceptions.size();
    return count;
}

bool IsRecurrenceRule(const std::string& rule) {
    return rule == "daily" || rule == "weekly" || rule == "monthly" || rule == "yearly";
}

std::string RecurrenceOf(const pim::Appointment& appointment) {
    // Most appointments have none: an export asks for each.
    const std::string* member = appointment.extra.Text(kRecurrenceMember);
    if (!member) return std::string();
    const json rule = json::parse(*member, nullptr, false);
    if (!rule.is_string()) return std::string();
    std::string text = rule.get<std::string>();
    return IsRecurrenceRule(text) ? text : std::string();
}

void SetRecurrence(pim::Appointment& appointment, const std::string& rule) {
    if (rule.empty()) appointment.extra.Remove(kRecurrenceMember);
    else if (rule != RecurrenceOf(appointment)) appointment.extra.Set(kRecurrenceMember, json(rule).dump());
}

pim::Appointment ToAppointment(Event event) {
    pim::Appointment appointment;
    appointment.subject = std::move(event.subject);
    appointment.location = std::move(event.location);
    appointment.start = event.start;
    appointment.end = event.end;
    appointment.allDay = event.allDay;
    appointment.recurring = event.recurring;
    appointment.patternStart = event.start;
    appointment.exceptions.reserve(event.exceptions.size());
    for (Event& exception : event.exceptions) appointment.exceptions.push_back(ToException(std::move(exception)));
    KeepSource(appointment.extra, std::move(event.source));
    return appointment;
}

namespace {

std::string UtcText(DATE utc) {
    DateTime time;
    if (utc == 0 || !FromOleDate(utc, time)) return std::string();
    time.utc = true;
    return FormatDateTimeValue(time);
}

}  // namespace

namespace {

// An appointment as an event, but for which event its source names: its calendar, and
// whether it is an occurrence.
Event EventFields(const pim::Appointment& appointment) {
    Event event;
    event.changed = UtcText(appointment.changed);
    event.subject = appointment.subject;
    event.location = appointment.location;
    event.start = appointment.start;
    event.end = appointment.end;
    event.allDay = appointment.allDay;
    event.recurring = appointment.recurring;
    event.recurrence = RecurrenceOf(appointment);
    event.uid = "pimhost-" + std::to_string(appointment.oid) + "@tarvix";
    event.source = SourceTextOf(appointment.extra);
    for (const pim::AppointmentException& stored : appointment.exceptions) {
        Event exception;
        exception.subject = stored.subject;
        exception.location = stored.location;
        exception.start = stored.start;
        exception.end = stored.end;
        exception.allDay = appointment.allDay;
        exception.isOccurrence = true;
        exception.recurrenceId = stored.originalStart;
        exception.uid = event.uid;
        exception.source = SourceTextOf(stored.extra);
        exception.changed = event.changed;
        event.exceptions.push_back(std::move(exception));
    }
    return event;
}

}  // namespace

Event ToEvent(const pim::Appointment& appointment) {
    Event event = EventFields(appointment);
    // Only an occurrence names a RECURRENCE-ID: the others need not have their lines read.
    const SourceKeys keys = ReadSourceKeys(
        event.source, ContainsNoCase(event.source, "RECURRENCE-ID") ? KeysWanted::all : KeysWanted::calendar);
    event.calendar = keys.calendar;
    // An occurrence whose series the store does not have keeps the one it stands for.
    event.isOccurrence = !keys.revision.recurrenceId.empty();
    if (event.isOccurrence) event.recurrenceId = keys.haveRecurrenceId ? keys.recurrenceId : appointment.start;
    for (Event& exception : event.exceptions) exception.calendar = event.calendar;
    return event;
}

bool ReadCalendarFile(const std::wstring& path, const ImportOptions& options, CalendarFile& file, FileError& error) {
    file = CalendarFile();
    error = FileError();
    std::string bytes;
    DWORD readError = ERROR_SUCCESS;
    if (win32::ReadWholeFile(path, bytes, readError, kMaxFileBytes) != win32::ReadResult::read) {
        error.message = readError == ERROR_FILE_TOO_LARGE ? "it is larger than 64 MB"
                                                          : win32::ToUtf8(win32::SystemMessage(readError));
        return false;
    }
    std::string assumed;
    const std::string text = DecodeCalendarText(std::move(bytes), assumed);
    ImportResult result;
    Error parseError;
    if (!ImportCalendar(text, options, result, file.events, parseError)) {
        error.malformed = true;
        error.message = "line " + std::to_string(parseError.line) + ": " + parseError.message;
        return false;
    }
    if (assumed == "Windows-1252") file.notes.push_back("the file is not UTF-8: it is read as Windows-1252");
    std::map<std::string, size_t> leftOut;  // components of kinds that are not imported
    for (const Skipped& skipped : result.skipped) {
        if (skipped.fault || skipped.component == "VEVENT") file.notes.push_back(SkippedNote(skipped));
        else ++leftOut[skipped.component];
    }
    for (const auto& kind : leftOut) {
        file.notes.push_back("skipped " + Plural(kind.second, (kind.first + " component").c_str(),
                                                 (kind.first + " components").c_str()) +
                             ": only events are imported");
    }
    file.notes.insert(file.notes.end(), result.notes.begin(), result.notes.end());
    file.repairs = std::move(result.repairs);
    file.skipped = static_cast<int>(result.skipped.size());
    file.calendars = std::move(result.calendars);
    return true;
}

bool AddToStore(pim::AppointmentStore& store, CalendarFile& file, bool duplicate, StoreImport& result,
                pim::StoreError& error) {
    return store.Update(
        [&](pim::AppointmentStore& current) {
            result = StoreImport();
            CalendarTable table = ReadCalendars(current.Extra());
            // Each calendar of the file once: the same header and zones are the same calendar
            // (the last of the table's that are), found through an index of the table, which
            // is not moved while it points into it.
            std::map<std::string, std::string> keys;
            table.reserve(table.size() + file.calendars.size());
            std::map<const CalendarBlock*, std::string, CalendarBlockOrder> keyOf;
            std::unordered_set<std::string> taken;
            for (const auto& kept : table) {
                keyOf[&kept.second] = kept.first;
                taken.insert(kept.first);
            }
            for (auto& calendar : file.calendars) {
                auto known = keyOf.find(&calendar.second);
                std::string key;
                if (known != keyOf.end()) {
                    key = known->second;
                } else {
                    key = NewKey(table, taken);
                    taken.insert(key);
                    table.emplace_back(key, std::move(calendar.second));
                    keyOf.emplace(&table.back().second, key);
                }
                keys[calendar.first] = key;
            }
            current.Items().reserve(current.Items().size() + file.events.size());
            Merger merger(current, table, result, file.events.size());
            std::set<std::string> namedByAdded;
            // Each event is let go once it is in the store: the file's events and the
            // store's appointments are not held side by side.
            for (; !file.events.empty(); file.events.pop_front()) {
                Event& event = file.events.front();
                SetCalendarKey(event, keys[event.calendar]);
                const std::string key = event.calendar;
                const size_t added = result.added.size();
                if (!merger.Put(event, duplicate, error)) return false;
                if (result.added.size() > added) namedByAdded.insert(key);
            }
            merger.RemoveJoined();
            DropUnusedCalendars(current, result.added, std::move(namedByAdded), table);
            std::string kept = CalendarsText(table);
            // Left as the file has it when nothing changed, byte for byte.
            const std::string stored = current.Extra().Get(kCalendarsMember);
            if (kept != stored && (stored == "null" || json::parse(kept) != json::parse(stored, nullptr, false)))
                current.Extra().SetAsWritten(kCalendarsMember, std::move(kept));
            return true;
        },
        error);
}

bool WriteCalendarFile(const std::wstring& path, const pim::AppointmentStore& store,
                       const std::vector<const pim::Appointment*>& appointments, std::vector<std::string>& notes,
                       std::wstring& why, const ProgressCallback& progress) {
    const size_t total = appointments.size();
    size_t told = 0;  // an event may be asked for twice: the count only rises
    const std::string text = ExportCalendar(
        total,
        [&](size_t index) {
            if (progress && index > told) progress(told = index, total);
            // Which event its source names is read by the export, which reads the source anyway.
            Event event = EventFields(*appointments[index]);
            event.occurrenceFromSource = true;
            return event;
        },
        ReadCalendars(store.Extra()), notes);
    if (progress) progress(total, total);
    return win32::WriteFileAtomically(path, text, why);
}

}  // namespace ical

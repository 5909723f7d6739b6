// The store file, UTF-8 JSON with two-space indentation:
//
//   {
//     "format": "tarvix-pim-store",
//     "version": 1,
//     "nextOid": 3,
//     "appointments": [
//       {
//         "oid": 1,
//         "subject": "Board meeting",
//         "location": "Room 4",
//         "start": "2024-03-05 09:00:00",
//         "end": "2024-03-05 10:30:00",
//         "allDay": false,
//         "recurring": false,
//         "patternStart": "2024-03-05 09:00:00",
//         "exceptions": [
//           {
//             "originalStart": "2024-03-12 09:00:00",
//             "start": "2024-03-12 11:00:00",
//             "end": "2024-03-12 12:30:00",
//             "subject": "Board meeting (moved)",
//             "location": "Room 5"
//           }
//         ]
//       }
//     ]
//   }
//
// Times are device-local "YYYY-MM-DD HH:MM:SS" (the seconds may be left out by hand).
// "nextOid" is the identifier the next new appointment gets, so that an identifier is
// never handed out twice, even after a deletion. Required are "format", "version",
// "appointments", and "oid", "start" and "end" of each appointment; the others default
// to an empty text, false and the start. "exceptions" (of a recurring appointment: its
// moved or changed occurrences) may be left out; each needs "originalStart", "start" and
// "end". Members of other names, at the top, in each appointment and in each exception,
// are kept as they are through every save. A store of a newer version is
// refused rather than rewritten without what that version added.
#include "pim/store/AppointmentStore.h"

#include "PositionedJson.h"
#include "StoreLock.h"

#include "win32/Error.h"
#include "win32/File.h"
#include "win32/Utf8.h"

#include <shlobj.h>

#include <algorithm>
#include <climits>
#include <set>

namespace pim {

namespace {

using json = nlohmann::json;

const char kFormatName[] = "tarvix-pim-store";
const long long kVersion = 1;
const LONG kLastNextOid = 0x7FFFFFFF;
const LONG kLastOid = kLastNextOid - 1;  // so that the next identifier still fits
const DWORD kDefaultLockTimeout = 5000;
// Larger files are not appointment stores; refusing them keeps memory use bounded.
const ULONGLONG kLargestStore = 256ULL * 1024 * 1024;

const char* const kTopMembers[] = {"format", "version", "nextOid", "appointments"};
const char* const kAppointmentMembers[] = {"oid", "start", "end", "subject", "location",
                                           "allDay", "recurring", "patternStart", "exceptions"};
const char* const kExceptionMembers[] = {"originalStart", "start", "end", "subject", "location"};

template <size_t N>
bool IsOneOf(const std::string& name, const char* const (&names)[N]) {
    return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

bool ReadWholeNumber(const json& value, long long lowest, long long highest, long long& number) {
    if (value.is_number_unsigned()) {
        json::number_unsigned_t unsignedNumber = value.get<json::number_unsigned_t>();
        if (unsignedNumber > static_cast<json::number_unsigned_t>(highest)) return false;
        number = static_cast<long long>(unsignedNumber);
    } else if (value.is_number_integer()) {
        number = value.get<json::number_integer_t>();
    } else {
        return false;
    }
    return number >= lowest && number <= highest;
}

// Checks the parsed document and turns it into appointments. On a problem, says where
// (a JSON pointer) and what.
class DocumentReader {
public:
    std::string problemPointer;
    std::string problem;

    bool Read(const json& root, std::vector<Appointment>& items, LONG& nextOid, json& extra) {
        if (!root.is_object()) return Fail("", "the file does not hold a JSON object");
        auto format = root.find("format");
        if (format == root.end() || !format->is_string() || format->get<std::string>() != kFormatName)
            return Fail(format == root.end() ? "" : "/format",
                        std::string("this is not an appointment store (\"format\" must be \"") + kFormatName + "\")");
        auto version = root.find("version");
        long long number = 0;
        if (version == root.end() || !ReadWholeNumber(*version, LLONG_MIN, LLONG_MAX, number))
            return Fail(version == root.end() ? "" : "/version", "\"version\" must be a whole number");
        if (number > kVersion)
            return Fail("/version", "the store was written by a newer version of the program (format version " +
                                        std::to_string(number) + ")");
        if (number != kVersion) return Fail("/version", "unknown format version " + std::to_string(number));

        long long storedNextOid = 1;
        auto next = root.find("nextOid");
        if (next != root.end() && !ReadWholeNumber(*next, 1, kLastNextOid, storedNextOid))
            return Fail("/nextOid", "\"nextOid\" must be a whole number from 1 to " + std::to_string(kLastNextOid));

        auto list = root.find("appointments");
        if (list == root.end() || !list->is_array())
            return Fail(list == root.end() ? "" : "/appointments", "\"appointments\" must be a list");
        std::set<LONG> oids;
        LONG largestOid = 0;
        for (size_t i = 0; i < list->size(); ++i) {
            Appointment appointment;
            if (!ReadAppointment((*list)[i], "/appointments/" + std::to_string(i), i, appointment)) return false;
            if (!oids.insert(appointment.oid).second)
                return Fail("/appointments/" + std::to_string(i) + "/oid",
                            "the oid " + std::to_string(appointment.oid) + " is used by two appointments");
            largestOid = std::max(largestOid, appointment.oid);
            items.push_back(std::move(appointment));
        }
        nextOid = std::max(static_cast<LONG>(storedNextOid), largestOid + 1);

        for (auto member = root.begin(); member != root.end(); ++member)
            if (!IsOneOf(member.key(), kTopMembers)) extra[member.key()] = member.value();
        return true;
    }

private:
    bool Fail(std::string pointer, std::string text) {
        problemPointer = std::move(pointer);
        problem = std::move(text);
        return false;
    }

    bool ReadAppointment(const json& item, const std::string& pointer, size_t index, Appointment& appointment) {
        std::string numbered = "appointment number " + std::to_string(index + 1);
        if (!item.is_object()) return Fail(pointer, numbered + " is not an object");
        auto oid = item.find("oid");
        long long number = 0;
        if (oid == item.end() || !ReadWholeNumber(*oid, 1, kLastOid, number))
            return Fail(oid == item.end() ? pointer : pointer + "/oid",
                        "\"oid\" of " + numbered + " must be a whole number from 1 to " + std::to_string(kLastOid));
        appointment.oid = static_cast<LONG>(number);
        std::string named = "the appointment with oid " + std::to_string(number);

        for (const char* required : {"start", "end"})
            if (!item.contains(required)) return Fail(pointer, named + " has no \"" + required + "\"");
        if (!ReadTime(item, pointer, named, "start", appointment.start) ||
            !ReadTime(item, pointer, named, "end", appointment.end))
            return false;
        appointment.patternStart = appointment.start;
        if (item.contains("patternStart") && !ReadTime(item, pointer, named, "patternStart", appointment.patternStart))
            return false;
        if (!ReadText(item, pointer, named, "subject", appointment.subject) ||
            !ReadText(item, pointer, named, "location", appointment.location) ||
            !ReadFlag(item, pointer, named, "allDay", appointment.allDay) ||
            !ReadFlag(item, pointer, named, "recurring", appointment.recurring))
            return false;
        auto exceptions = item.find("exceptions");
        if (exceptions != item.end()) {
            if (!exceptions->is_array())
                return Fail(pointer + "/exceptions", "\"exceptions\" of " + named + " must be a list");
            for (size_t k = 0; k < exceptions->size(); ++k) {
                AppointmentException exception;
                if (!ReadException((*exceptions)[k], pointer + "/exceptions/" + std::to_string(k),
                                   "exception number " + std::to_string(k + 1) + " of " + named, exception))
                    return false;
                appointment.exceptions.push_back(std::move(exception));
            }
        }

        for (auto member = item.begin(); member != item.end(); ++member)
            if (!IsOneOf(member.key(), kAppointmentMembers)) appointment.extra[member.key()] = member.value();
        return true;
    }

    bool ReadException(const json& item, const std::string& pointer, const std::string& named,
                       AppointmentException& exception) {
        if (!item.is_object()) return Fail(pointer, named + " is not an object");
        for (const char* required : {"originalStart", "start", "end"})
            if (!item.contains(required)) return Fail(pointer, named + " has no \"" + required + "\"");
        if (!ReadTime(item, pointer, named, "originalStart", exception.originalStart) ||
            !ReadTime(item, pointer, named, "start", exception.start) ||
            !ReadTime(item, pointer, named, "end", exception.end) ||
            !ReadText(item, pointer, named, "subject", exception.subject) ||
            !ReadText(item, pointer, named, "location", exception.location))
            return false;
        for (auto member = item.begin(); member != item.end(); ++member)
            if (!IsOneOf(member.key(), kExceptionMembers)) exception.extra[member.key()] = member.value();
        return true;
    }

    bool ReadTime(const json& item, const std::string& pointer, const std::string& named, const char* name,
                  DATE& value) {
        const json& member = item.at(name);
        if (member.is_string() && ParseDateText(win32::FromUtf8(member.get<std::string>()), value)) return true;
        return Fail(pointer + "/" + name,
                    std::string("\"") + name + "\" of " + named + " must be a time \"YYYY-MM-DD HH:MM:SS\"");
    }

    bool ReadText(const json& item, const std::string& pointer, const std::string& named, const char* name,
                  std::wstring& value) {
        auto member = item.find(name);
        if (member == item.end()) return true;
        if (!member->is_string())
            return Fail(pointer + "/" + name, std::string("\"") + name + "\" of " + named + " must be a text");
        value = win32::FromUtf8(member->get<std::string>());
        return true;
    }

    bool ReadFlag(const json& item, const std::string& pointer, const std::string& named, const char* name,
                  bool& value) {
        auto member = item.find(name);
        if (member == item.end()) return true;
        if (!member->is_boolean())
            return Fail(pointer + "/" + name, std::string("\"") + name + "\" of " + named + " must be true or false");
        value = member->get<bool>();
        return true;
    }
};

bool WriteException(const AppointmentException& exception, const std::wstring& named, nlohmann::ordered_json& record,
                    std::wstring& problem) {
    std::wstring originalStart = FormatDateText(exception.originalStart);
    std::wstring start = FormatDateText(exception.start);
    std::wstring end = FormatDateText(exception.end);
    if (originalStart.empty() || start.empty() || end.empty()) {
        problem = L"an exception of " + named + L" has a time outside the years 100 to 9999";
        return false;
    }
    if (!exception.extra.is_object()) {
        problem = L"the unmodelled members of an exception of " + named + L" are not an object";
        return false;
    }
    record["originalStart"] = win32::ToUtf8(originalStart);
    record["start"] = win32::ToUtf8(start);
    record["end"] = win32::ToUtf8(end);
    record["subject"] = win32::ToUtf8(exception.subject);
    record["location"] = win32::ToUtf8(exception.location);
    for (auto member = exception.extra.begin(); member != exception.extra.end(); ++member)
        if (!IsOneOf(member.key(), kExceptionMembers)) record[member.key()] = nlohmann::ordered_json(member.value());
    return true;
}

// Known members first, in a fixed order, so that the file reads well; then the others.
bool WriteDocument(const std::vector<Appointment>& items, LONG nextOid, const json& extra, std::string& text,
                   std::wstring& problem) {
    nlohmann::ordered_json root;
    root["format"] = kFormatName;
    root["version"] = kVersion;
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    std::set<LONG> oids;
    LONG largestOid = 0;
    for (const Appointment& appointment : items) {
        std::wstring named = L"the appointment with oid " + std::to_wstring(appointment.oid);
        // Whatever is written must load again.
        if (appointment.oid < 1 || appointment.oid > kLastOid) {
            problem = named + L" has no valid identifier";
            return false;
        }
        if (!oids.insert(appointment.oid).second) {
            problem = L"two appointments have the oid " + std::to_wstring(appointment.oid);
            return false;
        }
        if (!appointment.extra.is_object()) {
            problem = L"the unmodelled members of " + named + L" are not an object";
            return false;
        }
        std::wstring start = FormatDateText(appointment.start);
        std::wstring end = FormatDateText(appointment.end);
        std::wstring patternStart = FormatDateText(appointment.patternStart);
        if (start.empty() || end.empty() || patternStart.empty()) {
            problem = named + L" has a time outside the years 100 to 9999";
            return false;
        }
        largestOid = std::max(largestOid, appointment.oid);
        nlohmann::ordered_json record;
        record["oid"] = appointment.oid;
        record["subject"] = win32::ToUtf8(appointment.subject);
        record["location"] = win32::ToUtf8(appointment.location);
        record["start"] = win32::ToUtf8(start);
        record["end"] = win32::ToUtf8(end);
        record["allDay"] = appointment.allDay;
        record["recurring"] = appointment.recurring;
        record["patternStart"] = win32::ToUtf8(patternStart);
        if (!appointment.exceptions.empty()) {
            nlohmann::ordered_json exceptions = nlohmann::ordered_json::array();
            for (const AppointmentException& exception : appointment.exceptions) {
                nlohmann::ordered_json written;
                if (!WriteException(exception, named, written, problem)) return false;
                exceptions.push_back(std::move(written));
            }
            record["exceptions"] = std::move(exceptions);
        }
        for (auto member = appointment.extra.begin(); member != appointment.extra.end(); ++member)
            if (!IsOneOf(member.key(), kAppointmentMembers))
                record[member.key()] = nlohmann::ordered_json(member.value());
        list.push_back(std::move(record));
    }
    root["nextOid"] = std::max(nextOid, static_cast<LONG>(largestOid + 1));
    if (!extra.is_object()) {
        problem = L"the unmodelled members of the store are not an object";
        return false;
    }
    for (auto member = extra.begin(); member != extra.end(); ++member)
        if (!IsOneOf(member.key(), kTopMembers)) root[member.key()] = nlohmann::ordered_json(member.value());
    root["appointments"] = std::move(list);
    try {
        text = root.dump(2) + "\n";
    } catch (const nlohmann::json::exception& error) {
        problem = win32::FromUtf8(error.what());  // a text member that is not UTF-8
        return false;
    }
    return true;
}

}  // namespace

void ShiftExceptions(Appointment& appointment, double days) {
    for (AppointmentException& exception : appointment.exceptions) {
        exception.originalStart = ShiftDate(exception.originalStart, days);
        exception.start = ShiftDate(exception.start, days);
        exception.end = ShiftDate(exception.end, days);
    }
}

AppointmentStore::AppointmentStore(std::wstring path)
    : m_path(std::move(path)), m_lockTimeout(kDefaultLockTimeout) {}

void AppointmentStore::Clear() {
    m_items.clear();
    m_nextOid = 1;
    m_extra = json::object();
}

bool AppointmentStore::Load(StoreError& error) {
    Clear();
    error = StoreError();
    std::string bytes;
    DWORD readError = ERROR_SUCCESS;
    switch (win32::ReadWholeFile(m_path, bytes, readError, kLargestStore)) {
    case win32::ReadResult::missing:
        return true;
    case win32::ReadResult::failed:
        error.message = L"The appointment store " + m_path + L" could not be read: " +
                        win32::SystemMessage(readError) + L".";
        return false;
    case win32::ReadResult::read:
        break;
    }

    std::string problem;
    size_t offset = 0;
    bool read = false;
    try {
        detail::PositionedJson document;
        if (document.Parse(bytes, problem, offset)) {
            DocumentReader reader;
            read = reader.Read(document.Root(), m_items, m_nextOid, m_extra);
            if (!read) {
                problem = reader.problem;
                offset = document.OffsetOf(reader.problemPointer);
            }
        }
    } catch (const std::exception& failure) {  // out of memory, in practice
        problem = failure.what();
        offset = 0;
    }
    if (read) return true;
    Clear();
    detail::TextPosition position = detail::PositionAt(bytes, offset);
    error.line = position.line;
    error.column = position.column;
    error.message = L"The appointment store " + m_path + L" is damaged at line " + std::to_wstring(position.line) +
                    L", column " + std::to_wstring(position.column) + L": " + win32::FromUtf8(problem) + L".";
    return false;
}

bool AppointmentStore::Save(StoreError& error) const {
    error = StoreError();
    std::string text;
    std::wstring problem;
    bool saved = false;
    try {
        saved = WriteDocument(m_items, m_nextOid, m_extra, text, problem) &&
                win32::WriteFileAtomically(m_path, text, problem);
    } catch (const std::exception& failure) {
        problem = win32::FromUtf8(failure.what());
    }
    if (!saved)
        error.message = L"The appointment store " + m_path + L" could not be saved: " + problem + L".";
    return saved;
}

bool AppointmentStore::Update(const std::function<bool(AppointmentStore&)>& change, StoreError& error) {
    error = StoreError();
    detail::StoreLock lock;
    bool busy = false;
    DWORD lockError = ERROR_SUCCESS;
    if (!lock.Acquire(m_path + L".lock", m_lockTimeout, busy, lockError)) {
        error.message = busy ? L"The appointment store " + m_path + L" is in use by another program. Try again later."
                             : L"The appointment store " + m_path + L" could not be locked for a change: " +
                                   win32::SystemMessage(lockError) + L".";
        return false;
    }
    if (!Load(error)) return false;
    // On any failure this object goes back to what the file holds.
    std::vector<Appointment> items = m_items;
    LONG nextOid = m_nextOid;
    json extra = m_extra;
    bool changed = false;
    try {
        changed = change(*this);
    } catch (const std::exception& failure) {
        error.message =
            L"The appointment store " + m_path + L" could not be changed: " + win32::FromUtf8(failure.what()) + L".";
    }
    if (changed && Save(error)) return true;
    if (!changed && error.message.empty())
        error.message = L"No change was made to the appointment store " + m_path + L".";
    m_items = std::move(items);
    m_nextOid = nextOid;
    m_extra = std::move(extra);
    return false;
}

Appointment* AppointmentStore::Find(LONG oid) {
    for (Appointment& appointment : m_items)
        if (appointment.oid == oid) return &appointment;
    return nullptr;
}

const Appointment* AppointmentStore::Find(LONG oid) const {
    return const_cast<AppointmentStore*>(this)->Find(oid);
}

LONG AppointmentStore::Add(Appointment appointment) {
    if (m_nextOid < 1 || m_nextOid > kLastOid) return 0;
    // Never reuse an identifier that an appointment already has, however it got there.
    while (Find(m_nextOid)) {
        if (m_nextOid == kLastOid) return 0;
        ++m_nextOid;
    }
    appointment.oid = m_nextOid++;
    m_items.push_back(std::move(appointment));
    return m_items.back().oid;
}

bool AppointmentStore::Remove(LONG oid) {
    auto found = std::find_if(m_items.begin(), m_items.end(),
                              [oid](const Appointment& appointment) { return appointment.oid == oid; });
    if (found == m_items.end()) return false;
    m_items.erase(found);
    return true;
}

std::wstring DefaultStorePath() {
    wchar_t folder[MAX_PATH];
    if (FAILED(SHGetFolderPathW(NULL, CSIDL_APPDATA | CSIDL_FLAG_CREATE, NULL, SHGFP_TYPE_CURRENT, folder)))
        return L"calendar.json";
    std::wstring path = std::wstring(folder) + L"\\Tarvix PIM Host";
    // Failing here shows later, as a clear error, when the store is saved.
    CreateDirectoryW(path.c_str(), NULL);
    return path + L"\\calendar.json";
}

}  // namespace pim

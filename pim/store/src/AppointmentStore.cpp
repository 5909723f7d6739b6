// The store file, UTF-8 JSON with two-space indentation (or none at all, on one line,
// when the indented file would pass the limit of kLargestStoreBytes that reading sets):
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
//         ],
//         "revision": 4,
//         "changed": "2024-03-01 08:15:00"
//       }
//     ]
//   }
//
// Times are device-local "YYYY-MM-DD HH:MM:SS" (the seconds may be left out by hand).
// "nextOid" is the identifier the next new appointment gets, so that an identifier is
// never handed out twice, even after a deletion. Required are "format", "version",
// "appointments", and "oid", "start" and "end" of each appointment; the others default
// to an empty text, false, the start and revision 0. "changed" is when the last change
// that altered the appointment (or added it) was saved, in UTC; stores written before it
// was kept have none, and their appointments count as unchanged since they came (from
// an iCalendar file, say). "exceptions" (of a recurring
// appointment: its moved or changed occurrences) may be left out; each needs
// "originalStart", "start" and "end". Members of other names, at the top, in each
// appointment and in each exception, are kept through every save, byte for byte while
// their value stays. A store of a newer version is refused rather than rewritten without
// what that version added. The file is text: a NUL byte anywhere makes it damaged.
#include "pim/store/AppointmentStore.h"
#include "pim/store/JsonString.h"

#include "PositionedJson.h"
#include "StoreLock.h"

#include "win32/Error.h"
#include "win32/File.h"
#include "win32/Module.h"
#include "win32/Utf8.h"

#include <nlohmann/json.hpp>
#include <shlobj.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <iterator>
#include <set>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace pim {

namespace {

using json = nlohmann::json;

const char kFormatName[] = "tarvix-pim-store";
const long long kVersion = 1;
const LONG kLastNextOid = 0x7FFFFFFF;
const LONG kLastOid = kLastNextOid - 1;  // so that the next identifier still fits
const long long kLastRevision = (1LL << 53) - 1;  // what every JSON reader keeps exact
const DWORD kDefaultLockTimeout = 5000;
// Containers around an appointment's members (the file, the list, the appointment), around
// an exception's (those and the appointment's list of exceptions and the exception), and
// around the file's own members.
const int kAppointmentMemberDepth = 3;
const int kExceptionMemberDepth = 5;
const int kTopMemberDepth = 1;

// Views, so that a name is told from each by its length before its letters.
const std::string_view kTopMembers[] = {"format", "version", "nextOid", "appointments"};
const std::string_view kAppointmentMembers[] = {"oid", "start", "end", "subject", "location",
                                                "allDay", "recurring", "patternStart", "exceptions", "revision",
                                                "changed"};
const std::string_view kExceptionMembers[] = {"originalStart", "start", "end", "subject", "location"};

std::wstring Megabytes(ULONGLONG bytes) { return std::to_wstring(bytes / (1024 * 1024)) + L" MB"; }

// Where name stands in names; N when it is none of them.
template <size_t N>
size_t IndexIn(std::string_view name, const std::string_view (&names)[N]) {
    size_t i = 0;
    while (i < N && !detail::SameName(names[i], name)) ++i;
    return i;
}

template <size_t N>
bool IsOneOf(std::string_view name, const std::string_view (&names)[N]) {
    return IndexIn(name, names) != N;
}

using Value = detail::JsonTree::Value;
using Kind = detail::JsonTree::Kind;

bool ReadWholeNumber(Value value, long long lowest, long long highest, long long& number) {
    if (value.kind() == Kind::unsignedInteger) {
        if (value.Unsigned() > static_cast<unsigned long long>(highest)) return false;
        number = static_cast<long long>(value.Unsigned());
    } else if (value.kind() == Kind::integer) {
        number = value.Integer();
    } else {
        return false;
    }
    return number >= lowest && number <= highest;
}

// The members of an object that the store models, found in one pass over it, by the
// names of the list they were looked for with.
template <size_t N>
class ModelledMembers {
public:
    ModelledMembers(Value object, const std::string_view (&names)[N]) : m_names(names) {
        for (Value member = object.First(); member; member = member.Next()) {
            const size_t at = IndexIn(member.Name(), names);
            if (at == N) m_others = true;
            else m_found[at] = member;
        }
    }
    // The member of a name of the list; none when the object has none.
    Value operator[](std::string_view name) const { return m_found[IndexIn(name, m_names)]; }
    // Whether the object has members of other names.
    bool Others() const { return m_others; }

private:
    const std::string_view (&m_names)[N];
    Value m_found[N];
    bool m_others = false;
};

// Checks the parsed document and turns it into appointments. On a problem, says where
// (a JSON pointer) and what.
class DocumentReader {
public:
    std::string problemPointer;
    std::string problem;

    // Reads the appointments as the document parses them.
    DocumentReader(detail::PositionedJson& document, std::vector<Appointment>& items)
        : m_document(document), m_items(items) {
        document.ReadElementsOf("/appointments", [this](const std::string& pointer, Value element) {
            ReadElement(pointer, element);
        });
        document.OnRestart([this] {
            m_items.clear();
            m_oids.clear();
            m_largestOid = 0;
            m_elementProblem.clear();
            m_elementPointer.clear();
            problem.clear();
            problemPointer.clear();
        });
    }

    // The rest, once the whole document is parsed.
    bool Read(Value root, LONG& nextOid, UnmodelledMembers& extra) {
        if (!root.IsObject()) return Fail("", "the file does not hold a JSON object");
        Value format = root.Find("format");
        if (!format || !format.IsText() || format.Text() != kFormatName)
            return Fail(!format ? "" : "/format",
                        std::string("this is not an appointment store (\"format\" must be \"") + kFormatName + "\")");
        Value version = root.Find("version");
        long long number = 0;
        if (!version || !ReadWholeNumber(version, LLONG_MIN, LLONG_MAX, number))
            return Fail(!version ? "" : "/version", "\"version\" must be a whole number");
        if (number > kVersion)
            return Fail("/version", "the store was written by a newer version of the program (format version " +
                                        std::to_string(number) + ")");
        if (number != kVersion) return Fail("/version", "unknown format version " + std::to_string(number));

        long long storedNextOid = 1;
        Value next = root.Find("nextOid");
        if (next && !ReadWholeNumber(next, 1, kLastNextOid, storedNextOid))
            return Fail("/nextOid", "\"nextOid\" must be a whole number from 1 to " + std::to_string(kLastNextOid));

        Value list = root.Find("appointments");
        if (!list || !list.IsArray()) return Fail(!list ? "" : "/appointments", "\"appointments\" must be a list");
        if (!m_elementProblem.empty()) return Fail(m_elementPointer, m_elementProblem);
        nextOid = std::max(static_cast<LONG>(storedNextOid), m_largestOid + 1);

        KeepUnmodelled(root, "", kTopMembers, extra);
        return true;
    }

private:
    // Until the first problem; the problems of the file as a whole come first, in Read.
    void ReadElement(const std::string& pointer, Value element) {
        if (!m_elementProblem.empty()) return;
        Appointment appointment;
        if (ReadAppointment(element, pointer, m_items.size(), appointment)) {
            if (NewOid(appointment.oid)) {
                m_largestOid = std::max(m_largestOid, appointment.oid);
                m_items.push_back(std::move(appointment));
                return;
            }
            Fail(pointer + "/oid", "the oid " + std::to_string(appointment.oid) + " is used by two appointments");
        }
        m_elementProblem = problem.empty() ? std::string("an appointment cannot be read") : problem;
        m_elementPointer = problemPointer;
    }

    // Stores list their appointments by rising oid, which needs no set to find one used
    // twice; the set is made from the appointments read so far at the first that is not.
    bool NewOid(LONG oid) {
        if (m_oids.empty()) {
            if (oid > m_largestOid) return true;
            for (const Appointment& appointment : m_items) m_oids.insert(appointment.oid);
        }
        return m_oids.insert(oid).second;
    }

    // The members the document kept as text (see PickUnmodelled).
    template <size_t N>
    void KeepUnmodelled(Value object, const std::string& pointer, const std::string_view (&modelled)[N],
                        UnmodelledMembers& extra) {
        for (Value member = object.First(); member; member = member.Next()) {
            if (IsOneOf(member.Name(), modelled)) continue;
            const std::string name(member.Name());
            extra.SetAsWritten(name, m_document.TakeText(pointer + "/" + detail::PointerToken(name)));
        }
    }

    bool Fail(std::string pointer, std::string text) {
        problemPointer = std::move(pointer);
        problem = std::move(text);
        return false;
    }

    // What a message calls the appointment or exception being read; made only for a
    // message, since most stores never need one.
    struct Named {
        long long oid;
        size_t exception;  // from 1, or 0 for the appointment itself

        std::string Text() const {
            std::string text = "the appointment with oid " + std::to_string(oid);
            return exception ? "exception number " + std::to_string(exception) + " of " + text : text;
        }
    };

    bool ReadAppointment(Value item, const std::string& pointer, size_t index, Appointment& appointment) {
        auto numbered = [index] { return "appointment number " + std::to_string(index + 1); };
        if (!item.IsObject()) return Fail(pointer, numbered() + " is not an object");
        const ModelledMembers<std::size(kAppointmentMembers)> members(item, kAppointmentMembers);
        Value oid = members["oid"];
        long long number = 0;
        if (!oid || !ReadWholeNumber(oid, 1, kLastOid, number))
            return Fail(!oid ? pointer : pointer + "/oid",
                        "\"oid\" of " + numbered() + " must be a whole number from 1 to " + std::to_string(kLastOid));
        appointment.oid = static_cast<LONG>(number);
        const Named named{number, 0};

        for (const char* required : {"start", "end"})
            if (!members[required]) return Fail(pointer, named.Text() + " has no \"" + required + "\"");
        if (!ReadTime(members, pointer, named, "start", appointment.start) ||
            !ReadTime(members, pointer, named, "end", appointment.end))
            return false;
        appointment.patternStart = appointment.start;
        if (members["patternStart"] &&
            !ReadTime(members, pointer, named, "patternStart", appointment.patternStart))
            return false;
        if (!ReadText(members, pointer, named, "subject", appointment.subject) ||
            !ReadText(members, pointer, named, "location", appointment.location) ||
            !ReadFlag(members, pointer, named, "allDay", appointment.allDay) ||
            !ReadFlag(members, pointer, named, "recurring", appointment.recurring))
            return false;
        Value exceptions = members["exceptions"];
        if (exceptions) {
            if (!exceptions.IsArray())
                return Fail(pointer + "/exceptions", "\"exceptions\" of " + named.Text() + " must be a list");
            appointment.exceptions.reserve(exceptions.Size());
            size_t k = 0;
            for (Value element = exceptions.First(); element; element = element.Next(), ++k) {
                AppointmentException exception;
                if (!ReadException(element, pointer + "/exceptions/" + std::to_string(k), Named{number, k + 1},
                                   exception))
                    return false;
                appointment.exceptions.push_back(std::move(exception));
            }
        }
        Value revision = members["revision"];
        if (revision && !ReadWholeNumber(revision, 0, kLastRevision, appointment.revision))
            return Fail(pointer + "/revision", "\"revision\" of " + named.Text() +
                                                   " must be a whole number from 0 to " +
                                                   std::to_string(kLastRevision));
        if (members["changed"] && !ReadTime(members, pointer, named, "changed", appointment.changed)) return false;

        if (members.Others()) KeepUnmodelled(item, pointer, kAppointmentMembers, appointment.extra);
        return true;
    }

    bool ReadException(Value item, const std::string& pointer, const Named& named, AppointmentException& exception) {
        if (!item.IsObject()) return Fail(pointer, named.Text() + " is not an object");
        const ModelledMembers<std::size(kExceptionMembers)> members(item, kExceptionMembers);
        for (const char* required : {"originalStart", "start", "end"})
            if (!members[required]) return Fail(pointer, named.Text() + " has no \"" + required + "\"");
        if (!ReadTime(members, pointer, named, "originalStart", exception.originalStart) ||
            !ReadTime(members, pointer, named, "start", exception.start) ||
            !ReadTime(members, pointer, named, "end", exception.end) ||
            !ReadText(members, pointer, named, "subject", exception.subject) ||
            !ReadText(members, pointer, named, "location", exception.location))
            return false;
        if (members.Others()) KeepUnmodelled(item, pointer, kExceptionMembers, exception.extra);
        return true;
    }

    template <class Members>
    bool ReadTime(const Members& members, const std::string& pointer, const Named& named, const char* name,
                  DATE& value) {
        Value member = members[name];
        if (member.IsText() && ParseDateText(member.Text(), value)) return true;
        return Fail(pointer + "/" + name,
                    std::string("\"") + name + "\" of " + named.Text() + " must be a time \"YYYY-MM-DD HH:MM:SS\"");
    }

    template <class Members>
    bool ReadText(const Members& members, const std::string& pointer, const Named& named, const char* name,
                  std::wstring& value) {
        Value member = members[name];
        if (!member) return true;
        if (!member.IsText())
            return Fail(pointer + "/" + name, std::string("\"") + name + "\" of " + named.Text() + " must be a text");
        value = win32::FromUtf8(member.Text());
        return true;
    }

    template <class Members>
    bool ReadFlag(const Members& members, const std::string& pointer, const Named& named, const char* name,
                  bool& value) {
        Value member = members[name];
        if (!member) return true;
        if (!member.IsBoolean())
            return Fail(pointer + "/" + name,
                        std::string("\"") + name + "\" of " + named.Text() + " must be true or false");
        value = member.Boolean();
        return true;
    }

    detail::PositionedJson& m_document;
    std::vector<Appointment>& m_items;
    std::set<LONG> m_oids;
    LONG m_largestOid = 0;
    std::string m_elementProblem, m_elementPointer;
};

// The store's own members are read; the others, at the top, in each appointment and in
// each of its exceptions, are kept as text. object is the JSON pointer of their object;
// the tokens of the modelled names need no escapes.
bool PickUnmodelled(std::string_view object, std::string_view name, int depth) {
    if (depth == kTopMemberDepth) return !IsOneOf(name, kTopMembers);
    const std::string_view list = "/appointments/";
    if (object.compare(0, list.size(), list) != 0) return false;
    if (depth == kAppointmentMemberDepth) return !IsOneOf(name, kAppointmentMembers);  // of "/appointments/N"
    if (depth != kExceptionMemberDepth) return false;
    // of "/appointments/N/exceptions/K"
    const size_t afterIndex = object.find('/', list.size());
    const std::string_view exceptions = "/exceptions/";
    return afterIndex != std::string_view::npos && object.compare(afterIndex, exceptions.size(), exceptions) == 0 &&
           !IsOneOf(name, kExceptionMembers);
}

// Containers nested in the value, itself included.
int Depth(const json& value) {
    if (!value.is_structured()) return 0;
    int deepest = 0;
    for (const json& element : value) deepest = std::max(deepest, Depth(element));
    return deepest + 1;
}

// Whose members are written: named only when a fault is told.
struct Owner {
    enum Kind { store, appointment, exception } kind;
    LONG oid;

    std::wstring Text() const {
        if (kind == store) return L"the store";
        const std::wstring series = L"the appointment with oid " + std::to_wstring(oid);
        return kind == exception ? L"an exception of " + series : series;
    }
};

// Writes the file as the library's two-space indentation would, but with unmodelled
// members that kept their value as the file had them. Refuses, as soon as it shows,
// what would not load again.
class DocumentWriter {
public:
    std::wstring problem;

    // Writes into file, which is open, items that Check found sound: in parts of about
    // kPartBytes, so that a large store is never a second time in memory as text. Compact
    // leaves out every space and line break of the layout.
    bool Write(const std::vector<Appointment>& items, LONG nextOid, const UnmodelledMembers& extra,
               win32::AtomicFileWriter& file, bool compact) {
        m_file = &file;
        m_compact = compact;
        m_written = 0;
        m_tooLarge = false;
        m_heads.clear();
        m_text.clear();
        m_text.reserve(kPartBytes + kPartBytes / 4);
        Layout("{\n");
        Member(1, "format", json(kFormatName).dump(), false);
        Member(1, "version", std::to_string(kVersion), false);
        Member(1, "nextOid", std::to_string(nextOid), false);
        if (!Unmodelled(extra, kTopMembers, kTopMemberDepth, Owner{Owner::store, 0}, false)) return false;
        Layout("  \"appointments\": ");
        if (items.empty()) Layout("[]\n");
        for (size_t i = 0; i < items.size(); ++i) {
            Layout(i == 0 ? "[\n    {\n" : "    {\n");
            if (!WriteAppointment(items[i])) return false;
            Layout(i + 1 == items.size() ? "    }\n  ]\n" : "    },\n");
            if (!Fits() || (m_text.size() >= kPartBytes && !WritePart())) return false;
        }
        Append("}\n");
        return Fits() && WritePart();
    }

    // Whether the last Write failed only because the file would pass the limit.
    bool TooLarge() const { return m_tooLarge; }

    // The identifiers and revisions, before anything is written; and the largest
    // identifier.
    bool Check(const std::vector<Appointment>& items, LONG& largestOid) {
        std::unordered_set<LONG> oids;
        oids.reserve(items.size());
        largestOid = 0;
        for (const Appointment& appointment : items) {
            if (appointment.oid < 1 || appointment.oid > kLastOid)
                return Fail(L"the appointment with oid " + std::to_wstring(appointment.oid) +
                            L" has no valid identifier");
            if (!oids.insert(appointment.oid).second)
                return Fail(L"two appointments have the oid " + std::to_wstring(appointment.oid));
            if (appointment.revision < 0 || appointment.revision > kLastRevision)
                return Fail(L"the appointment with oid " + std::to_wstring(appointment.oid) +
                            L" has a revision out of range");
            largestOid = std::max(largestOid, appointment.oid);
        }
        return true;
    }

private:
    bool Fail(std::wstring text) {
        problem = std::move(text);
        return false;
    }

    // The file may not outgrow what the reader takes; found out before it fills the disk.
    void Append(const char* part, size_t size) {
        if (m_tooLarge || m_written + m_text.size() + size > kLargestStoreBytes)
            m_tooLarge = true;
        else
            m_text.append(part, size);
    }

    // What is written so far goes to the file.
    bool WritePart() {
        if (m_text.empty()) return true;
        std::wstring why;
        if (!m_file->Write(m_text.data(), m_text.size(), why)) return Fail(why);
        m_written += m_text.size();
        m_text.clear();
        return true;
    }
    void Append(const std::string& part) { Append(part.data(), part.size()); }
    void Append(const char* part) { Append(part, std::strlen(part)); }
    // Text of the layout, without its spaces and line breaks when compact.
    void Layout(const char* text) {
        if (!m_compact) return Append(text);
        for (const char* at = text; *at; ++at)
            if (*at != ' ' && *at != '\n') Append(at, 1);
    }
    void AppendSpaces(int count) {
        if (m_compact) return;
        static const std::string spaces(2 * detail::PositionedJson::maxDepth + 2, ' ');
        Append(spaces.data(), std::min(static_cast<size_t>(count), spaces.size()));
    }

    // A text as a JSON string, written as the library writes it (UTF-8 kept, the control
    // characters escaped), without building a value for it.
    void AppendString(const std::wstring& wide) {
        if (m_tooLarge) return;
        const size_t before = m_text.size();
        m_text += '"';
        // Most texts are ASCII without an escape: they go in as they are, in one pass.
        m_text.resize(before + 1 + wide.size());
        char* out = &m_text[before + 1];
        bool plain = true;
        for (wchar_t c : wide) {
            if (c < 0x20 || c >= 0x7F || c == L'"' || c == L'\\') {
                plain = false;
                break;
            }
            *out++ = static_cast<char>(c);
        }
        if (plain) {
            m_text += '"';
        } else {
            m_text.resize(before);
            AppendJsonString(m_text, win32::ToUtf8(wide));  // always UTF-8
        }
        // Written in place; the limit holds as for every other part.
        if (m_written + m_text.size() > kLargestStoreBytes) {
            m_text.resize(before);
            m_tooLarge = true;
        }
    }

    bool Fits() {
        if (!m_tooLarge) return true;
        return Fail(L"it would be larger than " + Megabytes(kLargestStoreBytes) + L", the most a store may hold");
    }

    // The store's own members: names of plain letters, given as literals.
    void Member(int level, const char* name, std::string_view value, bool last) {
        Append(Head(level, name));
        Append(value.data(), value.size());
        EndMember(last);
    }
    void StringMember(int level, const char* name, const std::wstring& value, bool last) {
        Append(Head(level, name));
        AppendString(value);
        EndMember(last);
    }
    // What comes before the value of one of the store's own members, made once a writer:
    // a store writes a dozen of them for each appointment.
    const std::string& Head(int level, const char* name) {
        for (const MemberHead& head : m_heads)
            if (head.name == name && head.level == level) return head.text;
        std::string text(m_compact ? 0 : static_cast<size_t>(2 * level), ' ');
        text += '"';
        text += name;
        text += m_compact ? "\":" : "\": ";
        m_heads.push_back({name, level, std::move(text)});
        return m_heads.back().text;
    }
    void BeginMember(int level, const std::string& name) {
        AppendSpaces(2 * level);
        // Names of plain letters, as the store's own, need no escapes.
        bool plain = std::all_of(name.begin(), name.end(),
                                 [](char c) { return c >= ' ' && c < 0x7F && c != '"' && c != '\\'; });
        if (plain) {
            Append("\"", 1);
            Append(name);
            Layout("\": ");
        } else {
            Append(json(name).dump() + ": ");  // throws on a name that is not UTF-8
        }
    }
    void EndMember(bool last) { Layout(last ? "\n" : ",\n"); }

    // A value as the library writes it at the top, moved to this depth: JSON texts hold no
    // line breaks, so every line break is the layout's.
    void AppendIndented(const std::string& text, int depth) {
        size_t from = 0;
        for (size_t at = text.find('\n'); at != std::string::npos; from = at + 1, at = text.find('\n', from)) {
            Append(text.data() + from, at + 1 - from);
            AppendSpaces(2 * depth);
        }
        Append(text.data() + from, text.size() - from);
    }

    bool WriteAppointment(const Appointment& appointment) {
        const Owner named{Owner::appointment, appointment.oid};
        std::wstring start = FormatDateText(appointment.start);
        std::wstring end = FormatDateText(appointment.end);
        std::wstring patternStart = FormatDateText(appointment.patternStart);
        if (start.empty() || end.empty() || patternStart.empty())
            return Fail(named.Text() + L" has a time outside the years 100 to 9999");
        const int level = kAppointmentMemberDepth;
        Member(level, "oid", std::to_string(appointment.oid), false);
        StringMember(level, "subject", appointment.subject, false);
        StringMember(level, "location", appointment.location, false);
        StringMember(level, "start", start, false);
        StringMember(level, "end", end, false);
        Member(level, "allDay", appointment.allDay ? "true" : "false", false);
        Member(level, "recurring", appointment.recurring ? "true" : "false", false);
        StringMember(level, "patternStart", patternStart, false);
        if (!appointment.exceptions.empty()) {
            Append(Head(level, "exceptions"));
            Layout("[\n");
            for (size_t i = 0; i < appointment.exceptions.size(); ++i) {
                AppendSpaces(2 * (level + 1));
                Layout("{\n");
                if (!WriteException(appointment.exceptions[i], named)) return false;
                const bool last = i + 1 == appointment.exceptions.size();
                AppendSpaces(2 * (level + 1));
                Layout(last ? "}\n" : "},\n");
            }
            AppendSpaces(2 * level);
            Layout("]");
            EndMember(false);
        }
        const std::wstring changed = appointment.changed == 0 ? std::wstring() : FormatDateText(appointment.changed);
        const bool lastModelled = !HasUnmodelled(appointment.extra, kAppointmentMembers);
        Member(level, "revision", std::to_string(appointment.revision), lastModelled && changed.empty());
        if (!changed.empty()) StringMember(level, "changed", changed, lastModelled);
        return Unmodelled(appointment.extra, kAppointmentMembers, level, named, true);
    }

    bool WriteException(const AppointmentException& exception, const Owner& series) {
        const Owner named{Owner::exception, series.oid};
        std::wstring originalStart = FormatDateText(exception.originalStart);
        std::wstring start = FormatDateText(exception.start);
        std::wstring end = FormatDateText(exception.end);
        if (originalStart.empty() || start.empty() || end.empty())
            return Fail(named.Text() + L" has a time outside the years 100 to 9999");
        const int level = kExceptionMemberDepth;
        StringMember(level, "originalStart", originalStart, false);
        StringMember(level, "start", start, false);
        StringMember(level, "end", end, false);
        StringMember(level, "subject", exception.subject, false);
        StringMember(level, "location", exception.location, !HasUnmodelled(exception.extra, kExceptionMembers));
        return Unmodelled(exception.extra, kExceptionMembers, level, named, true);
    }

    template <size_t N>
    static size_t UnmodelledCount(const UnmodelledMembers& extra, const std::string_view (&modelled)[N]) {
        size_t count = 0;
        extra.ForEach([&](const std::string& name, const std::string&, bool) { count += !IsOneOf(name, modelled); });
        return count;
    }
    template <size_t N>
    static bool HasUnmodelled(const UnmodelledMembers& extra, const std::string_view (&modelled)[N]) {
        return UnmodelledCount(extra, modelled) != 0;
    }

    // The unmodelled members: as the file had them, or as a program set them, written as
    // the library would at this depth. Each followed by a comma, but for the last one when
    // they close their object (an appointment's or an exception's; at the top, the list of
    // appointments comes after them).
    template <size_t N>
    bool Unmodelled(const UnmodelledMembers& extra, const std::string_view (&modelled)[N], int depth,
                    const Owner& owner, bool closeObject) {
        const size_t count = UnmodelledCount(extra, modelled);
        size_t written = 0;
        bool sound = true;
        extra.ForEach([&](const std::string& name, const std::string& text, bool asWritten) {
            if (!sound || IsOneOf(name, modelled)) return;
            ++written;
            sound = UnmodelledMember(name, text, asWritten, depth, owner, closeObject && written == count);
        });
        return sound;
    }
    bool UnmodelledMember(const std::string& name, const std::string& text, bool asWritten, int depth,
                          const Owner& owner, bool last) {
        const auto member = [&] { return L"the member \"" + win32::FromUtf8(name) + L"\" of " + owner.Text(); };
        json value;
        if (!asWritten) {
            value = json::parse(text, nullptr, false);  // refuses text that is not UTF-8
            if (value.is_discarded()) return Fail(member() + L" is not JSON in UTF-8");
            if (depth + Depth(value) > detail::PositionedJson::maxDepth)
                return Fail(member() + L" is nested too deeply");
        }
        BeginMember(depth, name);
        if (asWritten)
            Append(text);
        else
            AppendIndented(value.dump(m_compact ? -1 : 2), depth);
        EndMember(last);
        return Fits();
    }

    struct MemberHead {
        const char* name;
        int level;
        std::string text;
    };

    static const size_t kPartBytes = 1 << 20;
    std::vector<MemberHead> m_heads;  // of the layout of this Write
    win32::AtomicFileWriter* m_file = nullptr;
    std::string m_text;     // not yet written
    size_t m_written = 0;   // bytes in the file
    bool m_tooLarge = false;
    bool m_compact = false;
};

bool SameException(const AppointmentException& a, const AppointmentException& b) {
    return a.originalStart == b.originalStart && a.start == b.start && a.end == b.end && a.subject == b.subject &&
           a.location == b.location && a.extra == b.extra;
}

// Alike in what is stored, the revision and the time of the last change aside.
bool SameContent(const Appointment& a, const Appointment& b) {
    return a.oid == b.oid && a.subject == b.subject && a.location == b.location && a.start == b.start &&
           a.end == b.end && a.allDay == b.allDay && a.recurring == b.recurring && a.patternStart == b.patternStart &&
           std::equal(a.exceptions.begin(), a.exceptions.end(), b.exceptions.begin(), b.exceptions.end(),
                      SameException) &&
           a.extra == b.extra;
}

// Tells one content from another (not from a forger): 64 bits at a time, FNV-1a's mix.
unsigned long long ContentDigest(const std::string& bytes) {
    unsigned long long digest = 14695981039346656037ULL ^ bytes.size();
    size_t at = 0;
    for (; at + 8 <= bytes.size(); at += 8) {
        unsigned long long word;
        memcpy(&word, bytes.data() + at, 8);
        digest = (digest ^ word) * 1099511628211ULL;
        digest ^= digest >> 29;
    }
    for (; at < bytes.size(); ++at) digest = (digest ^ static_cast<unsigned char>(bytes[at])) * 1099511628211ULL;
    return digest;
}

// Now in UTC, as a DATE to the whole second.
DATE UtcNow() {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    const ULONGLONG seconds = ((static_cast<ULONGLONG>(now.dwHighDateTime) << 32) | now.dwLowDateTime) / 10000000;
    const double kDaysFrom1601To1899 = 109205;  // 1601-01-01 to 1899-12-30
    return static_cast<double>(seconds) / 86400.0 - kDaysFrom1601To1899;
}

// Each appointment that is new or no longer as it was gets the revision after the one it
// had, and the time of the change.
void CountRevisions(const std::vector<Appointment>& before, std::vector<Appointment>& after) {
    std::unordered_map<LONG, const Appointment*> old;
    for (const Appointment& appointment : before) old[appointment.oid] = &appointment;
    const DATE now = UtcNow();
    for (Appointment& appointment : after) {
        auto found = old.find(appointment.oid);
        if (found == old.end()) {
            appointment.revision = 1;
            appointment.changed = now;
        } else if (!SameContent(appointment, *found->second)) {
            long long previous = found->second->revision;
            appointment.revision = previous >= kLastRevision ? 1 : previous + 1;
            appointment.changed = now;
        }
    }
}

}  // namespace

bool operator==(const Appointment& a, const Appointment& b) { return a.revision == b.revision && SameContent(a, b); }

Appointment UnsharedCopy(const Appointment& appointment) {
    Appointment copy = appointment;
    copy.extra = appointment.extra.Unshared();
    for (AppointmentException& exception : copy.exceptions) exception.extra = exception.extra.Unshared();
    return copy;
}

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
    m_itemsSeen = 0;
    m_nextOid = 1;
    m_extra = UnmodelledMembers();
}

bool AppointmentStore::FileUnchanged() const {
    win32::FileIdentity now;
    return m_loaded && win32::ReadFileIdentity(m_path, now) && now == m_loadedFile;
}

bool AppointmentStore::Load(StoreError& error) {
    Clear();
    m_loaded = false;
    error = StoreError();
    std::string bytes;
    DWORD readError = ERROR_SUCCESS;
    switch (win32::ReadWholeFile(m_path, bytes, readError, kLargestStoreBytes, &m_loadedFile)) {
    case win32::ReadResult::missing:
        m_loaded = true;
        return true;
    case win32::ReadResult::failed: {
        DWORD attributes = GetFileAttributesW(m_path.c_str());
        error.message = L"The appointment store " + m_path;
        if (readError == ERROR_FILE_TOO_LARGE)
            error.message += L" is larger than " + Megabytes(kLargestStoreBytes) + L", the most a store may hold.";
        else if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            error.message += L" is a folder, not a file.";
        else
            error.message += L" could not be read: " + win32::SystemMessage(readError) + L".";
        return false;
    }
    case win32::ReadResult::read:
        break;
    }
    m_loadedDigest = ContentDigest(bytes);

    std::string problem;
    size_t offset = bytes.find('\0');
    bool read = false;
    if (offset != std::string::npos) {
        // The parser would take it for the end of the text and never see what follows.
        problem = "a NUL byte, which no text holds";
    } else {
        try {
            detail::PositionedJson document;
            document.KeepAsText(PickUnmodelled);
            DocumentReader reader(document, m_items);
            if (document.Parse(bytes, problem, offset)) {
                read = reader.Read(document.Root(), m_nextOid, m_extra);
                if (!read) {
                    // Found after parsing: a second reading, of the whole document, tells where.
                    problem = reader.problem;
                    std::string ignored;
                    detail::PositionedJson placed;
                    placed.KeepAsText(PickUnmodelled);
                    placed.NotePlaces(true);
                    offset = placed.Parse(bytes, ignored, offset) ? placed.OffsetOf(reader.problemPointer) : 0;
                }
            }
        } catch (const std::bad_alloc&) {
            problem = "there is not enough memory to read it";
            offset = 0;
        } catch (const std::exception& failure) {
            problem = failure.what();
            offset = 0;
        }
    }
    if (read) {
        m_loaded = true;
        return true;
    }
    Clear();
    detail::TextPosition position = detail::PositionAt(bytes, offset);
    error.line = position.line;
    error.column = position.column;
    error.message = L"The appointment store " + m_path + L" is damaged at line " + std::to_wstring(position.line) +
                    L", column " + std::to_wstring(position.column) + L": " + win32::FromUtf8(problem) + L".";
    return false;
}

bool AppointmentStore::Save(StoreError& error) const { return Write(false, error); }

bool AppointmentStore::StillTheFileLoaded() const {
    win32::FileIdentity now;
    if (!win32::ReadFileIdentity(m_path, now) || now != m_loadedFile) return false;
    if (!now.exists) return true;
    // Its content too: a program may write to the same size and set the time back.
    std::string bytes;
    DWORD readError = ERROR_SUCCESS;
    return win32::ReadWholeFile(m_path, bytes, readError, kLargestStoreBytes, &now) == win32::ReadResult::read &&
           now == m_loadedFile && ContentDigest(bytes) == m_loadedDigest;
}

bool AppointmentStore::Write(bool onlyOverTheFileLoaded, StoreError& error) const {
    error = StoreError();
    std::wstring problem;
    bool saved = false;
    try {
        DocumentWriter writer;
        LONG largestOid = 0;
        if (!writer.Check(m_items, largestOid)) problem = writer.problem;
        // Indented, for people to read; compact when that would pass the limit, so that a
        // store that loads can be saved again.
        for (bool compact : {false, true}) {
            if (!problem.empty()) break;
            // A store that cannot be written whole leaves the file as it was: the temporary
            // goes with the writer.
            win32::AtomicFileWriter file(m_path);
            if (!file.Open(problem)) break;
            saved = writer.Write(m_items, std::max(m_nextOid, static_cast<LONG>(largestOid + 1)), m_extra, file,
                                 compact);
            if (!saved && !compact && writer.TooLarge()) continue;
            if (!saved) problem = writer.problem;
            // Compare and swap: a program that changes the file without the lock (a person's
            // editor) keeps its change; this one is not made over it.
            saved = saved && file.Commit(problem, [&](std::wstring& why) {
                if (!onlyOverTheFileLoaded || StillTheFileLoaded()) return true;
                why = L"another program changed it while this change was being made; nothing was written."
                      L" Try again";
                return false;
            });
            break;
        }
    } catch (const std::bad_alloc&) {
        problem = L"there is not enough memory to write it";
    } catch (const std::exception& failure) {
        problem = win32::FromUtf8(failure.what());  // a text member that is not UTF-8
    }
    if (!saved)
        error.message = L"The appointment store " + m_path + L" could not be saved: " + problem + L".";
    return saved;
}

bool AppointmentStore::Update(const std::function<bool(AppointmentStore&)>& change, StoreError& error) {
    error = StoreError();
    detail::StoreLock lock;
    detail::LockFailure failure;
    const std::wstring lockPath = m_path + L".lock";
    if (!lock.Acquire(lockPath, m_lockTimeout, failure)) {
        const std::wstring prefix = L"The appointment store " + m_path;
        switch (failure.kind) {
        case detail::LockFailure::busy:
            error.message = prefix + L" is in use by another program. Try again later.";
            break;
        case detail::LockFailure::folder:
            error.message = prefix + L" cannot be locked for a change: " + lockPath +
                            L" is a folder where its lock file belongs. Remove or rename that folder.";
            break;
        default:
            error.message = prefix + L" could not be locked for a change: " +
                            (failure.error == ERROR_ACCESS_DENIED &&
                                     GetFileAttributesW(lockPath.c_str()) != INVALID_FILE_ATTRIBUTES
                                 ? lockPath + L" is read-only"
                                 : win32::SystemMessage(failure.error)) +
                            L".";
            break;
        }
        return false;
    }
    // Nobody else writes the store now: what a writer or a holder of the lock left behind
    // when it was killed goes.
    win32::RemoveLeftoverTemporaries(m_path);
    win32::RemoveLeftoverTemporaries(lockPath);
    if (!Load(error)) return false;
    // On any failure this object goes back to what the file holds.
    std::vector<Appointment> items = m_items;
    LONG nextOid = m_nextOid;
    UnmodelledMembers extra = m_extra;
    bool changed = false;
    try {
        changed = change(*this);
        if (changed) CountRevisions(items, m_items);
    } catch (const std::exception& failure) {
        changed = false;
        error.message =
            L"The appointment store " + m_path + L" could not be changed: " + win32::FromUtf8(failure.what()) + L".";
    }
    if (changed && Write(true, error)) {
        // Under the lock the file is the one just written: this object holds what it holds.
        m_loaded = win32::ReadFileIdentity(m_path, m_loadedFile);
        return true;
    }
    if (!changed && error.message.empty())
        error.message = L"No change was made to the appointment store " + m_path + L".";
    m_items = std::move(items);
    m_itemsSeen = 0;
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
    // Never reuse an identifier that an appointment already has, however it got there:
    // appointments put in through Items() since the last call are looked at once, so a
    // long run of additions stays linear. (One whose identifier was changed in place
    // and now repeats another is refused by Save.)
    for (; m_itemsSeen < m_items.size(); ++m_itemsSeen)
        if (m_items[m_itemsSeen].oid >= m_nextOid && m_items[m_itemsSeen].oid < kLastNextOid)
            m_nextOid = m_items[m_itemsSeen].oid + 1;
    if (m_nextOid < 1 || m_nextOid > kLastOid) return 0;
    appointment.oid = m_nextOid++;
    m_items.push_back(std::move(appointment));
    m_itemsSeen = m_items.size();
    return m_items.back().oid;
}

bool AppointmentStore::Remove(LONG oid) {
    auto found = std::find_if(m_items.begin(), m_items.end(),
                              [oid](const Appointment& appointment) { return appointment.oid == oid; });
    if (found == m_items.end()) return false;
    m_itemsSeen = std::min(m_itemsSeen, static_cast<size_t>(found - m_items.begin()));
    m_items.erase(found);
    return true;
}

std::wstring DefaultStorePath() {
    // The shell is loaded only for this: a program given its store's path (as a run's
    // object model is) starts without it and the libraries it brings.
    using FolderPath = HRESULT(WINAPI*)(HWND, int, HANDLE, DWORD, LPWSTR);
    win32::Library shell(L"shell32.dll");
    FolderPath folderPath = shell.Find<FolderPath>("SHGetFolderPathW");
    wchar_t folder[MAX_PATH];
    const bool found =
        folderPath && SUCCEEDED(folderPath(NULL, CSIDL_APPDATA | CSIDL_FLAG_CREATE, NULL, SHGFP_TYPE_CURRENT, folder));
    shell.Free();
    if (!found) return L"calendar.json";
    std::wstring path = std::wstring(folder) + L"\\Tarvix PIM Host";
    // Failing here shows later, as a clear error, when the store is saved.
    CreateDirectoryW(path.c_str(), NULL);
    return path + L"\\calendar.json";
}

}  // namespace pim

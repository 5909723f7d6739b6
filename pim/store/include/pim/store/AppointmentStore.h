// The appointment store: one JSON file, read strictly, written all-or-nothing, shared by
// the object-model stand-in and the host. Times are DATE values in device-local time.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include "win32/File.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pim {

// The most a store file may hold. The reader refuses larger files and the writer refuses
// to write one, so that the host never writes a store that it cannot read again.
const ULONGLONG kLargestStoreBytes = 256ULL * 1024 * 1024;

// The members of a stored object that the host does not model, as JSON texts. Those read
// from the file are kept as the file has them and written back byte for byte (1e5 stays
// 1e5, long integers stay exact) until a program sets them anew. Copies share the texts.
class UnmodelledMembers {
public:
    bool Empty() const { return m_members.empty(); }
    bool Has(const std::string& name) const { return m_members.count(name) != 0; }
    std::vector<std::string> Names() const;
    // Calls visit(name, text, asWritten) for each member, in the order of their names.
    template <class Visit>
    void ForEach(Visit visit) const {
        for (const auto& member : m_members) visit(member.first, *member.second.text, member.second.asWritten);
    }
    // The member's JSON text; "null" when there is none.
    std::string Get(const std::string& name) const;
    // The member's JSON text without a copy; null when there is none.
    const std::string* Text(const std::string& name) const;
    // A value in JSON text, laid out by the writer, which refuses to save one that is not
    // JSON in UTF-8 or is nested deeper than the reader takes.
    void Set(const std::string& name, std::string json);
    // Text that is valid JSON already (as the reader found it, or as a program made it),
    // written byte for byte.
    void SetAsWritten(const std::string& name, std::string json);
    bool IsAsWritten(const std::string& name) const;
    bool Remove(const std::string& name) { return m_members.erase(name) != 0; }
    // A copy with texts of its own, shared with nothing: for a module that keeps what a
    // store of another module holds (each module frees only its own memory).
    UnmodelledMembers Unshared() const;

    // Equal when each member has the same value, however it is written.
    friend bool operator==(const UnmodelledMembers& a, const UnmodelledMembers& b);
    friend bool operator!=(const UnmodelledMembers& a, const UnmodelledMembers& b) { return !(a == b); }

private:
    struct Member {
        std::shared_ptr<const std::string> text;
        bool asWritten = false;
    };
    std::map<std::string, Member> m_members;
};

// A moved or changed occurrence of a recurring appointment, kept with its series.
struct AppointmentException {
    DATE originalStart = 0;  // the start of the occurrence it stands in for
    DATE start = 0;
    DATE end = 0;
    std::wstring subject;
    std::wstring location;
    // Members of the stored record that the host does not model, kept through every save.
    UnmodelledMembers extra;
};

struct Appointment {
    LONG oid = 0;
    std::wstring subject;
    std::wstring location;
    DATE start = 0;
    DATE end = 0;
    bool allDay = false;
    bool recurring = false;
    DATE patternStart = 0;  // the recurrence pattern's own start time
    std::vector<AppointmentException> exceptions;
    // Counts the saved changes of this appointment: a program that read one revision and
    // finds another when it saves knows that someone else changed it meanwhile. Update
    // sets it; 0 in stores written before it was kept.
    long long revision = 0;
    // When Update last saved a change that added or altered it, UTC; 0 in stores written
    // before it was kept (the appointment then counts as unchanged since it came).
    DATE changed = 0;
    // Members of the stored record that the host does not model, kept through every save.
    UnmodelledMembers extra;
};

// The same in every field, the revision and the unmodelled members included; the time of
// the last change aside, which goes with the revision and is kept only to the second.
bool operator==(const Appointment& a, const Appointment& b);
inline bool operator!=(const Appointment& a, const Appointment& b) { return !(a == b); }

// A copy that shares nothing with the original (see UnmodelledMembers::Unshared).
Appointment UnsharedCopy(const Appointment& appointment);

// Moves the exceptions of a series with its start: they were typed on the same clock, so
// each one's original start, start and end move by the same number of days.
void ShiftExceptions(Appointment& appointment, double days);

// What went wrong, for the user: the message names the file and, for a malformed
// store, the line and column (from 1; both 0 for problems that have no place in the text).
struct StoreError {
    std::wstring message;
    int line = 0;
    int column = 0;
};

class AppointmentStore {
public:
    explicit AppointmentStore(std::wstring path);

    const std::wstring& Path() const { return m_path; }

    // Reads the file. A missing file is an empty store; a malformed one is an error and
    // leaves this object empty.
    bool Load(StoreError& error);

    // True when the file is still the one the last Load read, unwritten since (or still
    // missing): what this object holds of it is then what it holds, unless it was changed
    // here since. False when that cannot be told.
    bool FileUnchanged() const;

    // Writes the whole store: a temporary file beside it, flushed, then moved over the
    // old one in one step. On failure the old file is as it was. Writes nothing that
    // would not load again (an oid outside 1 to 2147483646 or used twice, a time outside
    // the years 100 to 9999, a text that is not UTF-8, members nested too deeply, a file
    // over kLargestStoreBytes),
    // and nothing over a read-only file.
    bool Save(StoreError& error) const;

    // Read-modify-write under the store's lock: reloads the file, applies the change
    // and saves, but only over the very file it read (a program that changed it without
    // the lock meanwhile keeps its change, and this one fails). A change that returns
    // false saves nothing. Each appointment that the
    // change added or altered gets the next revision.
    // The change is given this object. Update returns false when the store cannot be
    // locked, read or saved, or when the change returns false ("No change was made ..."
    // unless the change set the message); this object then holds what the file holds,
    // or nothing when the file could not be read. Temporaries that killed writers left
    // beside the store are removed once the lock is taken.
    bool Update(const std::function<bool(AppointmentStore&)>& change, StoreError& error);

    // How long Update waits for another program's change to finish (default 5 s). The
    // wait starts again whenever the program before this one in the queue finishes, so a
    // long queue that keeps moving is waited out.
    void SetLockTimeout(DWORD milliseconds) { m_lockTimeout = milliseconds; }

    std::vector<Appointment>& Items() { return m_items; }
    const std::vector<Appointment>& Items() const { return m_items; }
    Appointment* Find(LONG oid);
    const Appointment* Find(LONG oid) const;
    // Adds with the next free identifier and returns it; 0 when none is left.
    LONG Add(Appointment appointment);
    bool Remove(LONG oid);

    // Members of the top-level object that the host does not model.
    UnmodelledMembers& Extra() { return m_extra; }
    const UnmodelledMembers& Extra() const { return m_extra; }

private:
    void Clear();
    // Save; with onlyOverTheFileLoaded, only while the file is still the one Load read,
    // in identity and in content.
    bool Write(bool onlyOverTheFileLoaded, StoreError& error) const;
    bool StillTheFileLoaded() const;

    std::wstring m_path;
    bool m_loaded = false;
    win32::FileIdentity m_loadedFile;  // of the last Load that read the file
    unsigned long long m_loadedDigest = 0;  // of its content
    std::vector<Appointment> m_items;
    LONG m_nextOid = 1;  // above every identifier of m_items[0, m_itemsSeen)
    size_t m_itemsSeen = 0;
    UnmodelledMembers m_extra;
    DWORD m_lockTimeout;
};

// The default store: pimhost's data folder in the prefix (created on first use),
// %APPDATA%\Tarvix PIM Host\calendar.json.
std::wstring DefaultStorePath();

// "YYYY-MM-DD HH:MM" or "YYYY-MM-DD HH:MM:SS" <-> DATE, device-local. Parsing is strict:
// exactly these forms, real calendar days, years 0100 to 9999. Formatting always gives
// the seconds, rounded to the nearest second, and "" for a DATE outside those years.
bool ParseDateText(const std::wstring& text, DATE& value);
bool ParseDateText(std::string_view utf8, DATE& value);
std::wstring FormatDateText(DATE value);

// Time spans on DATEs. Before 1899-12-30 a DATE's day counts back while its time of day
// still counts forward, so plain sums and differences go wrong there; these count evenly.
double DaysBetween(DATE from, DATE to);  // negative when to comes first
DATE ShiftDate(DATE value, double days);

}  // namespace pim

#include "IcalCommands.h"

#include "AppointmentStore.h"
#include "icalcalendar.h"

#include <windows.h>

namespace {

const char kImportUsage[] =
    "Usage: pimhost [--store FILE] import FILE.ics\n"
    "Adds the events of an iCalendar file to the store and prints their new identifiers.\n";
const char kExportUsage[] =
    "Usage: pimhost [--store FILE] export FILE.ics [OID...]\n"
    "Writes the appointments with these identifiers (all of them when none is given)\n"
    "to an iCalendar file, with what was imported kept as it was.\n";

// Far above any real calendar; keeps a wrong file from filling memory.
const LONGLONG kMaxFileBytes = 64LL * 1024 * 1024;

const int kExitOk = 0;
const int kExitFailed = 1;
const int kExitUsage = 2;

bool WantsHelp(const std::vector<std::wstring>& args) {
    for (const std::wstring& arg : args) {
        if (arg == L"--help" || arg == L"-h") return true;
    }
    return false;
}

bool IsOption(const std::wstring& arg) { return arg.size() > 1 && arg[0] == L'-'; }

std::string Utf8(const std::wstring& text) { return ical::Utf8FromWide(text); }

// The store's message, to go inside a sentence.
std::string StoreMessage(const pim::StoreError& error) {
    std::string text = Utf8(error.message);
    while (!text.empty() && text.back() == '.') text.pop_back();
    return text;
}

std::string SystemMessage(DWORD code) {
    wchar_t* buffer = nullptr;
    const DWORD flags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS;
    const DWORD length = FormatMessageW(flags, nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text = length ? std::wstring(buffer, length) : L"error " + std::to_wstring(code);
    if (buffer) LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L'.' || text.back() == L' ')) {
        text.pop_back();
    }
    return Utf8(text);
}

bool ReadWholeFile(const std::wstring& path, std::string& bytes, std::string& why) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        why = SystemMessage(GetLastError());
        return false;
    }
    bool ok = true;
    LARGE_INTEGER size = {};
    if (!GetFileSizeEx(file, &size)) {
        why = SystemMessage(GetLastError());
        ok = false;
    } else if (size.QuadPart > kMaxFileBytes) {
        why = "it is larger than 64 MB";
        ok = false;
    } else {
        bytes.assign(static_cast<size_t>(size.QuadPart), '\0');
        DWORD read = 0;
        if (!bytes.empty() && (!ReadFile(file, &bytes[0], static_cast<DWORD>(bytes.size()), &read, nullptr) ||
                               read != bytes.size())) {
            why = SystemMessage(GetLastError());
            ok = false;
        }
    }
    CloseHandle(file);
    return ok;
}

// A temporary file beside the target, flushed, then moved over it in one step, so that
// a failed export leaves an older file as it was.
bool WriteWholeFile(const std::wstring& path, const std::string& bytes, std::string& why) {
    const std::wstring temporary = path + L".tmp";
    HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        why = SystemMessage(GetLastError());
        return false;
    }
    DWORD written = 0;
    bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
              written == bytes.size() && FlushFileBuffers(file);
    if (!ok) why = SystemMessage(GetLastError());
    CloseHandle(file);
    if (ok && !MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        why = SystemMessage(GetLastError());
        ok = false;
    }
    if (!ok) DeleteFileW(temporary.c_str());
    return ok;
}

std::wstring FullPath(const std::wstring& path) {
    wchar_t buffer[MAX_PATH * 4];
    const DWORD length = GetFullPathNameW(path.c_str(), MAX_PATH * 4, buffer, nullptr);
    return (length > 0 && length < MAX_PATH * 4) ? std::wstring(buffer, length) : path;
}

bool SamePath(const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(FullPath(a).c_str(), -1, FullPath(b).c_str(), -1, TRUE) == CSTR_EQUAL;
}

// An identifier of the store: a decimal number from 1 to 2147483647.
bool ParseOidArg(const std::wstring& text, LONG& oid) {
    if (text.empty() || text.size() > 10) return false;
    long long value = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9') return false;
        value = value * 10 + (c - L'0');
    }
    if (value < 1 || value > 0x7FFFFFFFLL) return false;
    oid = static_cast<LONG>(value);
    return true;
}

pim::Appointment ToAppointment(const ical::Event& event) {
    pim::Appointment appointment;
    appointment.subject = event.subject;
    appointment.location = event.location;
    appointment.start = event.start;
    appointment.end = event.end;
    appointment.allDay = event.allDay;
    appointment.recurring = event.recurring;
    appointment.patternStart = event.start;
    appointment.extra["ical"] = event.source;
    return appointment;
}

ical::Event ToEvent(const pim::Appointment& appointment) {
    ical::Event event;
    event.subject = appointment.subject;
    event.location = appointment.location;
    event.start = appointment.start;
    event.end = appointment.end;
    event.allDay = appointment.allDay;
    event.recurring = appointment.recurring;
    event.uid = "pimhost-" + std::to_string(appointment.oid) + "@tarvix";
    if (appointment.extra.is_object()) {
        const auto source = appointment.extra.find("ical");
        if (source != appointment.extra.end()) event.source = *source;
    }
    return event;
}

}  // namespace

int RunIcalImport(const std::wstring& storePath, const std::vector<std::wstring>& args, std::string& out,
                  std::string& err) {
    if (WantsHelp(args)) {
        out += kImportUsage;
        return kExitOk;
    }
    if (args.size() != 1 || IsOption(args[0])) {
        err += "pimhost: ";
        err += args.empty() ? "import: the iCalendar file is missing\n"
                            : "import: expected one iCalendar file, got \"" + Utf8(args.back()) + "\"\n";
        err += kImportUsage;
        return kExitUsage;
    }
    const std::wstring& path = args[0];
    const std::string name = Utf8(path);
    std::string text, why;
    if (!ReadWholeFile(path, text, why)) {
        err += "pimhost: cannot import " + name + ": " + why + "\n";
        return kExitUsage;
    }
    ical::ImportResult result;
    ical::Error error;
    if (!ical::ImportCalendar(text, result, error)) {
        err += "pimhost: cannot import " + name + ": line " + std::to_string(error.line) + ": " + error.message +
               ". Nothing was imported.\n";
        return kExitUsage;
    }
    for (const std::string& note : result.notes) err += "pimhost: " + name + ": " + note + "\n";
    if (result.events.empty()) {
        err += "pimhost: " + name + ": no events to import\n";
        return kExitOk;
    }

    std::vector<LONG> oids;
    pim::AppointmentStore store(storePath.empty() ? pim::DefaultStorePath() : storePath);
    pim::StoreError storeError;
    const bool saved = store.Update(
        [&](pim::AppointmentStore& current) {
            oids.clear();
            for (const ical::Event& event : result.events) {
                const LONG oid = current.Add(ToAppointment(event));
                if (oid == 0) {
                    storeError.message = L"the store has no identifiers left";
                    return false;
                }
                oids.push_back(oid);
            }
            return true;
        },
        storeError);
    if (!saved) {
        err += "pimhost: cannot import " + name + ": " + StoreMessage(storeError) + ". Nothing was imported.\n";
        return kExitUsage;
    }
    for (LONG oid : oids) out += std::to_string(oid) + "\n";
    return kExitOk;
}

int RunIcalExport(const std::wstring& storePath, const std::vector<std::wstring>& args, std::string& out,
                  std::string& err) {
    if (WantsHelp(args)) {
        out += kExportUsage;
        return kExitOk;
    }
    if (args.empty() || IsOption(args[0])) {
        err += "pimhost: export: the iCalendar file to write is missing\n";
        err += kExportUsage;
        return kExitUsage;
    }
    const std::wstring& path = args[0];
    const std::string name = Utf8(path);
    std::vector<LONG> wanted;
    for (size_t i = 1; i < args.size(); ++i) {
        LONG oid = 0;
        if (!ParseOidArg(args[i], oid)) {
            err += "pimhost: export: \"" + Utf8(args[i]) + "\" is not an appointment identifier\n";
            err += kExportUsage;
            return kExitUsage;
        }
        wanted.push_back(oid);
    }

    pim::AppointmentStore store(storePath.empty() ? pim::DefaultStorePath() : storePath);
    if (SamePath(path, store.Path())) {
        err += "pimhost: export: " + name + " is the store itself; choose another file\n";
        return kExitUsage;
    }
    pim::StoreError storeError;
    if (!store.Load(storeError)) {
        err += "pimhost: cannot export: " + StoreMessage(storeError) + "\n";
        return kExitUsage;
    }
    std::vector<ical::Event> events;
    if (wanted.empty()) {
        for (const pim::Appointment& appointment : store.Items()) events.push_back(ToEvent(appointment));
    }
    std::vector<LONG> done;
    for (LONG oid : wanted) {
        const pim::Appointment* appointment = store.Find(oid);
        if (!appointment) {
            err += "pimhost: export: no appointment has the identifier " + std::to_string(oid) + "\n";
            return kExitUsage;
        }
        bool repeated = false;
        for (LONG seen : done) repeated = repeated || seen == oid;
        if (repeated) continue;
        done.push_back(oid);
        events.push_back(ToEvent(*appointment));
    }

    std::vector<std::string> notes;
    const std::string text = ical::ExportCalendar(events, notes);
    std::string why;
    if (!WriteWholeFile(path, text, why)) {
        err += "pimhost: cannot write " + name + ": " + why + "\n";
        return kExitFailed;
    }
    for (const std::string& note : notes) err += "pimhost: " + name + ": " + note + "\n";
    out += "wrote " + std::to_string(events.size()) + (events.size() == 1 ? " event to " : " events to ") + name + "\n";
    return kExitOk;
}

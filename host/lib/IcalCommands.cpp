/*
 * Carries events between iCalendar files and the appointment store, adding results to out and
 * messages to err and returning an exit code. Import reads and parses the whole file before it
 * opens the store, then adds the events inside one Update. Export loads the store, picks the
 * appointments and writes the finished text in one go. An imported event's source travels in the
 * appointment's extra data under "ical", from ToAppointment to ToEvent, so that the exporter gets
 * it back.
 */
#include "IcalCommands.h"

#include "AppointmentStore.h"
#include "icalcalendar.h"

#include "win32/Error.h"
#include "win32/File.h"
#include "win32/Path.h"
#include "win32/Utf8.h"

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
const ULONGLONG kMaxFileBytes = 64ULL * 1024 * 1024;

const int kExitOk = 0;
const int kExitFailed = 1;
// Covers more than wrong arguments: an unreadable or invalid input file and a store that cannot be
// loaded or updated also end with this code. kExitFailed is left for an export file that cannot be
// written.
const int kExitUsage = 2;

// Looks at all arguments, and both commands call it before their other checks, so help wins even
// over a wrong command line.
bool WantsHelp(const std::vector<std::wstring>& args) {
    for (const std::wstring& arg : args) {
        if (arg == L"--help" || arg == L"-h") return true;
    }
    return false;
}

// A lone "-" is not an option and passes as a file name.
bool IsOption(const std::wstring& arg) { return arg.size() > 1 && arg[0] == L'-'; }

std::string Utf8(const std::wstring& text) { return win32::ToUtf8(text); }

// The store's message, to go inside a sentence.
std::string StoreMessage(const pim::StoreError& error) {
    // Full stops at the end are removed because the caller goes on with its own text, such as ".
    // Nothing was imported."
    std::string text = Utf8(error.message);
    while (!text.empty() && text.back() == '.') text.pop_back();
    return text;
}

// An identifier of the store: a decimal number from 1 to 2147483647.
bool ParseOidArg(const std::wstring& text, LONG& oid) {
    // Ten digits are enough for 2147483647 and keep the sum far inside a long long. 9999999999
    // gets through here and is refused by the range check below.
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

// The identifier is not set here; the store's Add returns it.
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
    // Built from the store's identifier, so the same appointment has the same uid in each export:
    // number 17 gives one that starts with "pimhost-17".
    event.uid = "pimhost-" + std::to_string(appointment.oid) + "@tarvix";
    // The extra data need not be an object, and an appointment that was not imported may have no
    // "ical" entry. The event's source then stays at its default.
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
    std::string text;
    DWORD readError = ERROR_SUCCESS;
    if (win32::ReadWholeFile(path, text, readError, kMaxFileBytes) != win32::ReadResult::read) {
        const std::string why =
            readError == ERROR_FILE_TOO_LARGE ? "it is larger than 64 MB" : Utf8(win32::SystemMessage(readError));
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
    // Notes are only reported; the events that were read are still imported.
    for (const std::string& note : result.notes) err += "pimhost: " + name + ": " + note + "\n";
    // A calendar without events is a success, and the store is not opened for it.
    if (result.events.empty()) {
        err += "pimhost: " + name + ": no events to import\n";
        return kExitOk;
    }

    std::vector<LONG> oids;
    pim::AppointmentStore store(storePath.empty() ? pim::DefaultStorePath() : storePath);
    pim::StoreError storeError;
    const bool saved = store.Update(
        [&](pim::AppointmentStore& current) {
            // Clearing first keeps the list right if Update calls this function more than once.
            oids.clear();
            for (const ical::Event& event : result.events) {
                const LONG oid = current.Add(ToAppointment(event));
                // 0 stands for no identifier, since valid ones start at 1. The reason is set here
                // for the error text below.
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
    // Printed only after Update has succeeded, so a script reading the output does not get
    // identifiers from a failed import.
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
    // An option after the file name ends up here too and is refused, because "-" is not a digit.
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
    // Checked before anything is written: exporting onto the store's own file would replace the
    // appointments with iCalendar text.
    if (win32::SamePath(path, store.Path())) {
        err += "pimhost: export: " + name + " is the store itself; choose another file\n";
        return kExitUsage;
    }
    pim::StoreError storeError;
    if (!store.Load(storeError)) {
        err += "pimhost: cannot export: " + StoreMessage(storeError) + "\n";
        return kExitUsage;
    }
    std::vector<ical::Event> events;
    // Without identifiers on the command line, the whole store is exported in its own order.
    if (wanted.empty()) {
        for (const pim::Appointment& appointment : store.Items()) events.push_back(ToEvent(appointment));
    }
    std::vector<LONG> done;
    for (LONG oid : wanted) {
        const pim::Appointment* appointment = store.Find(oid);
        // One unknown identifier stops the export before the file is touched, even if the others
        // exist.
        if (!appointment) {
            err += "pimhost: export: no appointment has the identifier " + std::to_string(oid) + "\n";
            return kExitUsage;
        }
        bool repeated = false;
        // A repeated identifier is exported once, at its first place: "5 3 5" gives 5, then 3.
        for (LONG seen : done) repeated = repeated || seen == oid;
        if (repeated) continue;
        done.push_back(oid);
        events.push_back(ToEvent(*appointment));
    }

    std::vector<std::string> notes;
    const std::string text = ical::ExportCalendar(events, notes);
    std::wstring why;
    if (!win32::WriteFileAtomically(path, text, why)) {
        err += "pimhost: cannot write " + name + ": " + Utf8(why) + "\n";
        return kExitFailed;
    }
    // The notes and the count are reported only once the file has been written.
    for (const std::string& note : notes) err += "pimhost: " + name + ": " + note + "\n";
    out += "wrote " + std::to_string(events.size()) + (events.size() == 1 ? " event to " : " events to ") + name + "\n";
    return kExitOk;
}

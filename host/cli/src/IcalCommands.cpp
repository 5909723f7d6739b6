// import and export: iCalendar files in and out of the store, from the command line.
#include "CommandTable.h"

#include "host/ui/ProgressLine.h"
#include "ical/StoreExchange.h"
#include "pim/store/AppointmentStore.h"
#include "win32/File.h"
#include "win32/Path.h"
#include "win32/Utf8.h"

#include <windows.h>

#include <iterator>
#include <ostream>

namespace {

std::string Utf8(const std::wstring& text) { return win32::ToUtf8(text); }

// Zero takes the plural: 0 events, 1 event, 2 events.
std::string Plural(size_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// The store's message, to go inside a sentence.
std::string StoreMessage(const HostContext& context, const pim::StoreError& error) {
    std::string text = StoreErrorText(context, error);
    while (!text.empty() && text.back() == '.') text.pop_back();
    return text;
}

// "-" and the device files of the standard streams, which Wine cannot open as files.
bool IsStandardInput(const std::wstring& path) { return path == L"-" || path == L"/dev/stdin"; }
bool IsStandardOutput(const std::wstring& path) { return path == L"-" || path == L"/dev/stdout"; }

bool IsFolder(const std::wstring& path) {
    DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// A file of the temporary folder for what a standard stream carries, removed with this.
class StreamFile {
public:
    StreamFile() {
        wchar_t folder[MAX_PATH + 1] = L"", name[MAX_PATH + 1] = L"";
        if (::GetTempPathW(MAX_PATH, folder) && ::GetTempFileNameW(folder, L"phs", 0, name)) m_path = name;
    }
    ~StreamFile() {
        if (!m_path.empty()) ::DeleteFileW(m_path.c_str());
    }
    StreamFile(const StreamFile&) = delete;
    StreamFile& operator=(const StreamFile&) = delete;
    const std::wstring& Path() const { return m_path; }

private:
    std::wstring m_path;
};

// Far above any calendar file; keeps a wrong stream from filling memory.
const size_t kLargestStream = 256u * 1024 * 1024;

}  // namespace

int RunImportCommand(HostContext& context, const ParsedArgs& parsed) {
    std::ostream& out = context.out;
    std::ostream& err = context.err;
    ical::ImportOptions options;
    options.strict = parsed.Has(L"--strict");
    const bool duplicate = parsed.Has(L"--duplicate");
    const std::vector<std::wstring>& files = parsed.positionals;
    if (files.size() != 1) {
        err << "pimhost: "
            << (files.empty() ? "import: the iCalendar file is missing\n"
                              : "import: expected one iCalendar file, got \"" + Utf8(files.back()) + "\"\n")
            << CommandHelp(L"import");
        return kExitUsage;
    }
    std::wstring path = files[0];
    const bool fromInput = IsStandardInput(path);
    const std::string name = fromInput ? "standard input" : Utf8(path);
    if (!fromInput && IsFolder(path)) {
        err << "pimhost: cannot import " + name + ": it is a folder, not an iCalendar file\n";
        return kExitUsage;
    }
    const bool quiet = parsed.Has(L"--quiet");
    const bool showsProgress = context.terminal.stderrIsTerminal && !quiet;
    ProgressLine progress(err, showsProgress, "importing", "components");
    StreamFile input;
    if (fromInput) {
        // Not over what a person types.
        if (!context.terminal.stdinIsTerminal) progress.Stage("reading standard input");
        std::string bytes, why;
        std::istreambuf_iterator<char> begin(context.in), end;
        for (; begin != end && bytes.size() <= kLargestStream; ++begin) bytes += *begin;
        progress.Clear();
        std::wstring failed;
        if (bytes.size() > kLargestStream || input.Path().empty() ||
            !win32::WriteFileAtomically(input.Path(), bytes, failed)) {
            err << "pimhost: cannot import standard input: " +
                       (bytes.size() > kLargestStream ? std::string("it is larger than 256 MB")
                                                      : "it cannot be kept: " + Utf8(failed)) +
                       "\n";
            return kExitUsage;
        }
        path = input.Path();
    }
    // Counting the components for the line reads the whole file once more: only for a line shown.
    if (showsProgress) options.progress = [&progress](size_t done, size_t total) { progress.Show(done, total); };
    ical::CalendarFile file;
    ical::FileError fileError;
    const bool read = ical::ReadCalendarFile(path, options, file, fileError);
    progress.Clear();
    if (!read) {
        err << "pimhost: cannot import " + name + ": " + fileError.message +
               (fileError.malformed ? ". Nothing was imported.\n" : "\n");
        return kExitUsage;
    }
    for (const std::string& note : file.notes) err << "pimhost: " + name + ": " + note + "\n";
    for (const std::string& repair : file.repairs) err << "pimhost: " + name + ": " + repair + "\n";
    // What the summary adds of the components left out and the values repaired.
    std::string leftOut =
        file.skipped == 0 ? std::string() : ", skipped " + Plural(file.skipped, "component", "components");
    if (!file.repairs.empty()) leftOut += ", " + Plural(file.repairs.size(), "repair", "repairs");
    const size_t events = file.EventCount();
    if (events == 0) {
        err << "pimhost: cannot import " + name + ": no event in it can be imported" + leftOut +
                   ". Nothing was imported.\n";
        return kExitUsage;
    }

    ical::StoreImport imported;
    pim::AppointmentStore store(context.storePath);
    pim::StoreError storeError;
    // The locked save tells nothing while it runs: the line says what it waits for.
    progress.Stage("saving " + Plural(events, "event", "events") + " in the store");
    const bool saved = ical::AddToStore(store, file, duplicate, imported, storeError);
    progress.Clear();
    if (!saved) {
        err << "pimhost: cannot import " + name + ": " + StoreMessage(context, storeError) + ". Nothing was imported.\n";
        return kExitUsage;
    }
    // One write for all the identifiers: a line each would be a system call each.
    std::string identifiers;
    for (LONG oid : imported.added) identifiers += std::to_string(oid) + "\n";
    for (LONG oid : imported.updated) identifiers += std::to_string(oid) + "\n";
    if (!quiet) out << identifiers;
    std::string summary = "imported " + Plural(events, "event", "events");
    if (!imported.updated.empty() || imported.unchanged > 0) {
        summary += ": " + std::to_string(imported.added.size()) + " added, " + std::to_string(imported.updated.size()) +
                   " updated, " + std::to_string(imported.unchanged) + " already in the store";
    }
    if (!imported.joined.empty()) {
        std::string oids;
        for (LONG oid : imported.joined) oids += (oids.empty() ? "" : ", ") + std::to_string(oid);
        const bool one = imported.joined.size() == 1;
        summary += "; " + Plural(imported.joined.size(), "occurrence", "occurrences") + " imported earlier joined " +
                   (one ? "its series, no longer appointment " : "their series, no longer appointments ") + oids;
    }
    err << "pimhost: " + name + ": " + summary + leftOut + "\n";
    return kExitOk;
}

int RunExportCommand(HostContext& context, const ParsedArgs& parsed) {
    std::ostream& out = context.out;
    std::ostream& err = context.err;
    const std::vector<std::wstring>& args = parsed.positionals;
    if (args.empty()) {
        err << "pimhost: export: the iCalendar file to write is missing\n";
        err << CommandHelp(L"export");
        return kExitUsage;
    }
    const bool toOutput = IsStandardOutput(args[0]);
    const std::string name = toOutput ? "standard output" : Utf8(args[0]);
    StreamFile output;
    const std::wstring path = toOutput ? output.Path() : args[0];
    if (!toOutput && IsFolder(path)) {
        err << "pimhost: export: " + name + " is a folder; name a file in it\n";
        return kExitUsage;
    }
    std::vector<DWORD> wanted;
    for (size_t i = 1; i < args.size(); ++i) {
        DWORD oid = 0;
        if (!ParseOid(args[i], oid)) {
            err << "pimhost: export: \"" + Utf8(args[i]) + "\" is not an appointment identifier\n";
            err << CommandHelp(L"export");
            return kExitUsage;
        }
        wanted.push_back(oid);
    }

    pim::AppointmentStore store(context.storePath);
    // By name, for a store yet to be made, and by identity, for one named another way.
    if (win32::SamePath(path, store.Path()) || win32::SameFile(path, store.Path())) {
        err << "pimhost: export: " + name + " is the store itself; choose another file\n";
        return kExitUsage;
    }
    const bool quiet = parsed.Has(L"--quiet");
    ProgressLine progress(err, context.terminal.stderrIsTerminal && !quiet, "exporting", "events");
    pim::StoreError storeError;
    progress.Stage("reading the store");
    const bool loaded = store.Load(storeError);
    progress.Clear();
    if (!loaded) {
        err << "pimhost: cannot export: " + StoreMessage(context, storeError) + "\n";
        return kExitUsage;
    }
    std::vector<const pim::Appointment*> chosen;
    if (wanted.empty()) {
        for (const pim::Appointment& appointment : store.Items()) chosen.push_back(&appointment);
    }
    for (DWORD oid : wanted) {
        const pim::Appointment* appointment = store.Find(static_cast<LONG>(oid));
        if (!appointment) {
            err << "pimhost: export: no appointment has the identifier " + std::to_string(oid) + "\n";
            return kExitUsage;
        }
        bool repeated = false;
        for (const pim::Appointment* seen : chosen) repeated = repeated || seen == appointment;
        if (!repeated) chosen.push_back(appointment);
    }

    std::vector<std::string> notes;
    std::wstring why;
    const bool written = !path.empty() && ical::WriteCalendarFile(path, store, chosen, notes, why,
                                                                  [&progress, &name](size_t done, size_t total) {
                                                                      progress.Show(done, total);
                                                                      // The last call: the file's write follows.
                                                                      if (done == total)
                                                                          progress.Stage("writing " + name);
                                                                  });
    progress.Clear();
    if (!written) {
        err << "pimhost: cannot write " + name + ": " + Utf8(why) + "\n";
        return kExitUsage;
    }
    for (const std::string& note : notes) err << "pimhost: " + name + ": " + note + "\n";
    const std::string wrote =
        "wrote " + std::to_string(chosen.size()) + (chosen.size() == 1 ? " event to " : " events to ") + name + "\n";
    if (toOutput) {
        // The calendar itself is the output; what was written is told beside it.
        std::string bytes;
        DWORD readError = ERROR_SUCCESS;
        if (win32::ReadWholeFile(path, bytes, readError, kLargestStream) != win32::ReadResult::read) {
            err << "pimhost: cannot write standard output: the calendar could not be read back\n";
            return kExitUsage;
        }
        out << bytes << std::flush;
        if (!quiet) err << "pimhost: " + wrote;
    } else if (!quiet) {
        out << wrote;
    }
    return kExitOk;
}

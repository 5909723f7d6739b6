// run: the add-in's command, called as Pocket Outlook calls it, with its windows answered
// by a script, a person at the console or a person at the display.
#include "AppointmentText.h"
#include "Commands.h"
#include "PimStandin.h"

#include "host/ui/CalendarWindow.h"
#include "host/ui/ConsoleResponder.h"
#include "host/ui/Script.h"
#include "host/ui/TerminalText.h"
#include "host/ui/UiDriver.h"
#include "host/ui/WindowResponder.h"
#include "pim/store/AppointmentStore.h"
#include "win32/ComScope.h"
#include "win32/File.h"
#include "win32/Guard.h"
#include "win32/Module.h"
#include "win32/Path.h"
#include "win32/Utf8.h"

#include <pimstore.h>

#include <aygshell.h>
#include <commctrl.h>

#include <memory>
#include <ostream>
#include <sstream>

namespace {

const DWORD kAppointmentItemKind = 1;

int Usage(HostContext& context, const std::string& message) { return CommandUsage(context, "run", message); }

// Far above any script a person writes; keeps a wrong file from filling memory.
const ULONGLONG kLargestScript = 64ULL * 1024 * 1024;

struct Fault {
    std::wstring operation;
    HRESULT status;
};

// The selected appointments as the store has them, each once, in the order given.
std::vector<pim::Appointment> Selected(const pim::AppointmentStore& store, const std::vector<DWORD>& oids) {
    std::vector<pim::Appointment> selected;
    for (DWORD oid : oids) {
        const pim::Appointment* a = store.Find(static_cast<LONG>(oid));
        bool seen = false;
        for (const pim::Appointment& s : selected) seen = seen || s.oid == static_cast<LONG>(oid);
        if (a != nullptr && !seen) selected.push_back(*a);
    }
    return selected;
}

// What the run is about, a line an identifier: the appointment, or that there is none.
std::vector<std::string> BeforeLines(const pim::AppointmentStore& store, const std::vector<DWORD>& oids) {
    std::vector<std::string> lines;
    for (DWORD oid : oids) {
        const pim::Appointment* a = store.Find(static_cast<LONG>(oid));
        lines.push_back("Appointment " + std::to_string(oid) + ": " +
                        (a != nullptr ? AppointmentLine(*a) : std::string("not in the store")));
    }
    if (oids.empty()) lines.push_back("No appointment selected");
    return lines;
}

// Lines for people: on a terminal, wrapped at words to its width.
class PeopleLines {
public:
    PeopleLines(std::ostream& stream, size_t width) : m_stream(stream), m_width(width) {}
    void Write(const std::string& line) {
        if (m_width == 0) m_stream << line << "\n";
        else
            for (const std::string& part : WrapToWidth(line, m_width)) m_stream << part << "\n";
        m_stream << std::flush;
    }

private:
    std::ostream& m_stream;
    size_t m_width;
};

// The transcript, when it goes to a file: kept while the run goes on, written at its end
// in one piece.
class TranscriptFile {
public:
    explicit TranscriptFile(std::wstring path) : m_path(std::move(path)) {}
    std::ostream& Stream() { return m_text; }
    bool Write(std::wstring& why) { return win32::WriteFileAtomically(m_path, m_text.str(), why); }

private:
    std::wstring m_path;
    std::ostringstream m_text;
};

}  // namespace

int RunRunCommand(HostContext& context, const ParsedArgs& args) {
    std::vector<DWORD> oids;
    for (const std::wstring& word : args.positionals) {
        DWORD oid;
        if (!ParseOid(word, oid))
            return Usage(context, "not an appointment identifier: \"" + win32::ToUtf8(word) + "\"");
        oids.push_back(oid);
    }
    std::vector<Fault> faults;
    auto found = args.options.find(L"--fail");
    if (found != args.options.end()) {
        for (const std::wstring& text : found->second) {
            size_t equals = text.find(L'=');
            Fault fault;
            if (equals == std::wstring::npos || equals == 0 || !ParseStatus(text.substr(equals + 1), fault.status))
                return Usage(context,
                             "--fail wants OPERATION=STATUS (decimal or 0x-hex), not \"" + win32::ToUtf8(text) + "\"");
            fault.operation = text.substr(0, equals);
            faults.push_back(fault);
        }
    }

    // The user interface: asked for, or the best one there is.
    std::wstring ui = args.Value(L"--ui");
    bool hasScript = args.Has(L"--script");
    if (!ui.empty() && ui != L"window" && ui != L"console" && ui != L"script")
        return Usage(context, "--ui is window, console or script, not \"" + win32::ToUtf8(ui) + "\"");
    if (hasScript && !ui.empty() && ui != L"script") return Usage(context, "--script goes with --ui script");
    if (ui == L"script" && !hasScript) return Usage(context, "--ui script needs --script FILE");
    if (ui.empty()) {
        if (hasScript) ui = L"script";
        else if (context.terminal.hasDisplay) ui = L"window";
        else if (context.terminal.stdinIsTerminal) ui = L"console";
        else
            return Usage(context, "there is no display and no terminal to answer the add-in: give --script FILE");
    }
    if (ui == L"window" && !context.terminal.hasDisplay) return Usage(context, "--ui window needs a display (DISPLAY)");

    std::vector<ScriptAction> actions;
    if (hasScript) {
        std::wstring scriptPath = args.Value(L"--script");
        std::string bytes, error;
        DWORD readError = ERROR_SUCCESS;
        if (win32::ReadWholeFile(scriptPath, bytes, readError, kLargestScript) != win32::ReadResult::read)
            return Usage(context, "cannot read the script " + win32::ToUtf8(scriptPath));
        std::istringstream text(bytes);
        if (!ParseScript(text, actions, error)) return Usage(context, win32::ToUtf8(scriptPath) + ": " + error);
    }

    std::wstring addinPath = AddinOption(args);
    if (::GetFileAttributesW(addinPath.c_str()) == INVALID_FILE_ATTRIBUTES)
        return Usage(context, "no add-in at " + win32::ToUtf8(addinPath));

    // The transcript: to a file when asked, else on standard output for a script alone;
    // the lines for people go where the transcript does not.
    std::unique_ptr<TranscriptFile> transcriptFile;
    if (args.Has(L"--transcript")) {
        std::wstring path = win32::FullPath(args.Value(L"--transcript"));
        std::wstring why;
        if (win32::SamePath(path, context.storePath)) return Usage(context, "--transcript names the store itself");
        transcriptFile = std::make_unique<TranscriptFile>(path);
        if (!transcriptFile->Write(why))
            return Usage(context, "cannot write the transcript " + win32::ToUtf8(path) + ": " + win32::ToUtf8(why));
    }
    std::ostream* transcript = transcriptFile ? &transcriptFile->Stream() : ui == L"script" ? &context.out : nullptr;
    bool peopleOnTerminal =
        transcript != &context.out && context.terminal.stdoutIsTerminal && context.terminal.columns > 1;
    PeopleLines people(transcript == &context.out ? context.err : context.out,
                       peopleOnTerminal ? static_cast<size_t>(context.terminal.columns - 1) : 0);

    // A malformed store stops the run before anything is loaded.
    pim::AppointmentStore store(context.storePath);
    pim::StoreError storeError;
    if (!store.Load(storeError)) {
        context.err << "pimhost: " << win32::ToUtf8(storeError.message) << "\n";
        return kExitUsage;
    }
    std::vector<pim::Appointment> before = Selected(store, oids);
    std::vector<std::string> beforeLines = BeforeLines(store, oids);

    PimStandin standin;
    std::string missing;
    if (!standin.Load(missing)) {
        context.err << "pimhost: cannot load the object-model stand-in: " << missing << " is missing\n";
        return kExitFailed;
    }
    SHStandinReset();  // the input panel starts down, as on a fresh device
    standin.ClearFaults();
    standin.ResetCounts();
    standin.SetStore(context.storePath.c_str());
    standin.SetVersion(args.Has(L"--version") ? args.Value(L"--version").c_str() : L"3.0");
    for (const Fault& fault : faults)
        if (FAILED(standin.SetFault(fault.operation.c_str(), fault.status)))
            return Usage(context,
                         "--fail: the object model has no operation \"" + win32::ToUtf8(fault.operation) + "\"");
    // Registered in the prefix as well, so that a fresh prefix needs nothing but the host.
    HRESULT registered = standin.RegisterServer();
    if (FAILED(registered)) context.err << "pimhost: warning: could not register pimstore.dll in the registry\n";

    win32::ComScope com;
    ClassObjectRegistration classObject(standin);
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_LISTVIEW_CLASSES | ICC_STANDARD_CLASSES};
    ::InitCommonControlsEx(&controls);

    for (const std::string& line : beforeLines) people.Write(line);

    std::unique_ptr<KeySource> keys;
    std::unique_ptr<UiResponder> responder;
    ScriptResponder* script = nullptr;
    ConsoleResponder* console = nullptr;
    if (ui == L"script") {
        auto scripted = std::make_unique<ScriptResponder>(actions, context.err);
        script = scripted.get();
        responder = std::move(scripted);
    } else if (ui == L"console") {
        keys = context.terminal.consoleKeys ? MakeConsoleKeySource() : MakeStreamKeySource(context.in);
        ConsoleLayout layout;
        layout.terminal = context.terminal.stdoutIsTerminal;
        layout.columns = context.terminal.columns;
        layout.rows = context.terminal.rows;
        auto person = std::make_unique<ConsoleResponder>(*keys, context.out, layout, beforeLines);
        console = person.get();
        responder = std::move(person);
    } else {
        responder = std::make_unique<WindowResponder>();
    }

    std::vector<std::wstring> calendarLines;
    for (const std::string& line : beforeLines) calendarLines.push_back(win32::FromUtf8(line));
    CalendarWindow calendarWindow(calendarLines);
    HWND calendar = calendarWindow.Handle();
    if (calendar == NULL) {
        context.err << "pimhost: cannot create the Calendar window\n";
        return kExitFailed;
    }
    int status = kExitOk;
    {
        win32::TakeEscaped();  // an earlier run's is no failure of this one
        UiDriver driver(calendar, *responder, transcript);
        HMODULE addin = ::LoadLibraryW(addinPath.c_str());
        PFN_CePimCommand command = nullptr;
        if (addin == NULL) {
            context.err << "pimhost: cannot load the add-in " << win32::ToUtf8(addinPath) << " (error "
                        << ::GetLastError() << ")\n";
            status = kExitUsage;
        } else {
            command =
                reinterpret_cast<PFN_CePimCommand>(reinterpret_cast<void*>(::GetProcAddress(addin, "CePimCommand")));
            if (command == nullptr) {
                context.err << "pimhost: the add-in " << win32::ToUtf8(addinPath) << " has no export CePimCommand\n";
                status = kExitUsage;
            }
        }
        if (command != nullptr) {
            std::vector<HANDLE> items;
            for (DWORD oid : oids) items.push_back(reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(oid)));
            command(calendar, kAppointmentItemKind, static_cast<UINT>(items.size()),
                    items.empty() ? NULL : items.data(), NULL);
        }
        if (addin != NULL) ::FreeLibrary(addin);
        if (console != nullptr) console->Finish();
        if (status == kExitOk) {
            bool unused = script != nullptr && script->ReportUnused();
            if (driver.Unscripted() || unused) status = kExitUnscripted;
            if (console != nullptr && console->Interrupted()) status = kExitInterrupted;
            if (script != nullptr && script->Mistaken()) status = kExitUsage;
        }
        // The store could not be read or saved (the add-in has told the user): the run
        // fails as every other command does on a store error, never as done.
        std::wstring standinError = standin.LastErrorText();
        if (!standinError.empty()) {
            context.err << "pimhost: the object model failed: " << win32::ToUtf8(standinError) << "\n";
            status = kExitUsage;
        }
        // What a responder or a window of the host threw was stopped where it was thrown.
        std::string escaped = win32::TakeEscaped();
        if (!escaped.empty()) {
            context.err << "pimhost: internal error " << escaped << "\n";
            status = kExitFailed;
        }

        // What changed, from the store itself; read again only when the file has changed.
        pim::AppointmentStore reread(context.storePath);
        const bool unchanged = store.FileUnchanged();
        const pim::AppointmentStore& after = unchanged ? store : reread;
        if (!unchanged && !reread.Load(storeError)) {
            context.err << "pimhost: cannot read the store after the run: " << win32::ToUtf8(storeError.message)
                        << "\n";
            status = kExitUsage;
        } else {
            for (const pim::Appointment& a : before) {
                const pim::Appointment* now = after.Find(a.oid);
                people.Write(ChangeLine(a, now));
                driver.WriteEvent(ChangeEvent(a, now));
            }
        }
        driver.WriteDone();
    }
    if (transcriptFile) {
        std::wstring why;
        if (!transcriptFile->Write(why)) {
            context.err << "pimhost: cannot write the transcript: " << win32::ToUtf8(why) << "\n";
            if (status == kExitOk) status = kExitFailed;
        }
    }
    return status;
}

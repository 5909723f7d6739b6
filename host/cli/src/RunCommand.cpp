// run: the add-in's command, called as Pocket Outlook calls it, with its windows answered
// by a script, a person at the console or a person at the display.
#include "AddinInstall.h"
#include "AddinSession.h"
#include "AppointmentText.h"
#include "AutoDstReasons.h"
#include "Commands.h"

#include "host/ui/CalendarWindow.h"
#include "host/ui/ConsoleResponder.h"
#include "host/ui/Script.h"
#include "host/ui/TerminalText.h"
#include "host/ui/UiDriver.h"
#include "host/ui/WindowResponder.h"
#include "pim/store/AppointmentStore.h"
#include "win32/File.h"
#include "win32/Guard.h"
#include "win32/Module.h"
#include "win32/Path.h"
#include "win32/Utf8.h"

#include <pimstore.h>

#include <memory>
#include <ostream>
#include <sstream>

namespace {

int Usage(HostContext& context, const std::string& message) { return CommandUsage(context, "run", message); }


struct Fault {
    std::wstring operation;
    HRESULT status;
};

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
// in one piece. Its temporary is made when the run starts, so that a file that cannot be
// written stops the run before the add-in does anything, and an old file stays whole until
// the new one is.
class TranscriptFile {
public:
    explicit TranscriptFile(const std::wstring& path) : m_file(path) {}
    std::ostream& Stream() { return m_text; }
    bool Open(std::wstring& why) { return m_file.Open(why); }
    bool Write(std::wstring& why) {
        const std::string text = m_text.str();
        return m_file.Write(text.data(), text.size(), why) && m_file.Commit(why);
    }

private:
    win32::AtomicFileWriter m_file;
    std::ostringstream m_text;
};

// What the words of the command ask for.
struct RunRequest {
    std::vector<DWORD> oids;
    std::vector<Fault> faults;
    std::wstring ui;  // empty: the best the session has
    std::wstring scriptPath, transcriptPath, addinPath, version;
};

// Everything the run needs, checked before anything is loaded.
struct RunPlan {
    RunRequest request;
    std::wstring ui;
    std::vector<ScriptAction> actions;
    std::unique_ptr<TranscriptFile> transcriptFile;
    std::ostream* transcript = nullptr;  // null: none
    std::unique_ptr<PeopleLines> people;
    std::unique_ptr<pim::AppointmentStore> store;  // as it was before the run
    std::vector<pim::Appointment> before;
    std::vector<std::string> beforeLines;
};

// What happened, as far as the exit status goes.
struct RunOutcome {
    bool addinUnusable = false;      // could not be loaded, or has no CePimCommand
    bool scriptMistaken = false;     // the script named what the dialog does not have
    bool interrupted = false;        // Ctrl+C at the console
    bool unscripted = false;         // something showed that no scripted answer covered
    bool storeFailed = false;        // the object model could not read or save the store
    bool internalError = false;      // a responder or a host window threw
    bool unreadableAfter = false;    // the store could not be read after the run
    bool transcriptUnwritten = false;
    bool errorShown = false;         // the add-in showed an error message
    bool changed = false;            // a selected appointment changed or went
};

// The one place that decides: the first that holds, most serious first.
int ExitStatus(const RunOutcome& outcome) {
    if (outcome.unreadableAfter) return kExitUsage;
    if (outcome.internalError) return kExitFailed;
    if (outcome.storeFailed) return kExitUsage;
    if (outcome.addinUnusable) return kExitUsage;
    if (outcome.scriptMistaken) return kExitUsage;
    if (outcome.interrupted) return kExitInterrupted;
    if (outcome.unscripted) return kExitUnscripted;
    if (outcome.transcriptUnwritten) return kExitFailed;
    if (outcome.errorShown && !outcome.changed) return kExitRefused;
    return kExitOk;
}

bool ParseFaults(const ParsedArgs& args, std::vector<Fault>& faults, std::string& problem) {
    auto found = args.options.find(L"--fail");
    if (found == args.options.end()) return true;
    for (const std::wstring& text : found->second) {
        size_t equals = text.find(L'=');
        Fault fault;
        if (equals == std::wstring::npos || equals == 0 || !ParseStatus(text.substr(equals + 1), fault.status)) {
            problem = "--fail wants OPERATION=STATUS (decimal or 0x-hex), not \"" + win32::ToUtf8(text) + "\"";
            return false;
        }
        fault.operation = text.substr(0, equals);
        faults.push_back(fault);
    }
    return true;
}

// The words alone; false with the problem for a mistake in them.
bool ParseRequest(const ParsedArgs& args, RunRequest& request, std::string& problem) {
    for (const std::wstring& word : args.positionals) {
        DWORD oid;
        if (!ParseOid(word, oid)) {
            problem = "not an appointment identifier: \"" + win32::ToUtf8(word) + "\"";
            return false;
        }
        request.oids.push_back(oid);
    }
    if (!ParseFaults(args, request.faults, problem)) return false;
    request.ui = args.Value(L"--ui");
    request.scriptPath = args.Value(L"--script");
    const bool hasScript = args.Has(L"--script");
    if (!request.ui.empty() && request.ui != L"window" && request.ui != L"console" && request.ui != L"script")
        problem = "--ui is window, console or script, not \"" + win32::ToUtf8(request.ui) + "\"";
    else if (hasScript && !request.ui.empty() && request.ui != L"script")
        problem = "--script goes with --ui script";
    else if (request.ui == L"script" && !hasScript)
        problem = "--ui script needs --script FILE";
    if (!problem.empty()) return false;
    if (hasScript) request.ui = L"script";
    if (args.Has(L"--transcript")) request.transcriptPath = win32::FullPath(args.Value(L"--transcript"));
    request.addinPath = AddinOption(args);
    request.version = args.Has(L"--version") ? args.Value(L"--version") : L"3.0";
    return true;
}

// The interface asked for, or the best one there is; empty with the problem when none fits.
std::wstring ChooseInterface(const HostContext& context, const std::wstring& asked, std::string& problem) {
    if (asked == L"window" && !context.terminal.hasDisplay) problem = "--ui window needs a display (DISPLAY)";
    else if (!asked.empty()) return asked;
    else if (context.terminal.hasDisplay) return L"window";
    else if (context.terminal.stdinIsTerminal) return L"console";
    else problem = "there is no display and no terminal to answer the add-in: give --script FILE";
    return std::wstring();
}

// The interface, the script, the add-in, where the transcript and the lines for people go,
// and the store as it is: kExitOk, or the status of what stops the run before it starts.
int PlanRun(HostContext& context, RunPlan& plan) {
    const RunRequest& request = plan.request;
    std::string problem;
    plan.ui = ChooseInterface(context, request.ui, problem);
    if (plan.ui.empty()) return Usage(context, problem);
    if (plan.ui == L"script") {
        if (!ReadScript(request.scriptPath, context.in, plan.actions, problem)) return Usage(context, problem);
        if (plan.actions.empty())
            context.err << "pimhost run: the script has no actions: every message box gets its safe choice and "
                           "the dialog is cancelled\n";
    }
    if (::GetFileAttributesW(request.addinPath.c_str()) == INVALID_FILE_ATTRIBUTES)
        return Usage(context, "no add-in at " + win32::ToUtf8(request.addinPath));

    // The transcript: to a file when asked, else on standard output for a script alone;
    // the lines for people go where the transcript does not.
    if (!request.transcriptPath.empty()) {
        std::wstring why;
        // However it is named: through a link, as \\?\unix/..., \\?\Z:\... or \\.\Z:\...
        if (win32::SamePath(request.transcriptPath, context.storePath) ||
            win32::SameFile(request.transcriptPath, context.storePath))
            return Usage(context, "--transcript names the store itself");
        plan.transcriptFile = std::make_unique<TranscriptFile>(request.transcriptPath);
        if (!plan.transcriptFile->Open(why))
            return Usage(context, "cannot write the transcript " + win32::ToUtf8(request.transcriptPath) + ": " +
                                      win32::ToUtf8(why));
        plan.transcript = &plan.transcriptFile->Stream();
    } else if (plan.ui == L"script") {
        plan.transcript = &context.out;
    }
    const bool peopleOnTerminal =
        plan.transcript != &context.out && context.terminal.stdoutIsTerminal && context.terminal.columns > 1;
    plan.people = std::make_unique<PeopleLines>(plan.transcript == &context.out ? context.err : context.out,
                                                peopleOnTerminal ? static_cast<size_t>(context.terminal.columns - 1) : 0);

    // A malformed store stops the run before anything is loaded.
    plan.store = std::make_unique<pim::AppointmentStore>(context.storePath);
    pim::StoreError storeError;
    if (!plan.store->Load(storeError)) {
        context.err << "pimhost: " << win32::ToUtf8(storeError.message) << "\n";
        return kExitUsage;
    }
    plan.before = SelectedAppointments(*plan.store, request.oids);
    plan.beforeLines = BeforeLines(*plan.store, request.oids);
    return kExitOk;
}

// The session set up for the run: the stand-in over the store read before it, with the
// version and faults asked for; kExitOk or the status of what went wrong.
int StartSession(HostContext& context, const RunPlan& plan, AddinSession& session) {
    std::string why;
    if (!session.Start(context.storePath, why)) {
        context.err << "pimhost: " << why << "\n";
        return kExitFailed;
    }
    session.SetVersion(plan.request.version);
    for (const Fault& fault : plan.request.faults)
        if (!session.SetFault(fault.operation, fault.status))
            return Usage(context,
                         "--fail: the object model has no operation \"" + win32::ToUtf8(fault.operation) + "\"");
    session.Serve(*plan.store);
    // Installed and registered in the prefix as well, so that a fresh prefix needs nothing
    // but the host.
    std::string notInstalled;
    if (!InstallAddin(notInstalled)) context.err << "pimhost: warning: " << notInstalled << "\n";
    if (!session.Registered()) context.err << "pimhost: warning: could not register pimstore.dll in the registry\n";
    return kExitOk;
}

// Who answers the add-in's windows.
struct Responders {
    std::unique_ptr<KeySource> keys;
    std::unique_ptr<UiResponder> responder;
    ScriptResponder* script = nullptr;
    ConsoleResponder* console = nullptr;
};

void MakeResponder(HostContext& context, const RunPlan& plan, Responders& made) {
    if (plan.ui == L"script") {
        auto scripted = std::make_unique<ScriptResponder>(plan.actions, context.err);
        made.script = scripted.get();
        made.responder = std::move(scripted);
    } else if (plan.ui == L"console") {
        made.keys = context.terminal.consoleKeys ? MakeConsoleKeySource() : MakeStreamKeySource(context.in);
        ConsoleLayout layout;
        layout.terminal = context.terminal.stdoutIsTerminal;
        layout.columns = context.terminal.columns;
        layout.rows = context.terminal.rows;
        auto person = std::make_unique<ConsoleResponder>(*made.keys, context.out, layout, plan.beforeLines);
        made.console = person.get();
        made.responder = std::move(person);
    } else {
        made.responder = std::make_unique<WindowResponder>();
    }
}

// Calls the add-in as Pocket Outlook does, on the selected items; false when it cannot.
bool CallAddin(HostContext& context, const RunPlan& plan, AddinSession& session, HWND calendar) {
    std::string why;
    if (session.Call(plan.request.addinPath, calendar, plan.request.oids, why)) return true;
    context.err << "pimhost: " << why << "\n";
    return false;
}

// What changed, from the store itself (read again only when the file has changed), for
// people and in the transcript.
void ReportChanges(HostContext& context, const RunPlan& plan, UiDriver& driver, RunOutcome& outcome) {
    pim::AppointmentStore reread(context.storePath);
    pim::StoreError storeError;
    const bool unchanged = plan.store->FileUnchanged();
    if (!unchanged && !reread.Load(storeError)) {
        context.err << "pimhost: cannot read the store after the run: " << win32::ToUtf8(storeError.message) << "\n";
        outcome.unreadableAfter = true;
        return;
    }
    const pim::AppointmentStore& after = unchanged ? *plan.store : reread;
    for (const pim::Appointment& a : plan.before) {
        const pim::Appointment* now = after.Find(a.oid);
        outcome.changed = outcome.changed || Changed(a, now);
        const std::string rule = DstRuleSuffix(a, now, driver.ClosedDstRule());
        plan.people->Write(ChangeLine(a, now) + rule);
        nlohmann::ordered_json event = ChangeEvent(a, now);
        if (!rule.empty()) event["autoDst"] = driver.ClosedDstRule();
        driver.WriteEvent(event);
    }
}

// The add-in's run, its windows answered, and what it changed; kExitOk or the status of
// what kept it from starting.
int RunAddin(HostContext& context, const RunPlan& plan, RunOutcome& outcome) {
    AddinSession session;
    int started = StartSession(context, plan, session);
    if (started != kExitOk) return started;

    for (const std::string& line : plan.beforeLines) plan.people->Write(line);
    Responders responders;
    MakeResponder(context, plan, responders);
    std::vector<std::wstring> calendarLines;
    for (const std::string& line : plan.beforeLines) calendarLines.push_back(win32::FromUtf8(line));
    CalendarWindow calendarWindow(calendarLines);
    if (calendarWindow.Handle() == NULL) {
        context.err << "pimhost: cannot create the Calendar window\n";
        return kExitFailed;
    }

    win32::TakeEscaped();  // an earlier run's is no failure of this one
    UiDriver driver(calendarWindow.Handle(), *responders.responder, plan.transcript);
    // The add-in acts on the first item it is handed.
    AutoDstReasons reasons(plan.request.addinPath, plan.request.oids.empty()
                                                       ? nullptr
                                                       : plan.store->Find(static_cast<LONG>(plan.request.oids.front())));
    driver.SetDstExplainer(&reasons);
    if (responders.console != nullptr) responders.console->SetDstExplainer(&reasons);
    outcome.addinUnusable = !CallAddin(context, plan, session, calendarWindow.Handle());
    if (responders.console != nullptr) responders.console->Finish();
    outcome.errorShown = driver.ErrorShown();
    if (!outcome.addinUnusable) {
        outcome.unscripted =
            driver.Unscripted() || (responders.script != nullptr && responders.script->ReportUnused());
        outcome.interrupted = responders.console != nullptr && responders.console->Interrupted();
        outcome.scriptMistaken = responders.script != nullptr && responders.script->Mistaken();
    }
    // The store could not be read or saved (the add-in has told the user): the run
    // fails as every other command does on a store error, never as done.
    const std::wstring standinError = session.LastErrorText();
    if (!standinError.empty()) {
        context.err << "pimhost: the object model failed: " << win32::ToUtf8(standinError) << "\n";
        outcome.storeFailed = true;
    }
    // What a responder or a window of the host threw was stopped where it was thrown.
    const std::string escaped = win32::TakeEscaped();
    if (!escaped.empty()) {
        context.err << "pimhost: internal error " << escaped << "\n";
        outcome.internalError = true;
    }
    ReportChanges(context, plan, driver, outcome);
    driver.WriteDone();
    return kExitOk;
}

// The transcript, when it goes to a file, in one piece at the end.
void WriteTranscriptFile(HostContext& context, const RunPlan& plan, RunOutcome& outcome) {
    std::wstring why;
    if (plan.transcriptFile && !plan.transcriptFile->Write(why)) {
        context.err << "pimhost: cannot write the transcript: " << win32::ToUtf8(why) << "\n";
        outcome.transcriptUnwritten = true;
    }
}

}  // namespace

int RunRunCommand(HostContext& context, const ParsedArgs& args) {
    RunPlan plan;
    std::string problem;
    if (!ParseRequest(args, plan.request, problem)) return Usage(context, problem);
    int status = PlanRun(context, plan);
    if (status != kExitOk) return status;
    RunOutcome outcome;
    status = RunAddin(context, plan, outcome);
    if (status != kExitOk) return status;
    WriteTranscriptFile(context, plan, outcome);
    return ExitStatus(outcome);
}

// agenda (and no command at all): the Calendar a person uses, the store's appointments in
// a window or on the console, with the add-in run on the ones picked.
#include "AddinSession.h"
#include "AppointmentText.h"
#include "AutoDstReasons.h"
#include "CommandTable.h"
#include "Commands.h"
#include "Version.h"

#include "host/ui/AgendaWindow.h"
#include "host/ui/ConsoleAgenda.h"
#include "host/ui/ConsoleResponder.h"
#include "host/ui/Script.h"
#include "host/ui/UiDriver.h"
#include "host/ui/WindowResponder.h"
#include "pim/store/AppointmentStore.h"
#include "win32/File.h"
#include "win32/Guard.h"
#include "win32/Utf8.h"

#include <windows.h>

#include <algorithm>
#include <memory>
#include <sstream>

namespace {

// A command's words as the agenda gives them.
struct Words {
    ParsedArgs args;
    void Option(const wchar_t* name, const std::wstring& value) { args.options[name].push_back(value); }
    void Flag(const wchar_t* name) { args.options[name]; }
};

struct Said {
    int status = kExitFailed;
    std::vector<std::string> lines;  // what it told a person, without "pimhost:" nor the pointer to --help
    std::string out;
};

// A command run as the agenda's own step: what it says is kept for the status bar.
Said RunQuietly(const std::wstring& storePath, int (*run)(HostContext&, const ParsedArgs&), const ParsedArgs& args) {
    std::ostringstream out, err;
    std::istringstream in;
    HostContext inner{storePath, out, err, in, HostTerminal()};
    Said said;
    said.status = run(inner, args);
    said.out = out.str();
    std::istringstream told(err.str());
    for (std::string line; std::getline(told, line);) {
        if (line.empty() || line.compare(0, 12, "Try 'pimhost") == 0 || line.compare(0, 6, "Usage:") == 0) continue;
        // "pimhost edit: why" and "pimhost: why" alike.
        if (line.compare(0, 7, "pimhost") == 0) {
            size_t colon = line.find(": ");
            if (colon != std::string::npos && line.find(' ') >= colon) line = line.substr(colon + 2);
        }
        said.lines.push_back(line);
    }
    return said;
}

std::string Reason(const Said& said) { return said.lines.empty() ? std::string("it could not be saved") : said.lines.front(); }

std::wstring Minutes(DATE value) { return pim::FormatDateText(value).substr(0, 16); }

enum class AgendaUi { kWindow, kConsole };

class StoreAgenda : public AgendaActions {
public:
    StoreAgenda(HostContext& context, std::wstring addinPath, AgendaUi ui, ScriptResponder* script)
        : m_context(context), m_store(context.storePath), m_addinPath(std::move(addinPath)), m_ui(ui),
          m_script(script) {}

    // The console agenda, whose keys and screen an add-in run shares.
    void UseConsole(KeySource* keys, const ConsoleLayout& layout) {
        m_keys = keys;
        m_layout = layout;
    }

    bool Load(std::vector<AgendaRow>& rows, std::string& why) override {
        pim::StoreError error;
        if (!m_store.Load(error)) {
            why = win32::ToUtf8(error.message);
            return false;
        }
        std::vector<const pim::Appointment*> items;
        for (const pim::Appointment& a : m_store.Items()) items.push_back(&a);
        std::stable_sort(items.begin(), items.end(),
                         [](const pim::Appointment* a, const pim::Appointment* b) { return a->start < b->start; });
        rows.clear();
        for (const pim::Appointment* a : items) rows.push_back(AgendaRowOf(*a));
        return true;
    }

    bool StoreChanged() override { return !m_store.FileUnchanged(); }

    bool Fill(LONG oid, AppointmentForm& form) override {
        pim::StoreError error;
        if (!m_store.Load(error)) return false;
        const pim::Appointment* a = m_store.Find(oid);
        if (a == nullptr) return false;
        form.subject = a->subject;
        form.location = a->location;
        form.start = Minutes(a->start);
        form.end = Minutes(a->end);
        form.allDay = a->allDay;
        form.recurrence = a->recurring ? win32::FromUtf8(RecurrenceWord(*a)) : std::wstring();
        return true;
    }

    std::string Save(LONG& oid, const AppointmentForm& form) override {
        Words words;
        if (oid == 0) {
            // add, with every field the dialog has.
            words.Option(L"--subject", form.subject);
            words.Option(L"--start", form.start);
            if (!form.end.empty()) words.Option(L"--end", form.end);
            if (!form.location.empty()) words.Option(L"--location", form.location);
            if (form.allDay) words.Flag(L"--all-day");
            if (!form.recurrence.empty()) words.Option(L"--recurring", form.recurrence);
            Said said = RunQuietly(m_context.storePath, RunAddCommand, words.args);
            if (said.status != kExitOk) return Reason(said);
            oid = static_cast<LONG>(std::stoul(said.out));
            return std::string();
        }
        // edit, with what the person changed, so that a new start moves the end as edit does.
        AppointmentForm now;
        if (!Fill(oid, now)) return "The appointment is no longer in the store.";
        words.args.positionals.push_back(std::to_wstring(static_cast<ULONG>(oid)));
        if (form.subject != now.subject) words.Option(L"--subject", form.subject);
        if (form.location != now.location) words.Option(L"--location", form.location);
        if (form.start != now.start) words.Option(L"--start", form.start);
        if (form.end != now.end) words.Option(L"--end", form.end);
        if (form.allDay != now.allDay) words.Flag(form.allDay ? L"--all-day" : L"--no-all-day");
        if (form.recurrence != now.recurrence) {
            if (form.recurrence.empty()) words.Flag(L"--no-recurring");
            else words.Option(L"--recurring", form.recurrence);
        }
        if (words.args.options.empty()) return std::string();
        Said said = RunQuietly(m_context.storePath, RunEditCommand, words.args);
        return said.status == kExitOk ? std::string() : Reason(said);
    }

    std::string Delete(LONG oid) override {
        Words words;
        words.args.positionals.push_back(std::to_wstring(static_cast<ULONG>(oid)));
        Said said = RunQuietly(m_context.storePath, RunDeleteCommand, words.args);
        return said.status == kExitOk ? std::string() : Reason(said);
    }

    std::vector<std::string> RunAddin(HWND calendar, const std::vector<LONG>& selected) override {
        std::string why;
        if (!m_session.Started() && !m_session.Start(m_context.storePath, why)) return {why};
        std::vector<DWORD> oids(selected.begin(), selected.end());
        pim::AppointmentStore before(m_context.storePath);
        pim::StoreError error;
        if (!before.Load(error)) return {win32::ToUtf8(error.message)};
        std::vector<pim::Appointment> picked = SelectedAppointments(before, oids);
        std::vector<std::string> heading;
        for (const pim::Appointment& a : picked)
            heading.push_back("Appointment " + std::to_string(static_cast<ULONG>(a.oid)) + ": " + AppointmentLine(a));

        WindowResponder window;
        std::unique_ptr<ConsoleResponder> console;
        UiResponder* responder = &window;
        if (m_script != nullptr) {
            responder = m_script;
        } else if (m_ui == AgendaUi::kConsole) {
            console = std::make_unique<ConsoleResponder>(*m_keys, m_context.out, m_layout, heading);
            responder = console.get();
        }
        HWND owner = calendar;
        std::unique_ptr<HiddenOwner> hidden;
        if (owner == NULL) {
            hidden = std::make_unique<HiddenOwner>();
            owner = hidden->hwnd;
        }
        std::vector<std::string> lines;
        win32::TakeEscaped();
        // The add-in acts on the first item it is handed.
        AutoDstReasons reasons(m_addinPath, oids.empty() ? nullptr : before.Find(static_cast<LONG>(oids.front())));
        if (console) console->SetDstExplainer(&reasons);
        std::string rule;
        {
            UiDriver driver(owner, *responder, nullptr);
            driver.SetDstExplainer(&reasons);
            if (!m_session.Call(m_addinPath, owner, oids, why)) lines.push_back(why);
            rule = driver.ClosedDstRule();
        }
        if (console) console->Finish();
        std::wstring failed = m_session.LastErrorText();
        if (!failed.empty()) lines.push_back("The object model failed: " + win32::ToUtf8(failed));
        std::string escaped = win32::TakeEscaped();
        if (!escaped.empty()) lines.push_back("Internal error " + escaped);
        pim::AppointmentStore after(m_context.storePath);
        if (!after.Load(error)) {
            lines.push_back(win32::ToUtf8(error.message));
            return lines;
        }
        for (const pim::Appointment& a : picked) {
            const pim::Appointment* now = after.Find(a.oid);
            lines.push_back(ChangeLine(a, now) + DstRuleSuffix(a, now, rule));
        }
        if (picked.empty() && lines.empty())
            lines.push_back(oids.empty() ? "No appointment selected" : "The appointment is no longer in the store");
        return lines;
    }

    std::vector<std::string> Import(const std::wstring& path, bool& ok) override {
        Words words;
        words.args.positionals.push_back(path);
        Said said = RunQuietly(m_context.storePath, RunImportCommand, words.args);
        ok = said.status == kExitOk;
        return said.lines;
    }

    std::vector<std::string> Export(const std::wstring& path, const std::vector<LONG>& oids, bool& ok) override {
        Words words;
        words.args.positionals.push_back(path);
        for (LONG oid : oids) words.args.positionals.push_back(std::to_wstring(static_cast<ULONG>(oid)));
        Said said = RunQuietly(m_context.storePath, RunExportCommand, words.args);
        ok = said.status == kExitOk;
        std::vector<std::string> lines = said.lines;
        if (!said.out.empty()) lines.push_back(said.out.substr(0, said.out.find('\n')));
        return lines;
    }

    std::wstring AddinName() override { return win32::FromUtf8(AddinVersion(m_addinPath).name); }

    std::string AboutText() override {
        ModuleVersion addin = AddinVersion(m_addinPath);
        return "Calendar (pimhost " + std::string(HostVersion()) +
               "), the desktop stand-in of Pocket Outlook's Calendar.\n\nAdd-in: " + addin.name + " " +
               addin.version + "\n" + win32::ToUtf8(m_addinPath) + "\n\nStore: " + win32::ToUtf8(m_context.storePath);
    }

private:
    // The owner of the add-in's windows on a console, as the Calendar's window is on a device.
    struct HiddenOwner {
        HWND hwnd;
        HiddenOwner()
            : hwnd(::CreateWindowExW(0, L"STATIC", L"Calendar", WS_POPUP, 0, 0, 0, 0, NULL, NULL,
                                     ::GetModuleHandleW(NULL), NULL)) {}
        ~HiddenOwner() {
            if (hwnd != NULL) ::DestroyWindow(hwnd);
        }
    };

    std::string RecurrenceWord(const pim::Appointment& a) {
        std::string kind = AgendaRowOf(a).kind;
        for (const char* word : {"daily", "weekly", "monthly", "yearly"})
            if (kind.find(word) != std::string::npos) return word;
        return "weekly";
    }

    HostContext& m_context;
    pim::AppointmentStore m_store;  // as the agenda last read it
    std::wstring m_addinPath;
    AgendaUi m_ui;
    ScriptResponder* m_script;
    KeySource* m_keys = nullptr;
    ConsoleLayout m_layout;
    AddinSession m_session;
};

}  // namespace

int RunAgendaCommand(HostContext& context, const ParsedArgs& args) {
    if (!args.positionals.empty())
        return CommandUsage(context, "agenda", "unexpected word \"" + win32::ToUtf8(args.positionals[0]) + "\"");
    std::wstring ui = args.Value(L"--ui");
    if (!ui.empty() && ui != L"window" && ui != L"console")
        return CommandUsage(context, "agenda", "--ui is window or console, not \"" + win32::ToUtf8(ui) + "\"");
    if (ui.empty()) ui = context.terminal.hasDisplay ? L"window" : context.terminal.stdinIsTerminal ? L"console" : L"";
    if (ui.empty())
        return CommandUsage(context, "agenda", "there is no display and no terminal to show the agenda on");
    if (ui == L"window" && !context.terminal.hasDisplay)
        return CommandUsage(context, "agenda", "--ui window needs a display (DISPLAY)");

    std::vector<ScriptAction> actions;
    std::unique_ptr<ScriptResponder> script;
    if (args.Has(L"--script")) {
        std::string error;
        if (!ReadScript(args.Value(L"--script"), context.in, actions, error))
            return CommandUsage(context, "agenda", error);
        script = std::make_unique<ScriptResponder>(actions, context.err);
    }
    std::wstring addinPath = AddinOption(args);
    if (::GetFileAttributesW(addinPath.c_str()) == INVALID_FILE_ATTRIBUTES)
        return CommandUsage(context, "agenda", "no add-in at " + win32::ToUtf8(addinPath));
    pim::AppointmentStore store(context.storePath);
    pim::StoreError error;
    if (!store.Load(error)) {
        context.err << "pimhost: " << win32::ToUtf8(error.message) << "\n";
        return kExitUsage;
    }

    StoreAgenda agenda(context, addinPath, ui == L"window" ? AgendaUi::kWindow : AgendaUi::kConsole, script.get());
    win32::TakeEscaped();
    if (ui == L"window") {
        AgendaWindow window(agenda);
        if (window.Handle() == NULL) {
            context.err << "pimhost: cannot create the Calendar window\n";
            return kExitFailed;
        }
        window.Run();
    } else {
        std::unique_ptr<KeySource> keys =
            context.terminal.consoleKeys ? MakeConsoleKeySource() : MakeStreamKeySource(context.in);
        ConsoleLayout layout;
        layout.terminal = context.terminal.stdoutIsTerminal;
        layout.columns = context.terminal.columns;
        layout.rows = context.terminal.rows;
        agenda.UseConsole(keys.get(), layout);
        ConsoleAgenda console(agenda, *keys, context.out, layout);
        console.Run();
    }
    std::string escaped = win32::TakeEscaped();
    if (!escaped.empty()) {
        context.err << "pimhost: internal error " << escaped << "\n";
        return kExitFailed;
    }
    if (script != nullptr && script->ReportUnused()) return kExitUnscripted;
    return kExitOk;
}

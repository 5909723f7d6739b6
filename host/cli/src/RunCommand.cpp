// run: the add-in's command, called as Pocket Outlook calls it, with its windows answered
// by a script, a person at the console or a person at the display.
#include "AppointmentText.h"
#include "Commands.h"
#include "Standin.h"

#include "host/ui/CalendarWindow.h"
#include "host/ui/ConsoleResponder.h"
#include "host/ui/Script.h"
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

int Usage(HostContext& context, const std::string& message) {
    context.err << "pimhost run: " << message << "\nTry 'pimhost run --help'.\n";
    return kExitUsage;
}

// Far above any script a person writes; keeps a wrong file from filling memory.
const ULONGLONG kLargestScript = 64ULL * 1024 * 1024;

struct Fault {
    std::wstring operation;
    HRESULT status;
};

// What the Calendar window lists: the selected appointments as the store has them.
std::vector<std::wstring> CalendarLines(const pim::AppointmentStore& store, const std::vector<DWORD>& oids) {
    std::vector<std::wstring> lines;
    for (DWORD oid : oids) {
        const pim::Appointment* a = store.Find(static_cast<LONG>(oid));
        lines.push_back(a ? pim::FormatDateText(a->start).substr(0, 16) + L"  " + a->subject
                          : L"(no appointment " + std::to_wstring(oid) + L")");
    }
    if (oids.empty()) lines.push_back(L"(nothing selected)");
    return lines;
}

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

    std::wstring addinPath =
        args.Has(L"--addin") ? win32::FullPath(args.Value(L"--addin")) : win32::ModuleFolder() + L"\\Tarvix.dll";
    if (::GetFileAttributesW(addinPath.c_str()) == INVALID_FILE_ATTRIBUTES)
        return Usage(context, "no add-in at " + win32::ToUtf8(addinPath));

    // A malformed store stops the run before anything is loaded.
    pim::AppointmentStore store(context.storePath);
    pim::StoreError storeError;
    if (!store.Load(storeError)) {
        context.err << "pimhost: " << win32::ToUtf8(storeError.message) << "\n";
        return kExitUsage;
    }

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

    std::unique_ptr<KeySource> keys;
    std::unique_ptr<UiResponder> responder;
    ScriptResponder* script = nullptr;
    if (ui == L"script") {
        auto scripted = std::make_unique<ScriptResponder>(actions, context.err);
        script = scripted.get();
        responder = std::move(scripted);
    } else if (ui == L"console") {
        keys = context.terminal.consoleKeys ? MakeConsoleKeySource() : MakeStreamKeySource(context.in);
        responder = std::make_unique<ConsoleResponder>(*keys, context.out);
    } else {
        responder = std::make_unique<WindowResponder>();
    }

    CalendarWindow calendarWindow(CalendarLines(store, oids));
    HWND calendar = calendarWindow.Handle();
    if (calendar == NULL) {
        context.err << "pimhost: cannot create the Calendar window\n";
        return kExitFailed;
    }
    int status = kExitOk;
    {
        win32::TakeEscaped();  // an earlier run's is no failure of this one
        UiDriver driver(calendar, *responder, ui == L"console" ? nullptr : &context.out);
        HMODULE addin = ::LoadLibraryW(addinPath.c_str());
        PFN_CePimCommand command = nullptr;
        if (addin == NULL) {
            context.err << "pimhost: cannot load the add-in " << win32::ToUtf8(addinPath) << " (error "
                        << ::GetLastError() << ")\n";
            status = kExitUsage;
        } else {
            command = reinterpret_cast<PFN_CePimCommand>(reinterpret_cast<void*>(::GetProcAddress(addin, "CePimCommand")));
            if (command == nullptr) {
                context.err << "pimhost: the add-in " << win32::ToUtf8(addinPath) << " has no export CePimCommand\n";
                status = kExitUsage;
            }
        }
        if (command != nullptr) {
            std::vector<HANDLE> items;
            for (DWORD oid : oids) items.push_back(reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(oid)));
            command(calendar, kAppointmentItemKind, static_cast<UINT>(items.size()), items.empty() ? NULL : items.data(),
                    NULL);
        }
        if (addin != NULL) ::FreeLibrary(addin);
        if (status == kExitOk) {
            bool unused = script != nullptr && script->ReportUnused();
            if (driver.Unscripted() || unused) status = kExitUnscripted;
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
        driver.WriteDone();
        if (ui == L"console") context.out << "\n(done)\n";
    }
    return status;
}

/*
 * Takes one command line from its words to an exit status. Options before the command are read
 * first, then the command's row is found in the table, its words are parsed if the row asks for
 * that, and the handler runs with a context holding the store path and the caller's streams. Help
 * is answered before a store is chosen, so it works whatever store was named. The outermost
 * HostMain turns a failure that escapes all this into a message and a status.
 */
#include "host/cli/HostMain.h"

#include "CommandTable.h"

#include "pim/store/AppointmentStore.h"
#include "win32/Guard.h"
#include "win32/Path.h"
#include "win32/Utf8.h"

#include <windows.h>

#include <ostream>

namespace {

// The store a command works on: the one named, else the default one. An empty name is no
// name: taking the default for it would change a store that the user did not mean.
bool ChooseStore(HostContext& context, bool named, const std::wstring& path) {
    if (named && path.empty()) {
        context.err << "pimhost: --store needs a FILE; an empty name names no store\n";
        return false;
    }
    // The default path is worked out only when no store was named. The handlers get the result of
    // FullPath, not the text as typed.
    context.storePath = win32::FullPath(named ? path : pim::DefaultStorePath());
    return true;
}

}  // namespace

HostTerminal DefaultHostTerminal() {
    HostTerminal terminal;
    WCHAR display[256] = L"";
    // An empty DISPLAY counts as no display, the same as one that is not set.
    terminal.hasDisplay = ::GetEnvironmentVariableW(L"DISPLAY", display, 256) > 0 && display[0] != L'\0';
    return terminal;
}

int HostMain(const std::vector<std::wstring>& args, std::ostream& out, std::ostream& err, std::istream& in) {
    return HostMain(args, out, err, in, DefaultHostTerminal());
}

namespace {

int RunCommandLine(const std::vector<std::wstring>& args, std::ostream& out, std::ostream& err, std::istream& in,
                   const HostTerminal& terminal) {
    // The context keeps references to the caller's streams, so it must not outlive this call.
    HostContext context{std::wstring(), out, err, in, terminal};
    size_t next = 0;
    std::wstring storePath;
    bool storeNamed = false;
    // Options before the command.
    while (next < args.size() && !args[next].empty() && args[next][0] == L'-') {
        const std::wstring& word = args[next];
        if (word == L"--help" || word == L"-h") {
            WriteUsage(out);
            return kExitOk;
        }
        // The word after --store is taken as it is, and a later --store replaces an earlier one.
        // An empty value still counts as named, so that ChooseStore can refuse it.
        if (word == L"--store" && next + 1 < args.size()) {
            storePath = args[next + 1];
            storeNamed = true;
            next += 2;
        } else if (word.compare(0, 8, L"--store=") == 0) {
            storePath = word.substr(8);
            storeNamed = true;
            next += 1;
        } else {
            // A bare --store gets here only as the last word, which is why the hint about the
            // missing file is added.
            err << "pimhost: unknown option " << win32::ToUtf8(word) << (word == L"--store" ? " (needs a FILE)" : "")
                << "\n";
            WriteUsage(err);
            return kExitUsage;
        }
    }
    if (next >= args.size()) {
        WriteUsage(err);
        return kExitUsage;
    }
    std::wstring name = args[next];
    std::vector<std::wstring> rest(args.begin() + next + 1, args.end());
    if (name == L"help") {
        WriteUsage(out);
        return kExitOk;
    }

    for (const Command& command : Commands()) {
        if (name != command.name) continue;
        // These handlers get their words unparsed, so help has to be looked for here, at any
        // position. A --store among their words is not picked up; for them it goes before the
        // command.
        if (command.runWords != nullptr) {
            for (const std::wstring& word : rest) {
                if (word == L"--help" || word == L"-h") {
                    out << command.help;
                    return kExitOk;
                }
            }
            if (!ChooseStore(context, storeNamed, storePath)) return kExitUsage;
            return command.runWords(context, rest);
        }
        ParsedArgs parsed;
        std::string error;
        if (!ParseArgs(rest, command.options, parsed, error)) {
            err << "pimhost " << win32::ToUtf8(name) << ": " << error << "\nTry 'pimhost " << win32::ToUtf8(name)
                << " --help'.\n";
            return kExitUsage;
        }
        // Tested after parsing, so an unknown option is reported even when help was asked for as
        // well.
        if (parsed.help) {
            out << command.help << kStoreHelp;
            return kExitOk;
        }
        // A store named after the command overrides one named before it.
        if (parsed.Has(L"--store")) {
            storePath = parsed.Value(L"--store");
            storeNamed = true;
        }
        if (!ChooseStore(context, storeNamed, storePath)) return kExitUsage;
        return command.run(context, parsed);
    }
    err << "pimhost: unknown command \"" << win32::ToUtf8(name) << "\"\n";
    WriteUsage(err);
    return kExitUsage;
}

}  // namespace

int HostMain(const std::vector<std::wstring>& args, std::ostream& out, std::ostream& err, std::istream& in,
             const HostTerminal& terminal) {
    // Failure is the starting value, so success is reported only if the command line ran to its
    // end and returned it.
    int status = kExitFailed;
    if (!win32::Guarded("the command line", [&] { status = RunCommandLine(args, out, err, in, terminal); })) {
        err << "pimhost: internal error " << win32::TakeEscaped() << "\n";
        // Set again so that the status is a failure whatever the guarded call had stored.
        status = kExitFailed;
    }
    return status;
}

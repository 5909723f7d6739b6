#include "host/cli/HostMain.h"

#include "CommandTable.h"
#include "Version.h"

#include "host/ui/TerminalText.h"
#include "pim/store/AppointmentStore.h"
#include "win32/Guard.h"
#include "win32/Module.h"
#include "win32/Path.h"
#include "win32/TimeZones.h"
#include "win32/Utf8.h"

#include <windows.h>

#include <algorithm>
#include <ostream>

HostTerminal DefaultHostTerminal() {
    HostTerminal terminal;
    WCHAR display[256] = L"";
    // An empty DISPLAY counts as no display, the same as one that is not set.
    terminal.hasDisplay = ::GetEnvironmentVariableW(L"DISPLAY", display, 256) > 0 && display[0] != L'\0';
    return terminal;
}

int CommandUsage(HostContext& context, const std::string& command, const std::string& message) {
    context.err << "pimhost " << command << ": " << message << "\nTry 'pimhost " << command << " --help'.\n";
    return kExitUsage;
}

std::string TimeZoneDataText() {
    const std::wstring version = win32::TimeZoneDataVersion();
    return version.empty() ? "the platform's own records (not made from tzdata)"
                           : "tzdata " + win32::ToUtf8(version) + " (the IANA time-zone database)";
}

std::string UserPath(const std::wstring& path) {
    // Only Wine's drive of the Unix root holds what a person typed as a Unix path; a
    // Windows path (the default store's) stays as it is.
    const bool onRoot = path.size() > 3 && (path[0] == L'Z' || path[0] == L'z') && path[1] == L':' && path[2] == L'\\';
    if (!onRoot) return win32::ToUtf8(path);
    // Wine's own mapping, where there is one: a Windows kernel32 has no such export.
    using UnixName = char*(CDECL*)(LPCWSTR);
    HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
    auto unixName = reinterpret_cast<UnixName>(
        reinterpret_cast<void*>(kernel ? ::GetProcAddress(kernel, "wine_get_unix_file_name") : nullptr));
    if (unixName == nullptr) return win32::ToUtf8(path);
    char* name = unixName(path.c_str());
    if (name == nullptr) {
        // Wine maps only what exists but the last name: the rest of a path into folders yet
        // to be made follows the Unix form of the part that exists.
        const size_t slash = path.find_last_of(L'\\');
        if (slash <= 2 || slash + 1 >= path.size()) return win32::ToUtf8(path);
        const std::string folder = UserPath(path.substr(0, slash));
        if (folder.compare(0, 2, "Z:") == 0 || folder.compare(0, 2, "z:") == 0) return win32::ToUtf8(path);
        return folder + (folder.back() == '/' ? "" : "/") + win32::ToUtf8(path.substr(slash + 1));
    }
    std::string text = name;
    ::HeapFree(::GetProcessHeap(), 0, name);
    return text;
}

std::string StoreErrorText(const HostContext& context, const pim::StoreError& error) {
    std::string text = win32::ToUtf8(error.message);
    const std::string windows = win32::ToUtf8(context.storePath), shown = UserPath(context.storePath);
    for (size_t at = text.find(windows); at != std::string::npos; at = text.find(windows, at + shown.size()))
        text.replace(at, windows.size(), shown);
    return text;
}

bool StoreFolderMissing(HostContext& context) {
    size_t slash = context.storePath.find_last_of(L"\\/");
    if (slash == std::wstring::npos || win32::SamePath(context.storePath, win32::FullPath(pim::DefaultStorePath())))
        return false;
    std::wstring folder = context.storePath.substr(0, slash);
    DWORD attributes = ::GetFileAttributesW(folder.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
    context.err << "pimhost: no store at " << UserPath(context.storePath) << ": the folder " << UserPath(folder)
                << " does not exist\n";
    return true;
}

std::wstring AddinOption(const ParsedArgs& args) {
    return args.Has(L"--addin") ? win32::FullPath(args.Value(L"--addin")) : win32::ModuleFolder() + L"\\Tarvix.dll";
}

int HostMain(const std::vector<std::wstring>& args, std::ostream& out, std::ostream& err, std::istream& in) {
    return HostMain(args, out, err, in, DefaultHostTerminal());
}

namespace {

const Command* FindCommand(const std::wstring& name) {
    for (const Command& command : Commands())
        if (name == command.name) return &command;
    return nullptr;
}

// An unknown command, with the one it most likely meant.
int UnknownCommand(std::ostream& err, const std::wstring& name) {
    std::vector<std::wstring> names;
    for (const Command& command : Commands()) names.push_back(command.name);
    std::wstring nearest = NearestMatch(name, names);
    err << "pimhost: unknown command \"" << win32::ToUtf8(name) << "\""
        << (nearest.empty() ? std::string() : "; did you mean \"" + win32::ToUtf8(nearest) + "\"?") << "\n";
    WriteUsage(err);
    return kExitUsage;
}

int WriteVersion(std::ostream& out) {
    ModuleVersion addin = AddinVersion(win32::ModuleFolder() + L"\\Tarvix.dll");
    out << "pimhost " << HostVersion() << ", the Calendar host of Tarvix; time zones: " << TimeZoneDataText() << "\n"
        << addin.name << " " << (addin.version.empty() ? std::string("(not found)") : addin.version) << "\n";
    return kExitOk;
}

int StoreNeedsFile(std::ostream& err, const std::string& where) {
    err << "pimhost" << where << ": option --store needs a FILE\n";
    return kExitUsage;
}

int RunCommandLine(const std::vector<std::wstring>& args, std::ostream& out, std::ostream& err, std::istream& in,
                   const HostTerminal& terminal) {
    HostContext context{std::wstring(), out, err, in, terminal};
    size_t next = 0;
    std::wstring storePath;
    // Options before the command.
    while (next < args.size() && !args[next].empty() && args[next][0] == L'-') {
        const std::wstring& word = args[next];
        if (word == L"--help" || word == L"-h") {
            WriteUsage(out);
            return kExitOk;
        }
        if (word == L"--version") return WriteVersion(out);
        if (word == L"--store") {
            if (next + 1 >= args.size() || args[next + 1].empty() || args[next + 1][0] == L'-')
                return StoreNeedsFile(err, "");
            storePath = args[next + 1];
            next += 2;
        } else if (word.compare(0, 8, L"--store=") == 0) {
            storePath = word.substr(8);
            if (storePath.empty()) return StoreNeedsFile(err, "");
            next += 1;
        } else {
            err << "pimhost: unknown option " << win32::ToUtf8(word) << "\n";
            WriteUsage(err);
            return kExitUsage;
        }
    }
    if (next >= args.size()) {
        if (!storePath.empty() && FindCommand(storePath) != nullptr) {
            err << "pimhost: option --store needs a FILE before the command (it took \"" << win32::ToUtf8(storePath)
                << "\")\n";
            return kExitUsage;
        }
        // A person with a screen or a terminal gets the Calendar itself.
        if (!terminal.hasDisplay && !terminal.stdinIsTerminal) {
            WriteUsage(err);
            return kExitUsage;
        }
    }
    std::wstring name = next < args.size() ? args[next] : std::wstring(L"agenda");
    std::vector<std::wstring> rest(args.begin() + std::min(next + 1, args.size()), args.end());
    if (name == L"help") {
        if (rest.empty()) {
            WriteUsage(out);
            return kExitOk;
        }
        const Command* asked = FindCommand(rest[0]);
        if (asked == nullptr) return UnknownCommand(err, rest[0]);
        WriteHelp(*asked, out);
        return kExitOk;
    }

    const Command* command = FindCommand(name);
    if (command == nullptr) return UnknownCommand(err, name);
    std::string where = " " + win32::ToUtf8(name);
    ParsedArgs parsed;
    std::string error;
    if (!ParseArgs(rest, command->options, parsed, error)) return CommandUsage(context, win32::ToUtf8(name), error);
    if (parsed.help) {
        WriteHelp(*command, out);
        return kExitOk;
    }
    if (parsed.Has(L"--store")) {
        storePath = parsed.Value(L"--store");
        if (storePath.empty()) return StoreNeedsFile(err, where);
    }
    context.storePath = win32::FullPath(storePath.empty() ? pim::DefaultStorePath() : storePath);
    return command->run(context, parsed);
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

// The commands of the host. Each gets the parsed words after its name.
#pragma once

#include "host/cli/CommandLine.h"
#include "host/cli/HostMain.h"
#include "pim/store/AppointmentStore.h"

#include <iosfwd>
#include <string>
#include <vector>

struct HostContext {
    std::wstring storePath;  // the store every command works on
    std::ostream& out;
    std::ostream& err;
    std::istream& in;
    HostTerminal terminal;
};

// Exit statuses shared by the commands. kExitRefused: a run in which the add-in showed an
// error message and changed nothing.
enum HostExit {
    kExitOk = 0,
    kExitFailed = 1,
    kExitUsage = 2,
    kExitUnscripted = 3,
    kExitRefused = 4,
    kExitInterrupted = 130
};

// A mistake in the words of a command: says why and where the help is; the usage status.
int CommandUsage(HostContext& context, const std::string& command, const std::string& message);
// The release of the IANA database that the platform's time zones come from, in words.
std::string TimeZoneDataText();
// A path as the person would have typed it: on Wine's drive of the Unix root its Unix
// form (Z:\tmp\a is /tmp/a), else as it is.
std::string UserPath(const std::wstring& path);
// The store's message for a person, its path as UserPath gives it.
std::string StoreErrorText(const HostContext& context, const pim::StoreError& error);
// The store's path is in a folder that does not exist (a mistyped --store), with the
// message written; the default store's folder is made on first use.
bool StoreFolderMissing(HostContext& context);
// The add-in --addin names, else Tarvix.dll beside pimhost.exe; in full.
std::wstring AddinOption(const ParsedArgs& args);

int RunAddCommand(HostContext& context, const ParsedArgs& args);
int RunShowCommand(HostContext& context, const ParsedArgs& args);
int RunListCommand(HostContext& context, const ParsedArgs& args);
int RunEditCommand(HostContext& context, const ParsedArgs& args);
int RunDeleteCommand(HostContext& context, const ParsedArgs& args);
int RunRunCommand(HostContext& context, const ParsedArgs& args);
int RunImportCommand(HostContext& context, const ParsedArgs& args);
int RunExportCommand(HostContext& context, const ParsedArgs& args);
int RunSettingsCommand(HostContext& context, const ParsedArgs& args);
int RunAgendaCommand(HostContext& context, const ParsedArgs& args);

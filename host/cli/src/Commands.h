// The commands of the host. Each gets the parsed words after its name.
#pragma once

#include "host/cli/CommandLine.h"
#include "host/cli/HostMain.h"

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

// Exit statuses shared by the commands.
enum HostExit { kExitOk = 0, kExitFailed = 1, kExitUsage = 2, kExitUnscripted = 3 };

int RunAddCommand(HostContext& context, const ParsedArgs& args);
int RunShowCommand(HostContext& context, const ParsedArgs& args);
int RunListCommand(HostContext& context, const ParsedArgs& args);
int RunEditCommand(HostContext& context, const ParsedArgs& args);
int RunDeleteCommand(HostContext& context, const ParsedArgs& args);
int RunRunCommand(HostContext& context, const ParsedArgs& args);
// import FILE.ics and export FILE.ics [OID...] read their words themselves.
int RunImportCommand(HostContext& context, const std::vector<std::wstring>& words);
int RunExportCommand(HostContext& context, const std::vector<std::wstring>& words);

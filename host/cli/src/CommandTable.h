// Every command of the host: its name, its help, its options and what runs it.
#pragma once

#include "Commands.h"

#include <iosfwd>
#include <vector>

struct Command {
    const wchar_t* name;
    const char* summary;
    const char* help;  // the full --help text, but for the --store line that every command taking it shares
    std::vector<OptionSpec> options;
    int (*run)(HostContext&, const ParsedArgs&);

    bool TakesStore() const;
};

// The option that commands working on the store take, as their help shows it.
extern const char kStoreHelp[];

// In the order the usage lists them.
const std::vector<Command>& Commands();
// The --help text of the command with this name.
const char* CommandHelp(const wchar_t* name);
// The program's usage: the commands with their summaries, and the common option.
void WriteUsage(std::ostream& stream);
// A command's --help.
void WriteHelp(const Command& command, std::ostream& stream);

// The host as a user runs it, for the tests of the host and of the add-in through it:
// HostMain in this process, or pimhost.exe in a process of its own.
#pragma once

#include "host/cli/HostMain.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

struct HostResult {
    int status = -1;
    std::string out;  // UTF-8
    std::string err;
};

// HostMain in this process; no display and no terminal unless the test says so, whatever
// the machine has.
HostResult RunHost(const std::vector<std::wstring>& args, const std::string& input = std::string(),
                   const HostTerminal& terminal = HostTerminal());

// pimhost.exe (beside this test) in a child process of its own, with no standard input;
// its output goes through files in scratch, a folder that outlives every child started.
HostResult RunExe(const std::vector<std::wstring>& args, const std::wstring& scratch);

// One JSON value per line; a line that is not JSON fails the test.
std::vector<nlohmann::json> JsonLines(const std::string& text);

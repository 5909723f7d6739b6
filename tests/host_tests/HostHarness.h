// Runs the host in-process and reads what it wrote.
#pragma once

#include "TempFolder.h"

#include "host/cli/HostMain.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

struct HostResult {
    int status = -1;
    std::string out;
    std::string err;
};

// No display and no terminal unless the test says so, whatever the machine has.
HostResult RunHost(const std::vector<std::wstring>& args, const std::string& input = std::string(),
                   const HostTerminal& terminal = HostTerminal());

// One JSON value per line of the text.
std::vector<nlohmann::json> JsonLines(const std::string& text);


// The fixture add-in beside the test executable.
std::wstring FixturePath();

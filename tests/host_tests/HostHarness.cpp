#include "HostHarness.h"

#include "win32/Module.h"

#include <windows.h>

#include <sstream>

HostResult RunHost(const std::vector<std::wstring>& args, const std::string& input, const HostTerminal& terminal) {
    std::ostringstream out, err;
    std::istringstream in(input);
    HostResult result;
    result.status = HostMain(args, out, err, in, terminal);
    result.out = out.str();
    result.err = err.str();
    return result;
}

std::vector<nlohmann::json> JsonLines(const std::string& text) {
    std::vector<nlohmann::json> values;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line))
        if (!line.empty()) values.push_back(nlohmann::json::parse(line));
    return values;
}

std::wstring FixturePath() { return win32::ModuleFolder() + L"\\host_fixture.dll"; }

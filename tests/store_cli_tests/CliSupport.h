// The host as a user runs it: in-process through HostMain, or as pimhost.exe processes.
#pragma once

#include "TempFolder.h"

#include <windows.h>

#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <vector>

struct CliResult {
    int status = -1;
    std::string out;
    std::string err;
};

// HostMain in this process, with no display and no terminal.
CliResult RunHost(const std::vector<std::wstring>& args);

// The same with keys on standard input, as a terminal sends them; the first time the host
// waits for a key, meanwhile runs first (while a dialog is open, for run --ui console).
CliResult RunHostWithKeys(const std::vector<std::wstring>& args, const std::string& keys,
                          const std::function<void()>& meanwhile);

// pimhost.exe (beside this test) in a child process of its own, with no standard input;
// its output goes through files in scratch, a folder that outlives every child started.
CliResult RunExe(const std::vector<std::wstring>& args, const std::wstring& scratch);

// One JSON value per line; a line that is not JSON fails the test.
std::vector<nlohmann::json> JsonLines(const std::string& text);


std::string Narrow(const std::wstring& text);  // UTF-8
bool Contains(const std::string& text, const std::string& part);

// The transcript's line for the add-in's message after a save that failed, answered OK.
nlohmann::json FailedToChangeMessage();

// The script of a correction: Tokyo, both daylight-saving boxes off, OK; then the answer
// to one message box, if any comes.
std::string CorrectToTokyoScript(bool answerOneMessage);

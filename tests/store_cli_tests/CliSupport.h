// What the tests of the store's faults share: the script and the message of a failed change.
#pragma once

#include "HostRun.h"
#include "TempFolder.h"

#include "win32/Utf8.h"

#include <windows.h>

#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <vector>

// HostMain in this process with keys on standard input, as a terminal sends them; the
// first time the host waits for a key, meanwhile runs first (while a dialog is open, for
// run --ui console).
HostResult RunHostWithKeys(const std::vector<std::wstring>& args, const std::string& keys,
                           const std::function<void()>& meanwhile);

bool Contains(const std::string& text, const std::string& part);

// The transcript's line for the add-in's message after a save that failed, answered OK.
nlohmann::json FailedToChangeMessage();

// The script of a correction: Tokyo, both daylight-saving boxes off, OK; then the answer
// to one message box, if any comes.
std::string CorrectToTokyoScript(bool answerOneMessage);

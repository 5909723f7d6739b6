// What the tests of the store's faults share: the script and the message of a failed change.
#pragma once

#include "HostRun.h"
#include "TempFolder.h"

#include "win32/Utf8.h"

#include <windows.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

bool Contains(const std::string& text, const std::string& part);

// The transcript's line for the add-in's message after a save that failed, answered OK.
nlohmann::json FailedToChangeMessage();

// The script of a correction: Tokyo, both daylight-saving boxes off, OK; then the answer
// to one message box, if any comes.
std::string CorrectToTokyoScript(bool answerOneMessage);

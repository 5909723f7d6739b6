// The host tests' fixture add-in, and the host run in-process and as pimhost.exe.
#pragma once

#include "TempFolder.h"

#include "HostRun.h"
#include "UiRecorder.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

// The fixture add-in beside the test executable.
std::wstring FixturePath();

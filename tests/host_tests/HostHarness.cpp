/*
 * Finds the fixture add-in in the folder win32::ModuleFolder() gives.
 */
#include "HostHarness.h"

#include "win32/Module.h"

#include <windows.h>


std::wstring FixturePath() { return win32::ModuleFolder() + L"\\host_fixture.dll"; }

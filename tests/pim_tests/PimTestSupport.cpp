/*
 * Builds the JSON text of a store around given appointments, and starts this test program again as
 * a child process.
 */
#include "PimTestSupport.h"

#include "win32/Module.h"

#include <gtest/gtest.h>

std::string StoreText(const std::string& appointments, const std::string& topMembers) {
    // A topMembers that is not empty must end with its own comma.
    return "{\n  \"format\": \"tarvix-pim-store\",\n  \"version\": 1,\n" + topMembers + "  \"appointments\": [" +
           appointments + "]\n}\n";
}

HANDLE StartSelf(const std::wstring& arguments) {
    std::wstring self = win32::ModulePath();
    std::wstring commandLine = L"\"" + self + L"\" " + arguments;
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    // CreateProcessW may write into the command line, so it gets a writable buffer.
    if (!CreateProcessW(self.c_str(), &commandLine[0], NULL, NULL, FALSE, 0, NULL, NULL, &startup, &process))
        return NULL;
    // The process handle passes to the caller, who must close it.
    CloseHandle(process.hThread);
    return process.hProcess;
}

// pimhost.exe itself: its arguments and its standard output, UTF-8 through a pipe.
#include "HostHarness.h"

#include "win32/Module.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace {

struct Process {
    DWORD status = 0xFFFFFFFF;
    std::string out;
};

std::wstring Quote(const std::wstring& word) { return L"\"" + word + L"\""; }

Process RunExe(const std::vector<std::wstring>& args) {
    std::wstring command = Quote(win32::ModuleFolder() + L"\\pimhost.exe");
    for (const std::wstring& a : args) command += L" " + Quote(a);

    SECURITY_ATTRIBUTES inherit = {sizeof inherit, NULL, TRUE};
    HANDLE readEnd, writeEnd;
    ::CreatePipe(&readEnd, &writeEnd, &inherit, 0);
    ::SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
    startup.hStdInput = NULL;
    PROCESS_INFORMATION process = {};
    Process result;
    if (::CreateProcessW(NULL, &command[0], NULL, NULL, TRUE, 0, NULL, NULL, &startup, &process)) {
        ::CloseHandle(writeEnd);
        char buffer[4096];
        DWORD got;
        while (::ReadFile(readEnd, buffer, sizeof buffer, &got, NULL) && got > 0) result.out.append(buffer, got);
        ::WaitForSingleObject(process.hProcess, INFINITE);
        ::GetExitCodeProcess(process.hProcess, &result.status);
        ::CloseHandle(process.hThread);
        ::CloseHandle(process.hProcess);
    } else {
        ::CloseHandle(writeEnd);
    }
    ::CloseHandle(readEnd);
    return result;
}

}  // namespace

TEST(Executable, WritesUtf8AndReturnsTheStatus) {
    TempFolder folder;
    std::wstring store = folder.File(L"store.json");
    Process added = RunExe({L"--store", store, L"add", L"--subject", L"Z\u00FCrich \u6771\u4EAC", L"--start",
                            L"2024-03-05 09:00"});
    EXPECT_EQ(added.status, 0u);
    EXPECT_EQ(added.out, "1\n");
    Process shown = RunExe({L"--store", store, L"show", L"1"});
    EXPECT_EQ(shown.status, 0u);
    EXPECT_NE(shown.out.find(u8"\"subject\":\"Zürich 東京\""), std::string::npos) << shown.out;
    Process refused = RunExe({L"--store", store, L"show", L"2"});
    EXPECT_EQ(refused.status, 2u);
    EXPECT_NE(refused.out.find("no appointment with identifier 2"), std::string::npos) << refused.out;
}

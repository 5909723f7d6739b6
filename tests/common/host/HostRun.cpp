#include "HostRun.h"

#include "TempFolder.h"

#include "win32/Error.h"
#include "win32/Module.h"
#include "win32/Utf8.h"

#include <gtest/gtest.h>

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

namespace {

std::wstring Quote(const std::wstring& word) {
    // Enough for the words the tests pass: no quotes or trailing backslashes inside.
    return L"\"" + word + L"\"";
}

// Far beyond any run of the host a test makes (seconds), far below CTest's timeout.
const DWORD kLongestHostRun = 90 * 1000;

HANDLE InheritableFile(const std::wstring& path) {
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, NULL, TRUE};
    return ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit,
                         CREATE_NEW, FILE_ATTRIBUTE_NORMAL, NULL);
}

}  // namespace

HostResult RunExe(const std::vector<std::wstring>& args, const std::wstring& scratch) {
    std::wstring command = Quote(win32::ModuleFolder() + L"\\pimhost.exe");
    for (const std::wstring& a : args) command += L" " + Quote(a);
    // A child inherits every inheritable handle of this process, also those made for
    // children that other threads start meanwhile: the names are never reused, and the
    // files may be deleted while a stray copy of a handle is still open.
    static LONG s_serial = 0;
    std::wstring serial = std::to_wstring(::InterlockedIncrement(&s_serial));
    std::wstring outPath = scratch + L"\\stdout-" + serial + L".txt", errPath = scratch + L"\\stderr-" + serial + L".txt";
    HANDLE out = InheritableFile(outPath), err = InheritableFile(errPath);
    HostResult result;
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = NULL;
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION process = {};
    BOOL started = FALSE;
    DWORD startError = ERROR_SUCCESS;
    // Under a machine's full load Wine has been seen to refuse a start now and then; the
    // child never ran, so one more try changes nothing it would have done.
    for (int attempt = 0; attempt < 2 && !started; ++attempt) {
        if (attempt > 0) ::Sleep(100);
        started = out != INVALID_HANDLE_VALUE && err != INVALID_HANDLE_VALUE &&
                  ::CreateProcessW(NULL, &command[0], NULL, NULL, TRUE, 0, NULL, NULL, &startup, &process);
        if (!started) startError = ::GetLastError();
    }
    if (out != INVALID_HANDLE_VALUE) ::CloseHandle(out);
    if (err != INVALID_HANDLE_VALUE) ::CloseHandle(err);
    bool gaveUp = false;
    if (started) {
        // A host that waits for a window no one answers fails its test, well before CTest's
        // timeout would end the whole executable.
        gaveUp = ::WaitForSingleObject(process.hProcess, kLongestHostRun) == WAIT_TIMEOUT;
        if (gaveUp) {
            ::TerminateProcess(process.hProcess, 1);
            ::WaitForSingleObject(process.hProcess, INFINITE);
        }
        DWORD code = 0;
        ::GetExitCodeProcess(process.hProcess, &code);
        result.status = gaveUp ? -1 : static_cast<int>(code);
        ::CloseHandle(process.hThread);
        ::CloseHandle(process.hProcess);
    }
    result.out = ReadFileBytes(outPath);
    result.err = ReadFileBytes(errPath);
    if (gaveUp) {
        result.err += "gave up waiting for the host after " + std::to_string(kLongestHostRun / 1000) + " s\n";
        ADD_FAILURE() << "gave up waiting for pimhost.exe " << win32::ToUtf8(command) << " after "
                      << kLongestHostRun / 1000 << " s";
    }
    if (!started) {
        result.err += "the host could not be started: " + win32::ToUtf8(win32::SystemMessage(startError)) + "\n";
    }
    ::DeleteFileW(outPath.c_str());
    ::DeleteFileW(errPath.c_str());
    return result;
}

std::vector<nlohmann::json> JsonLines(const std::string& text) {
    std::vector<nlohmann::json> values;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty()) continue;
        nlohmann::json value = nlohmann::json::parse(line, nullptr, false);
        EXPECT_FALSE(value.is_discarded()) << line;
        values.push_back(value);
    }
    return values;
}


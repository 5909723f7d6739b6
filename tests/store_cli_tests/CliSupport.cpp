#include "CliSupport.h"

#include "host/cli/HostMain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

CliResult RunHost(const std::vector<std::wstring>& args) {
    std::ostringstream out, err;
    std::istringstream in;
    CliResult result;
    result.status = HostMain(args, out, err, in, HostTerminal());
    result.out = out.str();
    result.err = err.str();
    return result;
}

namespace {

// Hands out the keys, but only once meanwhile has run, at the first read.
class KeysAfter : public std::streambuf {
public:
    KeysAfter(const std::string& keys, const std::function<void()>& meanwhile) : m_keys(keys), m_meanwhile(meanwhile) {}

protected:
    int_type underflow() override {
        if (m_meanwhile) {
            m_meanwhile();
            m_meanwhile = nullptr;
            setg(&m_keys[0], &m_keys[0], &m_keys[0] + m_keys.size());
        }
        return gptr() < egptr() ? traits_type::to_int_type(*gptr()) : traits_type::eof();
    }

private:
    std::string m_keys;
    std::function<void()> m_meanwhile;
};

}  // namespace

CliResult RunHostWithKeys(const std::vector<std::wstring>& args, const std::string& keys,
                          const std::function<void()>& meanwhile) {
    std::ostringstream out, err;
    KeysAfter keySource(keys.empty() ? std::string(1, '\0') : keys, meanwhile);
    std::istream in(&keySource);
    CliResult result;
    result.status = HostMain(args, out, err, in, HostTerminal());
    result.out = out.str();
    result.err = err.str();
    return result;
}

namespace {

std::wstring Quote(const std::wstring& word) {
    // Enough for the words the tests pass: no quotes or trailing backslashes inside.
    return L"\"" + word + L"\"";
}

std::wstring ExeFolder() {
    WCHAR self[MAX_PATH];
    std::wstring path(self, ::GetModuleFileNameW(NULL, self, MAX_PATH));
    return path.substr(0, path.find_last_of(L'\\'));
}

HANDLE InheritableFile(const std::wstring& path) {
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, NULL, TRUE};
    return ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit,
                         CREATE_NEW, FILE_ATTRIBUTE_NORMAL, NULL);
}

}  // namespace

CliResult RunExe(const std::vector<std::wstring>& args, const std::wstring& scratch) {
    std::wstring command = Quote(ExeFolder() + L"\\pimhost.exe");
    for (const std::wstring& a : args) command += L" " + Quote(a);
    // A child inherits every inheritable handle of this process, also those made for
    // children that other threads start meanwhile: the names are never reused, and the
    // files may be deleted while a stray copy of a handle is still open.
    static LONG s_serial = 0;
    std::wstring serial = std::to_wstring(::InterlockedIncrement(&s_serial));
    std::wstring outPath = scratch + L"\\stdout-" + serial + L".txt", errPath = scratch + L"\\stderr-" + serial + L".txt";
    HANDLE out = InheritableFile(outPath), err = InheritableFile(errPath);
    CliResult result;
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = NULL;
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION process = {};
    BOOL started = out != INVALID_HANDLE_VALUE && err != INVALID_HANDLE_VALUE &&
                   ::CreateProcessW(NULL, &command[0], NULL, NULL, TRUE, 0, NULL, NULL, &startup, &process);
    if (out != INVALID_HANDLE_VALUE) ::CloseHandle(out);
    if (err != INVALID_HANDLE_VALUE) ::CloseHandle(err);
    if (started) {
        ::WaitForSingleObject(process.hProcess, INFINITE);
        DWORD code = 0;
        ::GetExitCodeProcess(process.hProcess, &code);
        result.status = static_cast<int>(code);
        ::CloseHandle(process.hThread);
        ::CloseHandle(process.hProcess);
    }
    result.out = ReadFileBytes(outPath);
    result.err = ReadFileBytes(errPath);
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

std::string Narrow(const std::wstring& text) {
    int length = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), NULL, 0, NULL, NULL);
    std::string bytes(length, '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &bytes[0], length, NULL, NULL);
    return bytes;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string CorrectToTokyoScript(bool answerOneMessage) {
    std::string script = "select Tokyo\ncheck \"DST Source\" off\ncheck \"DST Target\" off\npress OK\n";
    if (answerOneMessage) script += "ok\n";
    return script;
}

nlohmann::json FailedToChangeMessage() {
    return {{"event", "message"}, {"owner", "dialog"}, {"caption", "Tarvix"}, {"text", "Failed to change appointment"},
            {"icon", "error"},    {"buttons", "ok"},   {"answer", "ok"}};
}

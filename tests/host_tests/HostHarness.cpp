#include "HostHarness.h"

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

TempFolder::TempFolder() {
    WCHAR base[MAX_PATH];
    ::GetTempPathW(MAX_PATH, base);
    static int s_count = 0;
    m_path = std::wstring(base) + L"pimhost-test-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
             std::to_wstring(++s_count);
    ::CreateDirectoryW(m_path.c_str(), NULL);
}

TempFolder::~TempFolder() {
    WIN32_FIND_DATAW found;
    HANDLE search = ::FindFirstFileW((m_path + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            std::wstring name = found.cFileName;
            if (name == L"." || name == L"..") continue;
            std::wstring path = m_path + L"\\" + name;
            ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            ::DeleteFileW(path.c_str());
        } while (::FindNextFileW(search, &found));
        ::FindClose(search);
    }
    ::RemoveDirectoryW(m_path.c_str());
}

std::wstring TempFolder::Write(const std::wstring& name, const std::string& bytes) const {
    std::wstring path = File(name);
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    DWORD written = 0;
    ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, NULL);
    ::CloseHandle(file);
    return path;
}

std::string TempFolder::Read(const std::wstring& name) const {
    std::string bytes;
    HANDLE file = ::CreateFileW(File(name).c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    if (file == INVALID_HANDLE_VALUE) return bytes;
    char buffer[4096];
    DWORD got = 0;
    while (::ReadFile(file, buffer, sizeof buffer, &got, NULL) && got > 0) bytes.append(buffer, got);
    ::CloseHandle(file);
    return bytes;
}

std::wstring FixturePath() {
    WCHAR path[MAX_PATH];
    DWORD length = ::GetModuleFileNameW(NULL, path, MAX_PATH);
    std::wstring folder(path, length);
    return folder.substr(0, folder.find_last_of(L'\\')) + L"\\host_fixture.dll";
}

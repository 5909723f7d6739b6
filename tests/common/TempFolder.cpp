#include "TempFolder.h"

#include "win32/File.h"
#include "win32/Utf8.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>

std::wstring TempFolder::Write(const std::wstring& name, const std::string& bytes) const {
    std::wstring path = File(name);
    WriteFileBytes(path, bytes);
    return path;
}

std::string TempFolder::Read(const std::wstring& name) const { return ReadFileBytes(File(name)); }

std::vector<std::string> TempFolder::Names() const {
    std::vector<std::string> names;
    WIN32_FIND_DATAW found;
    HANDLE search = ::FindFirstFileW((Path() + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        std::wstring name = found.cFileName;
        if (name != L"." && name != L"..") names.push_back(win32::ToUtf8(name));
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    // Sorted because the search order depends on the file system.
    std::sort(names.begin(), names.end());
    return names;
}

std::string ReadFileBytes(const std::wstring& path) {
    std::string bytes;
    DWORD error = ERROR_SUCCESS;
    // Bytes from a read that broke off are dropped, so callers do not mistake them for the whole
    // file.
    if (win32::ReadWholeFile(path, bytes, error, ~0ULL) != win32::ReadResult::read) bytes.clear();
    return bytes;
}

void WriteFileBytes(const std::wstring& path, const std::string& bytes) {
    win32::FileHandle file(
        ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL));
    // Leaves only this function, so the calling test goes on after the failure.
    ASSERT_TRUE(file.Valid()) << win32::ToUtf8(path);
    DWORD written = 0;
    ::WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, NULL);
    EXPECT_EQ(written, bytes.size()) << win32::ToUtf8(path);
}

bool NoHandleOpenOn(const std::wstring& path) {
    HANDLE h = ::CreateFileW(path.c_str(), GENERIC_READ, 0, NULL, OPEN_EXISTING, 0, NULL);
    if (h == INVALID_HANDLE_VALUE) return ::GetLastError() == ERROR_FILE_NOT_FOUND;
    ::CloseHandle(h);
    return true;
}

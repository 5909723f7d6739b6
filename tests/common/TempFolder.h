// A fresh folder under the temporary directory, removed with everything in it at the end.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

class TempFolder {
public:
    // Named after the prefix, the process and a running number, so tests never meet.
    explicit TempFolder(const std::wstring& prefix = L"tarvix-test");
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::wstring& Path() const { return m_path; }
    std::wstring File(const std::wstring& name) const { return m_path + L"\\" + name; }
    // Writes the bytes as they are; returns the file's path.
    std::wstring Write(const std::wstring& name, const std::string& bytes) const;
    std::string Read(const std::wstring& name) const;
    // The names of the files in the folder, sorted (UTF-8): what a command left behind.
    std::vector<std::string> Names() const;

private:
    std::wstring m_path;
};

// The whole content of a file, or empty when it cannot be read; other programs may hold it.
std::string ReadFileBytes(const std::wstring& path);
// Removes a folder and everything in it.
void RemoveTree(const std::wstring& folder);

// A fresh folder under the temporary directory for a test, removed with everything in it
// at the end, with the file access tests need.
#pragma once

#include "win32/TempFolder.h"

#include <string>
#include <vector>

class TempFolder : public win32::TempFolder {
public:
    explicit TempFolder(const std::wstring& prefix = L"tarvix-test") : win32::TempFolder(prefix) {}

    // Writes the bytes as they are; returns the file's path.
    std::wstring Write(const std::wstring& name, const std::string& bytes) const;
    std::string Read(const std::wstring& name) const;
    // The names of the files in the folder, sorted (UTF-8): what a command left behind.
    std::vector<std::string> Names() const;
};

// The whole content of a file, or empty when it cannot be read; other programs may hold it.
std::string ReadFileBytes(const std::wstring& path);
// Writes the file anew with exactly these bytes; fails the test when it cannot.
void WriteFileBytes(const std::wstring& path, const std::string& bytes);
// True when no handle holds the file open, in this process or another (it opens without
// sharing), or it is not there.
bool NoHandleOpenOn(const std::wstring& path);

using win32::RemoveTree;

// A fresh folder under the temporary directory, removed with everything in it at the end.
#pragma once

#include <string>

namespace win32 {

class TempFolder {
public:
    // %TEMP%\<prefix>-<process>-<running number>: no two folders of any process meet.
    explicit TempFolder(const std::wstring& prefix);
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::wstring& Path() const { return m_path; }
    std::wstring File(const std::wstring& name) const { return m_path + L"\\" + name; }

private:
    std::wstring m_path;
};

// Removes a folder and everything in it, read-only files included.
void RemoveTree(const std::wstring& folder);

}  // namespace win32

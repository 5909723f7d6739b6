// A fresh directory under the temporary folder, removed with its files at the end.
#pragma once

#include <windows.h>

#include <string>

class TempDir {
public:
    TempDir();
    ~TempDir();
    std::wstring Path(LPCWSTR pszName) const { return m_path + L"\\" + pszName; }

private:
    std::wstring m_path;
};

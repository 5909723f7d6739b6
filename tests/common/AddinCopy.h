// A copy of Tarvix.dll in a folder of its own, with the data files a test chooses,
// loaded and unloaded when the copy goes.
#pragma once

#include "win32/Module.h"
#include "win32/TempFolder.h"

#include <pimstore.h>

#include <windows.h>

#include <string>

class AddinCopy {
public:
    // A fresh folder under the temp directory, named after the test.
    explicit AddinCopy(const std::wstring& name);

    const std::wstring& Folder() const { return m_folder.Path(); }
    // Writes a data file (bytes as given, in the ANSI code page) beside the copy.
    void WriteFile(const std::wstring& fileName, const std::string& bytes) const;
    // Copies a shipped data file from data/.
    void CopyShippedData(const std::wstring& fileName) const;
    // Loads the copy; the command is then callable.
    PFN_CePimCommand Load();
    void Unload();

private:
    win32::TempFolder m_folder;
    win32::Library m_addin;
};

// The folder of the running test executable (build/bin), with no trailing backslash.
std::wstring BinFolder();

/*
 * Gives a test a private copy of the DLL, so that Windows loads it from its own path as a separate
 * module with its own globals.
 */
#include "AddinCopy.h"

#include "TempFolder.h"

#include "win32/Module.h"

#include <gtest/gtest.h>

std::wstring BinFolder() { return win32::ModuleFolder(); }

AddinCopy::AddinCopy(const std::wstring& name) : m_folder(L"tarvix-" + name) {
    std::wstring source = BinFolder() + L"\\Tarvix.dll";
    EXPECT_TRUE(::CopyFileW(source.c_str(), m_folder.File(L"Tarvix.dll").c_str(), FALSE));
}

// Runs before m_folder is destroyed: Windows does not delete a DLL file that is still loaded.
AddinCopy::~AddinCopy() { Unload(); }

void AddinCopy::WriteFile(const std::wstring& fileName, const std::string& bytes) const {
    WriteFileBytes(m_folder.File(fileName), bytes);
}

void AddinCopy::CopyShippedData(const std::wstring& fileName) const {
    std::wstring source = BinFolder() + L"\\" + fileName;
    EXPECT_TRUE(::CopyFileW(source.c_str(), m_folder.File(fileName).c_str(), FALSE));
}

PFN_CePimCommand AddinCopy::Load() {
    // A repeated Load reuses the handle, so the single FreeLibrary in Unload balances it.
    if (m_hModule == NULL) m_hModule = ::LoadLibraryW(m_folder.File(L"Tarvix.dll").c_str());
    if (m_hModule == NULL) return nullptr;
    return reinterpret_cast<PFN_CePimCommand>(reinterpret_cast<void*>(::GetProcAddress(m_hModule, "CePimCommand")));
}

void AddinCopy::Unload() {
    if (m_hModule != NULL) {
        ::FreeLibrary(m_hModule);
        m_hModule = NULL;
    }
}

#include "AddinCopy.h"

#include "TempFolder.h"

#include "win32/Module.h"

#include <gtest/gtest.h>

std::wstring BinFolder() { return win32::ModuleFolder(); }

AddinCopy::AddinCopy(const std::wstring& name) : m_folder(L"tarvix-" + name) {
    std::wstring source = BinFolder() + L"\\Tarvix.dll";
    EXPECT_TRUE(::CopyFileW(source.c_str(), m_folder.File(L"Tarvix.dll").c_str(), FALSE));
}

void AddinCopy::WriteFile(const std::wstring& fileName, const std::string& bytes) const {
    WriteFileBytes(m_folder.File(fileName), bytes);
}

void AddinCopy::CopyShippedData(const std::wstring& fileName) const {
    std::wstring source = BinFolder() + L"\\" + fileName;
    EXPECT_TRUE(::CopyFileW(source.c_str(), m_folder.File(fileName).c_str(), FALSE));
}

PFN_CePimCommand AddinCopy::Load() {
    if (!m_addin.Loaded()) m_addin.Load(m_folder.File(L"Tarvix.dll"));
    return m_addin.Find<PFN_CePimCommand>("CePimCommand");
}

void AddinCopy::Unload() { m_addin.Free(); }

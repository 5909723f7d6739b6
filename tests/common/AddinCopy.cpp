#include "AddinCopy.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>

std::wstring BinFolder() {
    WCHAR sz[MAX_PATH];
    DWORD n = ::GetModuleFileNameW(NULL, sz, MAX_PATH);
    std::wstring path(sz, n);
    return path.substr(0, path.find_last_of(L"\\/"));
}

AddinCopy::AddinCopy(const std::wstring& name) {
    WCHAR szTemp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, szTemp);
    m_folder = std::wstring(szTemp) + L"tarvix-" + name + L"-" + std::to_wstring(::GetCurrentProcessId());
    RemoveTree(m_folder);
    ::CreateDirectoryW(m_folder.c_str(), NULL);
    std::wstring source = BinFolder() + L"\\Tarvix.dll";
    EXPECT_TRUE(::CopyFileW(source.c_str(), (m_folder + L"\\Tarvix.dll").c_str(), FALSE));
}

AddinCopy::~AddinCopy() {
    Unload();
    RemoveTree(m_folder);
}

void AddinCopy::WriteFile(const std::wstring& fileName, const std::string& bytes) const {
    HANDLE h = ::CreateFileW((m_folder + L"\\" + fileName).c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, NULL);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ::WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, NULL);
    ::CloseHandle(h);
}

void AddinCopy::CopyShippedData(const std::wstring& fileName) const {
    std::wstring source = BinFolder() + L"\\" + fileName;
    EXPECT_TRUE(::CopyFileW(source.c_str(), (m_folder + L"\\" + fileName).c_str(), FALSE));
}

PFN_CePimCommand AddinCopy::Load() {
    if (m_hModule == NULL) m_hModule = ::LoadLibraryW((m_folder + L"\\Tarvix.dll").c_str());
    if (m_hModule == NULL) return nullptr;
    return reinterpret_cast<PFN_CePimCommand>(reinterpret_cast<void*>(::GetProcAddress(m_hModule, "CePimCommand")));
}

void AddinCopy::Unload() {
    if (m_hModule != NULL) {
        ::FreeLibrary(m_hModule);
        m_hModule = NULL;
    }
}

// An open registry key, closed with its owner.
#pragma once

#include <windows.h>

#include <string>

namespace win32 {

class RegistryKey {
public:
    RegistryKey() = default;
    ~RegistryKey() { Close(); }
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;

    // Both return the registry's status; the key is open only on ERROR_SUCCESS.
    LONG Open(HKEY root, const std::wstring& path, REGSAM access);
    LONG Create(HKEY root, const std::wstring& path, REGSAM access);
    void Close();

    bool IsOpen() const { return m_key != NULL; }
    HKEY Get() const { return m_key; }

    // A REG_SZ value, and the whole of a REG_SZ value read back (empty on failure).
    LONG SetText(const wchar_t* name, const std::wstring& value);
    LONG ReadText(const wchar_t* name, std::wstring& value) const;

private:
    HKEY m_key = NULL;
};

}  // namespace win32

/*
 * Owns one registry key handle and reads and writes string values through it. Open and Create
 * release the previous key first, and after a failure the object holds none. Methods return Win32
 * status codes rather than throwing them.
 */
#include "win32/RegistryKey.h"

#include <cwchar>

namespace win32 {

LONG RegistryKey::Open(HKEY root, const std::wstring& path, REGSAM access) {
    Close();
    LONG status = RegOpenKeyExW(root, path.c_str(), 0, access, &m_key);
    if (status != ERROR_SUCCESS) m_key = NULL;
    return status;
}

LONG RegistryKey::Create(HKEY root, const std::wstring& path, REGSAM access) {
    Close();
    LONG status = RegCreateKeyExW(root, path.c_str(), 0, NULL, 0, access, NULL, &m_key, NULL);
    if (status != ERROR_SUCCESS) m_key = NULL;
    return status;
}

void RegistryKey::Close() {
    if (m_key != NULL) RegCloseKey(m_key);
    m_key = NULL;
}

LONG RegistryKey::SetText(const wchar_t* name, const std::wstring& value) {
    // The stored size is in bytes and includes the terminating zero: "ab" takes 6.
    return RegSetValueExW(m_key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

LONG RegistryKey::ReadText(const wchar_t* name, std::wstring& value) const {
    value.clear();
    DWORD size = 0;
    LONG status = RegGetValueW(m_key, NULL, name, RRF_RT_REG_SZ, NULL, NULL, &size);
    if (status != ERROR_SUCCESS) return status;
    // One spare character keeps the text terminated for wcslen below, which then drops the
    // padding.
    std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
    size = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    status = RegGetValueW(m_key, NULL, name, RRF_RT_REG_SZ, NULL, &text[0], &size);
    if (status != ERROR_SUCCESS) return status;
    text.resize(wcslen(text.c_str()));
    // Assigned only on success; a failed read leaves the value empty.
    value = text;
    return ERROR_SUCCESS;
}

}  // namespace win32

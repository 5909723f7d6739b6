#include "AddinInstall.h"

#include "support/Settings.h"  // where the add-in keeps its settings

#include "win32/Error.h"
#include "win32/RegistryKey.h"
#include "win32/Utf8.h"

#include <vector>

namespace {

// Where a device lists the programs its setup installed.
const wchar_t kInstalledKey[] = L"Software\\Apps\\Korvane Tarvix";
const wchar_t kInstalledValue[] = L"Instl";

bool HasValue(const wchar_t* key, const wchar_t* name) {
    win32::RegistryKey opened;
    return opened.Open(HKEY_LOCAL_MACHINE, key, KEY_QUERY_VALUE) == ERROR_SUCCESS &&
           ::RegQueryValueExW(opened.Get(), name, NULL, NULL, NULL, NULL) == ERROR_SUCCESS;
}

}  // namespace

LONG StoreRegistryNumber(const wchar_t* key, const wchar_t* name, DWORD value) {
    win32::RegistryKey settings;
    LONG status = settings.Create(HKEY_LOCAL_MACHINE, key, KEY_SET_VALUE);
    if (status == ERROR_SUCCESS)
        status = ::RegSetValueExW(settings.Get(), name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                                  sizeof value);
    if (status == ERROR_SUCCESS) status = ::RegFlushKey(settings.Get());
    return status;
}

LONG ForgetRegistryValuesBut(const wchar_t* key, const wchar_t* kept) {
    win32::RegistryKey opened;
    LONG status = opened.Open(HKEY_LOCAL_MACHINE, key, KEY_ALL_ACCESS);
    if (status == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;
    if (status != ERROR_SUCCESS) return status;
    // The names first: deleting while enumerating would skip some.
    std::vector<std::wstring> subkeys, values;
    std::vector<wchar_t> name(16384);  // the longest name the registry allows, and its terminator
    for (DWORD index = 0;; ++index) {
        DWORD length = static_cast<DWORD>(name.size());
        status = ::RegEnumKeyExW(opened.Get(), index, name.data(), &length, NULL, NULL, NULL, NULL);
        if (status == ERROR_NO_MORE_ITEMS) break;
        if (status != ERROR_SUCCESS) return status;
        subkeys.emplace_back(name.data(), length);
    }
    for (DWORD index = 0;; ++index) {
        DWORD length = static_cast<DWORD>(name.size());
        status = ::RegEnumValueW(opened.Get(), index, name.data(), &length, NULL, NULL, NULL, NULL);
        if (status == ERROR_NO_MORE_ITEMS) break;
        if (status != ERROR_SUCCESS) return status;
        if (::lstrcmpiW(name.data(), kept) != 0) values.emplace_back(name.data(), length);
    }
    for (const std::wstring& subkey : subkeys) {
        status = ::RegDeleteTreeW(opened.Get(), subkey.c_str());
        if (status == ERROR_SUCCESS) status = ::RegDeleteKeyW(opened.Get(), subkey.c_str());
        if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) return status;
    }
    for (const std::wstring& value : values) {
        status = ::RegDeleteValueW(opened.Get(), value.c_str());
        if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) return status;
    }
    return ::RegFlushKey(opened.Get());
}

LONG StoreFreshInstallSettings() {
    if (HasValue(TARVIX_SETTINGS_KEY, AUTO_DST_VALUE)) return ERROR_SUCCESS;
    return StoreRegistryNumber(TARVIX_SETTINGS_KEY, AUTO_DST_VALUE, 1);
}

bool InstallAddin(std::string& why) {
    if (HasValue(kInstalledKey, kInstalledValue)) return true;
    // The settings first: a program listed as installed is never set up again.
    LONG status = StoreFreshInstallSettings();
    if (status != ERROR_SUCCESS) {
        why = "cannot store AutoDST in the registry: " + win32::ToUtf8(win32::SystemMessage(status));
        return false;
    }
    status = StoreRegistryNumber(kInstalledKey, kInstalledValue, 1);
    if (status != ERROR_SUCCESS) {
        why = "cannot list the add-in as installed in the registry: " + win32::ToUtf8(win32::SystemMessage(status));
        return false;
    }
    return true;
}

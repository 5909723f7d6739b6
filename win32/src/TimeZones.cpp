#include "win32/TimeZones.h"

#include "win32/RegistryKey.h"

namespace win32 {

const wchar_t kTimeZonesKey[] = L"Software\\Microsoft\\Windows NT\\CurrentVersion\\Time Zones\\";

namespace {

// The layout of the "TZI" value.
struct RegistryZone {
    LONG bias;
    LONG standardBias;
    LONG daylightBias;
    SYSTEMTIME standardDate;
    SYSTEMTIME daylightDate;
};
static_assert(sizeof(RegistryZone) == 44, "TZI is 44 bytes");

// A name, cut to fit a name field of the record (with its terminating zero).
void CopyName(const std::wstring& text, WCHAR (&name)[32]) {
    size_t length = text.size() < 31 ? text.size() : 31;
    text.copy(name, length);
    name[length] = L'\0';
}

}  // namespace

LONG ReadTimeZone(const std::wstring& keyName, TIME_ZONE_INFORMATION& zone) {
    RegistryKey key;
    LONG status = key.Open(HKEY_LOCAL_MACHINE, std::wstring(kTimeZonesKey) + keyName, KEY_READ);
    if (status != ERROR_SUCCESS) return status;
    RegistryZone stored;
    DWORD size = sizeof stored;
    status = RegGetValueW(key.Get(), NULL, L"TZI", RRF_RT_REG_BINARY, NULL, &stored, &size);
    if (status == ERROR_MORE_DATA || (status == ERROR_SUCCESS && size != sizeof stored)) return ERROR_INVALID_DATA;
    if (status != ERROR_SUCCESS) return status;

    TIME_ZONE_INFORMATION read = {};
    read.Bias = stored.bias;
    read.StandardBias = stored.standardBias;
    read.DaylightBias = stored.daylightBias;
    read.StandardDate = stored.standardDate;
    read.DaylightDate = stored.daylightDate;
    std::wstring name;
    status = key.ReadText(L"Std", name);
    if (status != ERROR_SUCCESS) return status;
    CopyName(name, read.StandardName);
    // Zones without daylight saving may lack the name; it is only ever shown.
    if (key.ReadText(L"Dlt", name) == ERROR_SUCCESS) CopyName(name, read.DaylightName);
    zone = read;
    return ERROR_SUCCESS;
}

std::wstring TimeZoneDataVersion() {
    RegistryKey key;
    std::wstring version;
    if (key.Open(HKEY_LOCAL_MACHINE, kTimeZonesKey, KEY_READ) != ERROR_SUCCESS ||
        key.ReadText(L"TzdataVersion", version) != ERROR_SUCCESS)
        return std::wstring();
    return version;
}

}  // namespace win32

#include "support/Settings.h"

#include "support/DecimalText.h"

namespace {

// The value's data into the buffer, with its type and length when asked for.
HRESULT ReadValueData(HKEY hRoot, LPCWSTR pszSubKey, LPCWSTR pszValueName, void* pBuffer, DWORD cbBuffer,
                      DWORD* pdwType, DWORD* pcbData) {
    if (pszSubKey == NULL || pBuffer == NULL) return E_FAIL;
    HKEY hKey = NULL;
    if (::RegOpenKeyExW(hRoot, pszSubKey, 0, KEY_READ, &hKey) != ERROR_SUCCESS) return E_FAIL;
    DWORD cbData = cbBuffer;
    LONG lResult = ::RegQueryValueExW(hKey, pszValueName, NULL, pdwType, static_cast<BYTE*>(pBuffer), &cbData);
    ::RegCloseKey(hKey);
    if (pcbData != NULL) *pcbData = cbData;
    return lResult == ERROR_SUCCESS ? S_OK : E_FAIL;
}

}  // namespace

HRESULT RegReadValue(HKEY hRoot, LPCWSTR pszSubKey, LPCWSTR pszValueName, void* pBuffer, DWORD cbBuffer) {
    return ReadValueData(hRoot, pszSubKey, pszValueName, pBuffer, cbBuffer, NULL, NULL);
}

namespace {

HRESULT SetValue(HKEY hRoot, LPCWSTR pszSubKey, LPCWSTR pszValueName, DWORD dwType, const void* pData, DWORD cbData) {
    HKEY hKey = NULL;
    if (::RegCreateKeyExW(hRoot, pszSubKey, 0, NULL, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, NULL, &hKey, NULL) !=
        ERROR_SUCCESS)
        return E_FAIL;
    LONG lResult = ::RegSetValueExW(hKey, pszValueName, 0, dwType, static_cast<const BYTE*>(pData), cbData);
    ::RegCloseKey(hKey);
    return lResult == ERROR_SUCCESS ? S_OK : E_FAIL;
}

}  // namespace

HRESULT RegWriteString(HKEY hRoot, LPCWSTR pszSubKey, LPCWSTR pszValueName, LPCWSTR pszText) {
    if (pszSubKey == NULL || pszText == NULL) return E_FAIL;
    // Bytes, not characters, terminator included: "ab" gives (2 + 1) * 2 = 6.
    DWORD cbText = static_cast<DWORD>((wcslen(pszText) + 1) * sizeof(WCHAR));
    return SetValue(hRoot, pszSubKey, pszValueName, REG_SZ, pszText, cbText);
}

HRESULT RegWriteDword(HKEY hRoot, LPCWSTR pszSubKey, LPCWSTR pszValueName, const DWORD* pdwValue) {
    if (pszSubKey == NULL || pdwValue == NULL) return E_FAIL;
    return SetValue(hRoot, pszSubKey, pszValueName, REG_DWORD, pdwValue, sizeof(DWORD));
}

HRESULT RegDeleteSubKey(HKEY hRoot, LPCWSTR pszSubKey) {
    if (pszSubKey == NULL) return E_FAIL;
    LONG lResult = ::RegDeleteKeyW(hRoot, pszSubKey);
    if (lResult == ERROR_SUCCESS) return S_OK;
    return lResult == ERROR_FILE_NOT_FOUND ? S_FALSE : E_FAIL;
}

HRESULT RegReadValue(const REG_VALUE_REF* pValue, void* pBuffer, DWORD cbBuffer) {
    if (pValue == NULL) return E_FAIL;
    return RegReadValue(pValue->hRoot, pValue->pszSubKey, pValue->pszValueName, pBuffer, cbBuffer);
}

HRESULT RegWriteString(const REG_STRING_VALUE* pValue) {
    if (pValue == NULL) return E_FAIL;
    return RegWriteString(pValue->hRoot, pValue->pszSubKey, pValue->pszValueName, pValue->pszText);
}

HRESULT RegDeleteSubKey(const REG_KEY_REF* pKey) {
    if (pKey == NULL) return E_FAIL;
    return RegDeleteSubKey(pKey->hRoot, pKey->pszSubKey);
}

// ---------------------------------------------------------------------------

namespace {

// Reads a setting's first 16-bit unit. The buffer starts zeroed, so data shorter than a
// unit reads as 0.
BOOL ReadFirstUnit(LPCWSTR pszSubKey, LPCWSTR pszValueName, WORD& rwUnit) {
    WORD awData[SETTING_BUFFER_SIZE / sizeof(WORD)] = {0};
    if (RegReadValue(HKEY_LOCAL_MACHINE, pszSubKey, pszValueName, awData, SETTING_BUFFER_SIZE) != S_OK)
        return FALSE;
    rwUnit = awData[0];
    return TRUE;
}

}  // namespace

HRESULT StoreSetting(LPCWSTR pszValueName, int nValue) {
    // The number itself becomes the character code, not its digits: 10 is stored as U+000A, and
    // 65546 is cut to the same unit.
    WCHAR szData[2] = {static_cast<WCHAR>(nValue & 0xFFFF), 0};
    return RegWriteString(HKEY_LOCAL_MACHINE, TARVIX_SETTINGS_KEY, pszValueName, szData);
}

BOOL ReadFlagSetting(LPCWSTR pszSubKey, LPCWSTR pszValueName, BOOL& rbOn) {
    WORD wUnit = 0;
    if (!ReadFirstUnit(pszSubKey, pszValueName, wUnit)) return FALSE;
    // The text "1" has the unit 49 and so reads as off; that is still a successful read, and
    // callers use no fallback.
    rbOn = wUnit == 1;
    return TRUE;
}

int ReadCityKeySetting() {
    WORD wUnit = 0;
    // A stored 0 is returned as 0; only a failed read gives the default.
    return ReadFirstUnit(TARVIX_SETTINGS_KEY, SEL_CITY_VALUE, wUnit) ? wUnit : DEFAULT_CITY_KEY;
}

BOOL ReadDstSourceSetting() {
    BOOL bOn = FALSE;
    // A remembered "off" also ends the search here: the next source is asked only when this read
    // fails.
    if (ReadFlagSetting(TARVIX_SETTINGS_KEY, DST_SOURCE_VALUE, bOn)) return bOn;
    if (ReadFlagSetting(CLOCK_SETTINGS_KEY, HOME_DST_VALUE, bOn)) return bOn;
    return IsDaylightSavingMonth(GetCurrentMonth());
}

BOOL ReadDstTargetSetting() {
    BOOL bOn = FALSE;
    if (ReadFlagSetting(TARVIX_SETTINGS_KEY, DST_TARGET_VALUE, bOn)) return bOn;
    return IsDaylightSavingMonth(GetCurrentMonth());
}

BOOL ReadAutoDstSetting() {
    WCHAR awData[SETTING_BUFFER_SIZE / sizeof(WCHAR) + 1] = {0};  // a terminator after the longest
    DWORD dwType = REG_NONE, cbData = 0;
    if (ReadValueData(HKEY_LOCAL_MACHINE, TARVIX_SETTINGS_KEY, AUTO_DST_VALUE, awData, SETTING_BUFFER_SIZE, &dwType,
                      &cbData) != S_OK)
        return FALSE;
    if (dwType == REG_SZ || dwType == REG_EXPAND_SZ) {
        // A decimal text as a person types it ("1"), or one raw unit as the add-in stores
        // its flags; any other text names no number.
        int nValue = 0;
        if (ReadDecimal(CString(awData), nValue)) return nValue != 0;
        return awData[0] != 0 && awData[0] < L' ' && awData[1] == 0;
    }
    // A number of any width.
    const BYTE* pbData = reinterpret_cast<const BYTE*>(awData);
    for (DWORD n = 0; n < cbData; n++)
        if (pbData[n] != 0) return TRUE;
    return FALSE;
}

// Whole months, both ends included: 4 and 10 are in, 3 and 11 are out.
BOOL IsDaylightSavingMonth(int nMonth) { return nMonth >= 4 && nMonth <= 10; }

int GetCurrentMonth() { return CTime::GetCurrentTime().GetMonth(); }

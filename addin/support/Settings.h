// The settings store: the remembered choices under HKEY_LOCAL_MACHINE, and the registry
// helpers beneath them. The helpers return 0 for success and E_FAIL for failure, show
// nothing and keep no key open.
#pragma once

#include <afx.h>

// Where the add-in's own choices live, and the device's clock setting it falls back on.
const WCHAR TARVIX_SETTINGS_KEY[] = L"SOFTWARE\\Korvane\\Tarvix";
const WCHAR CLOCK_SETTINGS_KEY[] = L"SOFTWARE\\Microsoft\\Clock";
const WCHAR SEL_CITY_VALUE[] = L"SelCityInd";
const WCHAR DST_SOURCE_VALUE[] = L"DSTsrc";
const WCHAR DST_TARGET_VALUE[] = L"DSTdest";
const WCHAR HOME_DST_VALUE[] = L"HomeDST";
// On (any non-zero number) the dialog works daylight saving out from the zones' own rules
// instead of the remembered boxes. Installing writes it as REG_DWORD 1; the add-in itself
// never writes it.
const WCHAR AUTO_DST_VALUE[] = L"AutoDST";

// A setting is read into a buffer of this size; longer data cannot be read.
const DWORD SETTING_BUFFER_SIZE = 40;
// The city selected when no choice has been remembered.
const int DEFAULT_CITY_KEY = 10;

// ---------------------------------------------------------------------------
// Registry helpers. A null value name means the key's default value.

// Reads the value's data (of any type) into pBuffer, which holds cbBuffer bytes.
HRESULT RegReadValue(HKEY hRoot, LPCWSTR pszSubKey, LPCWSTR pszValueName, void* pBuffer, DWORD cbBuffer);
// Creates the key path if needed and sets a REG_SZ value with the text and its terminator.
HRESULT RegWriteString(HKEY hRoot, LPCWSTR pszSubKey, LPCWSTR pszValueName, LPCWSTR pszText);
// Creates the key path if needed and sets a REG_DWORD value.
HRESULT RegWriteDword(HKEY hRoot, LPCWSTR pszSubKey, LPCWSTR pszValueName, const DWORD* pdwValue);
// Deletes the key: 0 when deleted, S_FALSE (1) when it did not exist, E_FAIL otherwise.
HRESULT RegDeleteSubKey(HKEY hRoot, LPCWSTR pszSubKey);

// The same helpers with their leading arguments packed in one record; a null record fails.
struct REG_VALUE_REF {
    HKEY hRoot;
    LPCWSTR pszSubKey;
    LPCWSTR pszValueName;
};
struct REG_STRING_VALUE {
    HKEY hRoot;
    LPCWSTR pszSubKey;
    LPCWSTR pszValueName;
    LPCWSTR pszText;
};
struct REG_KEY_REF {
    HKEY hRoot;
    LPCWSTR pszSubKey;
};
HRESULT RegReadValue(const REG_VALUE_REF* pValue, void* pBuffer, DWORD cbBuffer);
HRESULT RegWriteString(const REG_STRING_VALUE* pValue);
HRESULT RegDeleteSubKey(const REG_KEY_REF* pKey);

// ---------------------------------------------------------------------------
// The remembered settings. Each is stored as REG_SZ data made of one UTF-16 unit holding
// the number's low 16 bits and a terminator (the terminator alone when those bits are 0).

// Stores a setting under TARVIX_SETTINGS_KEY.
HRESULT StoreSetting(LPCWSTR pszValueName, int nValue);

// Reads a flag under HKEY_LOCAL_MACHINE\pszSubKey. FALSE when it cannot be read; otherwise
// TRUE, with rbOn set when the data's first unit is 1.
BOOL ReadFlagSetting(LPCWSTR pszSubKey, LPCWSTR pszValueName, BOOL& rbOn);

// The remembered city key (0 to 65535), or DEFAULT_CITY_KEY when it cannot be read.
int ReadCityKeySetting();

// "DST Source": DSTsrc, else the clock's HomeDST, else the month rule.
BOOL ReadDstSourceSetting();
// "DST Target": DSTdest, else the month rule.
BOOL ReadDstTargetSetting();
// AutoDST: on when it holds a non-zero number: a REG_DWORD (or any other number's bytes),
// a decimal text, or a flag in the add-in's own stored form. Off when it is 0, a text that
// is no number, or cannot be read.
BOOL ReadAutoDstSetting();

// The month rule: daylight saving from April to October (months counted 1 to 12).
BOOL IsDaylightSavingMonth(int nMonth);

// The current local month, 1 to 12, from the clock.
int GetCurrentMonth();

#include "FakeZoneApp.h"

// Microsoft's time-zone index values, each under the name the platform's table keeps the
// zone by today (some were renamed: Mid-Atlantic is UTC-02, Midway is UTC-11).
const ZoneIndexName g_zoneIndexNames[] = {
    {0, L"Dateline Standard Time"}, {1, L"UTC-11"}, {2, L"Hawaiian Standard Time"},
    {3, L"Alaskan Standard Time"}, {4, L"Pacific Standard Time"}, {10, L"Mountain Standard Time"},
    {13, L"Mountain Standard Time (Mexico)"}, {15, L"US Mountain Standard Time"}, {20, L"Central Standard Time"},
    {25, L"Canada Central Standard Time"}, {30, L"Central Standard Time (Mexico)"},
    {33, L"Central America Standard Time"}, {35, L"Eastern Standard Time"}, {40, L"US Eastern Standard Time"},
    {45, L"SA Pacific Standard Time"}, {50, L"Atlantic Standard Time"}, {55, L"SA Western Standard Time"},
    {56, L"Pacific SA Standard Time"}, {60, L"Newfoundland Standard Time"},
    {65, L"E. South America Standard Time"}, {70, L"SA Eastern Standard Time"}, {73, L"Greenland Standard Time"},
    {75, L"UTC-02"}, {80, L"Azores Standard Time"}, {83, L"Cape Verde Standard Time"}, {85, L"GMT Standard Time"},
    {90, L"Greenwich Standard Time"}, {95, L"Central Europe Standard Time"},
    {100, L"Central European Standard Time"}, {105, L"Romance Standard Time"}, {110, L"W. Europe Standard Time"},
    {113, L"W. Central Africa Standard Time"}, {115, L"E. Europe Standard Time"}, {120, L"Egypt Standard Time"},
    {125, L"FLE Standard Time"}, {130, L"GTB Standard Time"}, {135, L"Israel Standard Time"},
    {140, L"South Africa Standard Time"}, {145, L"Russian Standard Time"}, {150, L"Arab Standard Time"},
    {155, L"E. Africa Standard Time"}, {158, L"Arabic Standard Time"}, {160, L"Iran Standard Time"},
    {165, L"Arabian Standard Time"}, {170, L"Caucasus Standard Time"}, {175, L"Afghanistan Standard Time"},
    {180, L"Ekaterinburg Standard Time"}, {185, L"West Asia Standard Time"}, {190, L"India Standard Time"},
    {193, L"Nepal Standard Time"}, {195, L"Central Asia Standard Time"}, {200, L"Sri Lanka Standard Time"},
    {201, L"N. Central Asia Standard Time"}, {203, L"Myanmar Standard Time"}, {205, L"SE Asia Standard Time"},
    {207, L"North Asia Standard Time"}, {210, L"China Standard Time"}, {215, L"Singapore Standard Time"},
    {220, L"Taipei Standard Time"}, {225, L"W. Australia Standard Time"},
    {227, L"North Asia East Standard Time"}, {230, L"Korea Standard Time"}, {235, L"Tokyo Standard Time"},
    {240, L"Yakutsk Standard Time"}, {245, L"AUS Central Standard Time"}, {250, L"Cen. Australia Standard Time"},
    {255, L"AUS Eastern Standard Time"}, {260, L"E. Australia Standard Time"}, {265, L"Tasmania Standard Time"},
    {270, L"Vladivostok Standard Time"}, {275, L"West Pacific Standard Time"},
    {280, L"Central Pacific Standard Time"}, {285, L"Fiji Standard Time"}, {290, L"New Zealand Standard Time"},
    {300, L"Tonga Standard Time"},
};
const int g_nZoneIndexNames = sizeof(g_zoneIndexNames) / sizeof(g_zoneIndexNames[0]);

namespace {

// The layout of a "TZI" value.
struct RegTzi {
    LONG Bias;
    LONG StandardBias;
    LONG DaylightBias;
    SYSTEMTIME StandardDate;
    SYSTEMTIME DaylightDate;
};

}  // namespace

void FakeZoneApp::AddZone(int nIndex, const std::wstring& name, LONG lBias, LONG lStandardBias) {
    TIME_ZONE_INFORMATION tzi = {};
    tzi.Bias = lBias;
    tzi.StandardBias = lStandardBias;
    wcsncpy(tzi.StandardName, name.c_str(), 32);
    zones[nIndex] = tzi;
}

void FakeZoneApp::AddRegistryZones() {
    for (int i = 0; i < g_nZoneIndexNames; i++) {
        std::wstring path = std::wstring(L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Time Zones\\") +
                            g_zoneIndexNames[i].key;
        HKEY hKey;
        if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &hKey) != ERROR_SUCCESS) continue;
        RegTzi regTzi = {};
        WCHAR szStd[64] = L"";
        DWORD cbTzi = sizeof(regTzi), cbStd = sizeof(szStd) - sizeof(WCHAR);
        LONG lTzi = ::RegQueryValueExW(hKey, L"TZI", NULL, NULL, reinterpret_cast<BYTE*>(&regTzi), &cbTzi);
        LONG lStd = ::RegQueryValueExW(hKey, L"Std", NULL, NULL, reinterpret_cast<BYTE*>(szStd), &cbStd);
        ::RegCloseKey(hKey);
        if (lTzi == ERROR_SUCCESS && lStd == ERROR_SUCCESS)
            AddZone(g_zoneIndexNames[i].index, szStd, regTzi.Bias, regTzi.StandardBias);
    }
}

HRESULT FakeZoneApp::QueryInterface(REFIID riid, void** ppv) {
    if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IID_IPOutlookApp) {
        *ppv = static_cast<IPOutlookApp*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = NULL;
    return E_NOINTERFACE;
}

HRESULT FakeZoneApp::GetTimeZoneInformationFromIndex(int nIndex, TIME_ZONE_INFORMATION* pTzi) {
    asked.push_back(nIndex);
    if (failing.count(nIndex) != 0) return E_FAIL;
    auto it = zones.find(nIndex);
    if (it == zones.end()) return E_INVALIDARG;
    *pTzi = it->second;
    return S_OK;
}

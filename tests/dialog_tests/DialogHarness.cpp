#include "DialogHarness.h"

#include <gtest/gtest.h>

#include "zonedata/CityZoneTables.h"
#include "entry/PimSession.h"
#include "dialog/TargetCityDlg.h"

namespace {

const wchar_t kSettingsKey[] = L"SOFTWARE\\Korvane\\Tarvix";
const wchar_t kClockKey[] = L"SOFTWARE\\Microsoft\\Clock";

}  // namespace

DialogHarness::DialogHarness() : m_folder(L"tarvix-dialog") {
    g_strDataDirectory = m_folder.Path().c_str();
    ClearSettings();
}

// Nothing remembered is left for the tests of other executables that share the registry.
DialogHarness::~DialogHarness() {
    ClearSettings();
    g_strDataDirectory.Empty();
}

void DialogHarness::WriteCities(const std::string& bytes) { m_folder.Write(L"citylist.txt", bytes); }
void DialogHarness::WriteZones(const std::string& bytes) { m_folder.Write(L"timezones.txt", bytes); }
void DialogHarness::RemoveCities() { ::DeleteFileW(m_folder.File(L"citylist.txt").c_str()); }
void DialogHarness::RemoveZones() { ::DeleteFileW(m_folder.File(L"timezones.txt").c_str()); }

void DialogHarness::Run(std::function<void(HWND)> actOnDialog) {
    ui.OnDialog([this, actOnDialog](HWND hDlg) {
        dialogShown = true;
        zoneTextAtShow = ControlText(hDlg, IDC_ZONE_TEXT);
        if (actOnDialog) actOnDialog(hDlg);
        // DoModal returns once the dialog closes, so one the handler left open is cancelled here;
        // otherwise the test would hang.
        if (IsDialogOpen(hDlg)) PressButton(hDlg, IDCANCEL);
    });
    CPimSession session(NULL);
    // Both assertions return before g_pSession is set, so a failure here leaves no pointer to a
    // dead session behind.
    ASSERT_NE(session.m_pOutlookApp, nullptr);
    IDispatch* pItem = NULL;
    ASSERT_EQ(session.m_pOutlookApp->GetItemFromOid(1, &pItem), S_OK);
    pItem->QueryInterface(IID_IAppointment, reinterpret_cast<void**>(&session.m_pAppointment));
    pItem->Release();
    g_pSession = &session;
    {
        CTargetCityDlg dlg(NULL);
        dlg.DoModal();
    }
    // The counts are copied out while the session on the stack still exists.
    citiesLoaded = session.m_mapCities.GetCount();
    zonesLoaded = session.m_mapZones.GetCount();
    g_pSession = NULL;
}

void TapCity(HWND hDlg, const std::wstring& city, UINT code) {
    int row = FindRow(hDlg, city);
    EXPECT_GE(row, 0) << "no row for " << std::string(city.begin(), city.end());
    TapRow(hDlg, row, code);
}

void SetBox(HWND hDlg, int id, bool checked) { EXPECT_TRUE(SetCheckBox(::GetDlgItem(hDlg, id), checked)); }

bool IsBoxChecked(HWND hDlg, int id) {
    return ::SendMessageW(::GetDlgItem(hDlg, id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

std::wstring ControlText(HWND hDlg, int id) {
    WCHAR sz[512] = L"";
    ::GetDlgItemTextW(hDlg, id, sz, 512);
    return sz;
}

std::vector<int> SelectedRows(HWND hDlg) { return ReadDialogState(hDlg).selected; }

std::vector<std::wstring> RowTexts(HWND hDlg, int column) {
    std::vector<std::wstring> texts;
    for (const DialogRow& row : ReadDialogState(hDlg).rows) texts.push_back(column == 0 ? row.city : row.country);
    return texts;
}

void ClearSettings() { ::RegDeleteKeyW(HKEY_LOCAL_MACHINE, kSettingsKey); }

void WriteAutoDst(DWORD value) {
    HKEY hKey;
    ::RegCreateKeyExW(HKEY_LOCAL_MACHINE, kSettingsKey, 0, NULL, 0, KEY_ALL_ACCESS, NULL, &hKey, NULL);
    ::RegSetValueExW(hKey, L"AutoDST", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
    ::RegCloseKey(hKey);
}

void WriteClockHomeDst(const BYTE* data, DWORD size, DWORD type) {
    HKEY hKey;
    ::RegCreateKeyExW(HKEY_LOCAL_MACHINE, kClockKey, 0, NULL, 0, KEY_ALL_ACCESS, NULL, &hKey, NULL);
    ::RegSetValueExW(hKey, L"HomeDST", 0, type, data, size);
    ::RegCloseKey(hKey);
}

// Removes the one value and leaves the key, which is not the harness's own.
void ClearClockHomeDst() {
    HKEY hKey;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kClockKey, 0, KEY_ALL_ACCESS, &hKey) == ERROR_SUCCESS) {
        ::RegDeleteValueW(hKey, L"HomeDST");
        ::RegCloseKey(hKey);
    }
}

// The length is kept with the bytes, so embedded zeros survive: an empty string value comes back
// as two zero bytes, not as an empty result. A value longer than 64 bytes fails the query and
// looks missing.
std::string SettingBytes(const wchar_t* value) {
    HKEY hKey;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSettingsKey, 0, KEY_READ, &hKey) != ERROR_SUCCESS) return std::string();
    BYTE data[64];
    DWORD size = sizeof(data);
    LONG status = ::RegQueryValueExW(hKey, value, NULL, NULL, data, &size);
    ::RegCloseKey(hKey);
    return status == ERROR_SUCCESS ? std::string(reinterpret_cast<char*>(data), size) : std::string();
}

#include "zonedata/DeviceZone.h"

#include "entry/PimSession.h"
#include "zonedata/DaylightRule.h"
#include "zonedata/YearRule.h"

namespace {

const int kZoneNameSize = sizeof(TIME_ZONE_INFORMATION::StandardName) / sizeof(WCHAR);

// A record's standard name; a name that fills the field without a terminator is cut there.
CString StandardNameOf(const TIME_ZONE_INFORMATION& tzi) {
    return CString(tzi.StandardName, static_cast<int>(wcsnlen(tzi.StandardName, kZoneNameSize)));
}

CString Trimmed(CString strText) {
    strText.TrimRight();
    return strText;
}

int CurrentYear() {
    SYSTEMTIME st;
    ::GetLocalTime(&st);
    return st.wYear;
}

// The first zone key the table holds whose Pocket Outlook record bears the device's name;
// failing that, the first whose record gives the device's own rule this year (the
// platform may name the device's zone by another zone of the same rule, one that Pocket
// Outlook has no index for). Fills rZone with that record; FALSE when none does. Each
// key is asked for once.
BOOL FindDeviceZone(const TIME_ZONE_INFORMATION* pDevice, IPOutlookApp* pApp, const CZoneMap& mapZones,
                    TIME_ZONE_INFORMATION& rZone) {
    if (pApp == NULL || pDevice == NULL) return FALSE;
    // An empty name is no zone's: it would match whichever record has no name.
    CString strDeviceName = Trimmed(StandardNameOf(*pDevice));
    int nYear = CurrentYear();
    BOOL bSameRule = FALSE;
    TIME_ZONE_INFORMATION sameRule;
    for (int nKey = FIRST_RESOLVED_ZONE_KEY; nKey <= LAST_RESOLVED_ZONE_KEY; nKey++) {
        CZone* pZone = NULL;
        if (!mapZones.Lookup(nKey, pZone)) continue;
        TIME_ZONE_INFORMATION tzi;
        ZeroMemory(&tzi, sizeof(tzi));
        if (pApp->GetTimeZoneInformationFromIndex(nKey, &tzi) != S_OK) continue;
        if (!strDeviceName.IsEmpty() && Trimmed(StandardNameOf(tzi)) == strDeviceName) {
            rZone = tzi;
            return TRUE;
        }
        if (!bSameRule && HasSameRuleInYear(tzi, *pDevice, nYear)) {
            sameRule = tzi;
            bSameRule = TRUE;
        }
    }
    if (bSameRule) rZone = sameRule;
    return bSameRule;
}

// "+hh:mm" from a record's biases (UTC = local + bias, so east of UTC is negative).
CString OffsetTextOf(const TIME_ZONE_INFORMATION& tzi) {
    // Summed in 64 bits: a record with absurd biases must not overflow.
    LONGLONG llBias = static_cast<LONGLONG>(tzi.Bias) + tzi.StandardBias;
    LONGLONG llMagnitude = llBias < 0 ? -llBias : llBias;
    return CString(llBias > 0 ? L"-" : L"+") + FormatPadded(static_cast<int>(llMagnitude / 60), 2) + L":" +
           FormatPadded(static_cast<int>(llMagnitude % 60), 2);
}

}  // namespace

CUtcOffset ResolveDeviceZoneOffset(const TIME_ZONE_INFORMATION* pDevice, IPOutlookApp* pApp,
                                   const CZoneMap& mapZones) {
    CString strDeviceName = pDevice != NULL ? StandardNameOf(*pDevice) : CString();
    TIME_ZONE_INFORMATION zone;
    // An unreadable record matches no zone.
    if (FindDeviceZone(pDevice, pApp, mapZones, zone)) return CUtcOffset(OffsetTextOf(zone));

    CString strMessage = L"Invalid timezone information (\"" + strDeviceName +
                         L"\") for current city. Correction will be cancelled.";
    ::MessageBoxW(NULL, strMessage, L"Error", MB_ICONERROR);
    return CUtcOffset(CString(L"999"));
}

BOOL ReadDeviceZoneRecord(TIME_ZONE_INFORMATION& rZone) {
    ZeroMemory(&rZone, sizeof(rZone));
    return ::GetTimeZoneInformation(&rZone) != TIME_ZONE_ID_INVALID;
}

BOOL ReadDeviceZoneRuleOfYear(int nYear, TIME_ZONE_INFORMATION& rZone) {
    TIME_ZONE_INFORMATION device;
    if (!ReadDeviceZoneRecord(device)) return FALSE;
    TIME_ZONE_INFORMATION zone = device;
    if (g_pSession != NULL) FindDeviceZone(&device, g_pSession->m_pOutlookApp, g_pSession->m_mapZones, zone);
    rZone = RuleOfYear(zone, nYear);
    return TRUE;
}

CUtcOffset GetDeviceZoneOffset() {
    TIME_ZONE_INFORMATION tzi;
    BOOL bRead = ReadDeviceZoneRecord(tzi);
    if (g_pSession == NULL) {
        CZoneMap mapNone;
        return ResolveDeviceZoneOffset(bRead ? &tzi : NULL, NULL, mapNone);
    }
    return ResolveDeviceZoneOffset(bRead ? &tzi : NULL, g_pSession->m_pOutlookApp, g_pSession->m_mapZones);
}

CString FormatPadded(int nValue, int nWidth) {
    WCHAR szWidth[16];
    _itow(nWidth, szWidth, 10);
    CString strFormat = CString(L"%0") + szWidth + L"d";
    CString strText;
    strText.Format(strFormat, nValue);
    return strText;
}

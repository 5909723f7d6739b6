#include "zonedata/DeviceZone.h"

#include "entry/PimSession.h"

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

// The first zone key the table holds whose Pocket Outlook record bears the device's name;
// fills rZone with that record. FALSE when none does.
BOOL FindZoneByName(const CString& strDeviceName, IPOutlookApp* pApp, const CZoneMap& mapZones,
                    TIME_ZONE_INFORMATION& rZone) {
    // An empty name is no zone's: it would match whichever record has no name.
    if (pApp == NULL || strDeviceName.IsEmpty()) return FALSE;
    for (int nKey = FIRST_RESOLVED_ZONE_KEY; nKey <= LAST_RESOLVED_ZONE_KEY; nKey++) {
        CZone* pZone = NULL;
        if (!mapZones.Lookup(nKey, pZone)) continue;
        TIME_ZONE_INFORMATION tzi;
        ZeroMemory(&tzi, sizeof(tzi));
        if (pApp->GetTimeZoneInformationFromIndex(nKey, &tzi) != S_OK) continue;
        if (Trimmed(StandardNameOf(tzi)) == strDeviceName) {
            rZone = tzi;
            return TRUE;
        }
    }
    return FALSE;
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
    // An unreadable record gives an empty name, which matches no zone.
    if (FindZoneByName(Trimmed(strDeviceName), pApp, mapZones, zone))
        return CUtcOffset(OffsetTextOf(zone));

    CString strMessage = L"Invalid timezone information (\"" + strDeviceName +
                         L"\") for current city. Correction will be cancelled.";
    ::MessageBoxW(NULL, strMessage, L"Error", MB_ICONERROR);
    return CUtcOffset(CString(L"999"));
}

BOOL ReadDeviceZoneRecord(TIME_ZONE_INFORMATION& rZone) {
    ZeroMemory(&rZone, sizeof(rZone));
    return ::GetTimeZoneInformation(&rZone) != TIME_ZONE_ID_INVALID;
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

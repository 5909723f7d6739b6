#include "CityZoneTables.h"

#include <afxwin.h>

#include <cstdio>

#include "ModulePath.h"

CString g_strDataDirectory;

namespace {

LONG g_nLiveCities = 0;
LONG g_nLiveZones = 0;

// One read takes at most 149 bytes; a longer line is handled as several.
const int kLineBufferSize = 150;

// Only the end of the line goes: spaces, tabs, carriage returns and line feeds. Other
// white space (a no-break space, a form feed) belongs to the last field.
void TrimLineEnd(CString& strLine) {
    int n = strLine.GetLength();
    while (n > 0 && wcschr(L" \t\r\n", strLine[n - 1]) != NULL) n--;
    strLine = strLine.Left(n);
}

int ReadNumber(const CString& strText) { return static_cast<int>(_wtol(strText)); }

CString AnsiToWide(const char* pszBytes) {
    WCHAR szText[kLineBufferSize];
    int nCount = ::MultiByteToWideChar(CP_ACP, 0, pszBytes, -1, szText, kLineBufferSize);
    return nCount > 0 ? CString(szText, nCount - 1) : CString();
}

// Reads every line of the data file into the map, one new record per line.
template <class TMap, class TRecord>
int LoadList(TMap& map, LPCWSTR pszFileName, UINT nBuckets, void (*pfnParse)(const CString&, TRecord&)) {
    CWaitCursor waitCursor;
    FILE* pFile = _wfopen(GetDataDirectory() + pszFileName, L"rt");
    if (pFile == NULL) return 1;
    // Sizing a table that already holds entries would drop them from its buckets.
    if (map.IsEmpty()) map.InitHashTable(nBuckets, TRUE);
    char szLine[kLineBufferSize];
    while (fgets(szLine, kLineBufferSize, pFile) != NULL) {
        CString strLine = AnsiToWide(szLine);
        TrimLineEnd(strLine);
        TRecord* pRecord = new TRecord;
        pfnParse(strLine, *pRecord);
        map.SetAt(pRecord->m_nKey, pRecord);
    }
    fclose(pFile);
    return 0;
}

}  // namespace

CCity::CCity() : m_nKey(0), m_nZoneKey(0) { InterlockedIncrement(&g_nLiveCities); }
CCity::~CCity() { InterlockedDecrement(&g_nLiveCities); }
LONG CCity::GetLiveCount() { return g_nLiveCities; }

CZone::CZone() : m_nKey(0), m_pOffset(NULL) { InterlockedIncrement(&g_nLiveZones); }
CZone::~CZone() {
    delete m_pOffset;
    InterlockedDecrement(&g_nLiveZones);
}
LONG CZone::GetLiveCount() { return g_nLiveZones; }

// key,name,country[,...],zone key -- the name may be quoted to hold commas.
void ParseCityLine(const CString& strLine, CCity& city) {
    int nComma = strLine.Find(L',');
    city.m_nKey = ReadNumber(strLine.Left(nComma));

    int nStart = nComma + 1;
    int nEnd;
    if (nStart < strLine.GetLength() && strLine[nStart] == L'"') {
        nStart++;
        nEnd = strLine.Find(L'"', nStart) + 1;
    } else {
        nEnd = strLine.Find(L',', nStart);
    }
    int nCount = nEnd - nStart;
    if (nEnd >= 1 && strLine[nEnd - 1] == L'"') nCount--;
    city.m_strName = strLine.Mid(nStart, nCount);

    nStart = nEnd + 1;
    int nCountryEnd = strLine.Find(L',', nStart);
    city.m_strCountry = nCountryEnd < 0 ? CString() : strLine.Mid(nStart, nCountryEnd - nStart);

    city.m_nZoneKey = ReadNumber(strLine.Mid(strLine.ReverseFind(L',') + 1));
}

// key,offset,description -- the description is the rest of the line, without its quotes.
void ParseZoneLine(const CString& strLine, CZone& zone) {
    int nFirst = strLine.Find(L',');
    zone.m_nKey = ReadNumber(strLine.Left(nFirst));
    int nSecond = strLine.Find(L',', nFirst + 1);
    delete zone.m_pOffset;
    zone.m_pOffset = new CUtcOffset(strLine.Mid(nFirst + 1, nSecond - nFirst - 1));
    zone.m_strDescription = nSecond < 0 ? strLine : strLine.Mid(nSecond + 1);
    zone.m_strDescription.Remove(L'"');
}

int LoadCityList(CCityMap& mapCities) {
    return LoadList(mapCities, L"\\citylist.txt", CITY_TABLE_BUCKETS, ParseCityLine);
}

int LoadZoneList(CZoneMap& mapZones) {
    return LoadList(mapZones, L"\\timezones.txt", ZONE_TABLE_BUCKETS, ParseZoneLine);
}

CString GetDataDirectory() {
    if (g_strDataDirectory.IsEmpty()) g_strDataDirectory = GetDirectoryPart(GetAddinModulePath());
    return g_strDataDirectory;
}

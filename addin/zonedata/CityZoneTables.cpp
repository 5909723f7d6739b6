#include "zonedata/CityZoneTables.h"

#include <afxwin.h>

#include <cstdio>

#include "support/DecimalText.h"
#include "support/ModulePath.h"
#include "support/TextLog.h"

CString g_strDataDirectory;

namespace {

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

// A number field of a city line: white space around the number, nothing else.
bool ReadNumberField(const CString& strField, int& rnValue) {
    CString strNumber(strField);
    return ReadDecimal(strNumber.Trim(), rnValue) != FALSE;
}

CString AnsiToWide(const char* pszBytes) {
    WCHAR szText[kLineBufferSize];
    int nCount = ::MultiByteToWideChar(CP_ACP, 0, pszBytes, -1, szText, kLineBufferSize);
    return nCount > 0 ? CString(szText, nCount - 1) : CString();
}

// Writes a load's bad lines to the log: the first few in full, then how many followed,
// so that a file full of them adds little to the log at each run.
class CBadLineLog {
public:
    explicit CBadLineLog(LPCWSTR pszFileName) : m_strFileName(pszFileName), m_nCount(0) {}
    ~CBadLineLog() {
        if (m_nCount <= MAX_LOGGED_BAD_LINES) return;
        CString strCount;
        strCount.Format(L"%d", m_nCount - MAX_LOGGED_BAD_LINES);
        WriteLog(m_strFileName + L": " + strCount + L" more such lines\r\n");
    }

    void Add(int nLine, DataLineResult result, const CString& strLine) {
        if (++m_nCount > MAX_LOGGED_BAD_LINES) return;
        // An entry must fit the log's buffer: a long line is cut.
        const int kShownCharacters = 100;
        CString strShown = strLine.GetLength() > kShownCharacters ? strLine.Left(kShownCharacters) + L"..." : strLine;
        CString strLineNumber;
        strLineNumber.Format(L"%d", nLine);
        WriteLog(m_strFileName + L", line " + strLineNumber +
                 (result == LINE_SKIPPED ? L", skipped: " : L", offset undefined: ") + strShown + L"\r\n");
    }

private:
    CString m_strFileName;
    int m_nCount;
    CBadLineLog(const CBadLineLog&);
    CBadLineLog& operator=(const CBadLineLog&);
};

// The number of lines of the open file, which is left at its start again.
INT_PTR CountLines(FILE* pFile) {
    INT_PTR nLines = 0;
    char buffer[16384];
    size_t nRead;
    char chLast = '\n';
    while ((nRead = fread(buffer, 1, sizeof(buffer), pFile)) > 0) {
        for (const char* p = buffer; (p = static_cast<const char*>(memchr(p, '\n', buffer + nRead - p))) != NULL; p++)
            nLines++;
        chLast = buffer[nRead - 1];
    }
    if (chLast != '\n') nLines++;
    clearerr(pFile);
    fseek(pFile, 0, SEEK_SET);
    return nLines;
}

// Reads every line of the data file into the map, one new record per line that gives one.
template <class TMap, class TRecord>
int LoadList(TMap& map, LPCWSTR pszFileName, UINT nMinBuckets, DataLineResult (*pfnParse)(const CString&, TRecord&)) {
    CWaitCursor waitCursor;
    FILE* pFile = _wfopen(GetDataDirectory() + pszFileName, L"rt");
    if (pFile == NULL) return 1;
    // A bucket a line keeps lookups short for a file of any length. Sizing a table that
    // already holds entries would drop them from its buckets.
    if (map.IsEmpty()) map.InitHashTable(HashSizeFor(CountLines(pFile), nMinBuckets), TRUE);
    CBadLineLog badLines(pszFileName + 1);  // the name without its leading backslash
    char szLine[kLineBufferSize];
    int nNextLine = 1;
    while (fgets(szLine, kLineBufferSize, pFile) != NULL) {
        // Counted in the file's own lines: the parts of a split line share its number.
        int nLine = nNextLine;
        if (strchr(szLine, '\n') != NULL) nNextLine++;
        CString strLine = AnsiToWide(szLine);
        TrimLineEnd(strLine);
        if (strLine.IsEmpty()) continue;
        TRecord* pRecord = new TRecord;
        DataLineResult result = pfnParse(strLine, *pRecord);
        if (result != LINE_READ) badLines.Add(nLine, result, strLine);
        if (result == LINE_SKIPPED)
            delete pRecord;
        else
            map.SetAt(pRecord->m_nKey, pRecord);
    }
    fclose(pFile);
    return 0;
}

}  // namespace

CCity::CCity() : m_nKey(0), m_nZoneKey(0) {}
CCity::~CCity() {}

CZone::CZone() : m_nKey(0), m_pOffset(NULL) {}
CZone::~CZone() { delete m_pOffset; }

UINT HashSizeFor(INT_PTR nEntries, UINT nMinimum) {
    // Beyond this the bucket array alone would not fit in memory; no file comes near.
    const UINT kLargest = 0x0FFFFFFF;
    UINT n = nEntries > static_cast<INT_PTR>(kLargest) ? kLargest : static_cast<UINT>(nEntries > 0 ? nEntries : 0);
    if (n < nMinimum) n = nMinimum;
    if (n < 2) return 2;
    for (;; n++) {
        bool bPrime = n % 2 != 0 || n == 2;
        for (UINT d = 3; bPrime && d <= n / d; d += 2) bPrime = n % d != 0;
        if (bPrime) return n;
    }
}

// key,name,country[,...],zone key -- the name may be quoted to hold commas; a line of
// three fields has no country.
DataLineResult ParseCityLine(const CString& strLine, CCity& city) {
    int nComma = strLine.Find(L',');
    bool bKeyRead = nComma >= 0 && ReadNumberField(strLine.Left(nComma), city.m_nKey);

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

    // The zone key is the last field, which must come after the name's.
    int nLastComma = strLine.ReverseFind(L',');
    bool bZoneKeyRead = nLastComma >= nEnd && ReadNumberField(strLine.Mid(nLastComma + 1), city.m_nZoneKey);

    bool bKeyInRange = city.m_nKey >= 0 && city.m_nKey <= LAST_CITY_KEY;
    return bKeyRead && bKeyInRange && !city.m_strName.IsEmpty() && bZoneKeyRead ? LINE_READ : LINE_SKIPPED;
}

// key,offset,description -- the description is the rest of the line, without its quotes.
// An offset field that is no offset makes the zone's offset undefined, never a guess.
DataLineResult ParseZoneLine(const CString& strLine, CZone& zone) {
    int nFirst = strLine.Find(L',');
    zone.m_nKey = ReadNumber(strLine.Left(nFirst));
    int nSecond = strLine.Find(L',', nFirst + 1);
    CString strOffset = strLine.Mid(nFirst + 1, nSecond - nFirst - 1);
    bool bOffset = IsOffsetText(strOffset);
    delete zone.m_pOffset;
    zone.m_pOffset = new CUtcOffset(bOffset ? strOffset : CString(L"999"));
    zone.m_strDescription = nSecond < 0 ? strLine : strLine.Mid(nSecond + 1);
    zone.m_strDescription.Remove(L'"');
    return bOffset ? LINE_READ : LINE_UNDEFINED;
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

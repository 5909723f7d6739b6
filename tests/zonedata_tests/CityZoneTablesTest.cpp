// The city and zone tables: the line rules, the file reading and what the tables own.
#include <afxwin.h>
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "AddinCopy.h"
#include "TempFolder.h"
#include "WaitCursor.h"
#include "zonedata/CityZoneTables.h"
#include "support/TextLog.h"

namespace {

// A data directory of the test's own, set as the module's cached directory.
class DataFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        WCHAR szTemp[MAX_PATH];
        ::GetTempPathW(MAX_PATH, szTemp);
        m_folder = std::wstring(szTemp) + L"tarvix-zonedata-" + std::to_wstring(::GetCurrentProcessId());
        RemoveTree(m_folder);
        ::CreateDirectoryW(m_folder.c_str(), NULL);
        g_strDataDirectory = m_folder.c_str();
        ::DeleteFileW(LogPath().c_str());
        g_bFirstLogWrite = TRUE;
        m_before.Checkpoint();
    }
    void TearDown() override {
        EXPECT_TRUE(Holds(0, 0, 0));
        RemoveTree(m_folder);
        g_strDataDirectory.Empty();
        ::DeleteFileW(LogPath().c_str());
    }
    // The add-in's log lies beside the module, here the test executable.
    static std::wstring LogPath() { return BinFolder() + L"\\" + AfxGetAppName() + L".log"; }
    static std::string ReadLog() { return ReadFileBytes(LogPath()); }
    void Write(const wchar_t* name, const std::string& bytes) {
        HANDLE h = ::CreateFileW((m_folder + L"\\" + name).c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        DWORD n = 0;
        ::WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &n, NULL);
        ::CloseHandle(h);
    }
    // True when the file is there and no handle to it is left open.
    bool Closed(const wchar_t* name) {
        std::wstring path = m_folder + L"\\" + name;
        return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES && NoHandleOpenOn(path);
    }
    // The records made since SetUp and not freed are these, by their count and bytes.
    ::testing::AssertionResult Holds(INT_PTR nCities, INT_PTR nZones, INT_PTR nOffsets) {
        CMemoryState now, held;
        now.Checkpoint();
        held.Difference(m_before, now);
        LONG_PTR nBlocks = held.m_lCounts[CMemoryState::objectBlock];
        LONG_PTR nBytes = held.m_lSizes[CMemoryState::objectBlock];
        LONG_PTR nWantedBytes = static_cast<LONG_PTR>(nCities * sizeof(CCity) + nZones * sizeof(CZone) +
                                                      nOffsets * sizeof(CUtcOffset));
        if (nBlocks == nCities + nZones + nOffsets && nBytes == nWantedBytes) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "held " << nBlocks << " objects of " << nBytes << " bytes, not "
                                             << nCities << " cities, " << nZones << " zones and " << nOffsets
                                             << " offsets (" << nWantedBytes << " bytes)";
    }
    CCity* City(CCityMap& map, int nKey) {
        CCity* p = NULL;
        return map.Lookup(nKey, p) ? p : NULL;
    }

    std::wstring m_folder;
    CMemoryState m_before;
};

}  // namespace

// ---------------------------------------------------------------------------
// Line rules.

struct CityLineCase {
    const wchar_t* line;
    DataLineResult result;
    int key = 0;
    const wchar_t* name = L"";
    const wchar_t* country = L"";
    int zoneKey = 0;
};

class CityLine : public ::testing::TestWithParam<CityLineCase> {};

TEST_P(CityLine, ParsesByPositionAndCommas) {
    const CityLineCase& c = GetParam();
    CCity city;
    EXPECT_EQ(ParseCityLine(c.line, city), c.result);
    if (c.result == LINE_SKIPPED) return;  // no record comes of it
    EXPECT_EQ(city.m_nKey, c.key);
    EXPECT_STREQ(city.m_strName, c.name);
    EXPECT_STREQ(city.m_strCountry, c.country);
    EXPECT_EQ(city.m_nZoneKey, c.zoneKey);
}

const DataLineResult kRead = LINE_READ, kSkipped = LINE_SKIPPED, kUndefined = LINE_UNDEFINED;

INSTANTIATE_TEST_SUITE_P(
    Table, CityLine,
    ::testing::Values(
        CityLineCase{L"12,Foo,USA,5", kRead, 12, L"Foo", L"USA", 5},
        CityLineCase{L"7,\"Washington, D.C.\",USA,3", kRead, 7, L"Washington, D.C.", L"USA", 3},
        // The zone key is the last field; a line of three fields has no country.
        CityLineCase{L"1,A,B,x,y,9", kRead, 1, L"A", L"B", 9}, CityLineCase{L"3,Name,7", kRead, 3, L"Name", L"", 7},
        // A double quote ending a plain name is dropped; one inside stays.
        CityLineCase{L"8,Foo\",Bar,2", kRead, 8, L"Foo", L"Bar", 2},
        CityLineCase{L"8,Fo\"o,Bar,2", kRead, 8, L"Fo\"o", L"Bar", 2},
        // The character after the closing quote is taken as the comma.
        CityLineCase{L"7,\"Washington, D.C.\"X,USA,3", kRead, 7, L"Washington, D.C.", L"", 3},
        CityLineCase{L"7,\"Washington, D.C.\"XUSA,Ctry,3", kRead, 7, L"Washington, D.C.", L"USA", 3},
        // Spaces belong to their fields; a number may stand between spaces.
        CityLineCase{L" 42 , Spaced , Land , 7", kRead, 42, L" Spaced ", L" Land ", 7},
        CityLineCase{L"-0,Zero,Land,-1", kRead, 0, L"Zero", L"Land", -1},
        // The remembered choice holds 16 bits: city keys 0 to 65535 only.
        CityLineCase{L"65535,Last,Land,4", kRead, 65535, L"Last", L"Land", 4},
        CityLineCase{L"65536,Beyond,Land,4", kSkipped}, CityLineCase{L"70000,Beyond,Land,4", kSkipped},
        CityLineCase{L"-3,Neg,Land,-1", kSkipped}, CityLineCase{L"99999999999,Huge,Land,4", kSkipped},
        // A field missing: the zone key, the name, the key, or all but one.
        CityLineCase{L"12,Foo,USA", kSkipped}, CityLineCase{L"12,Foo,USA,", kSkipped},
        CityLineCase{L"7,\"Washington, D.C.\"", kSkipped}, CityLineCase{L"7,\"Washington, 5\"", kSkipped},
        CityLineCase{L"9,\"Unclosed,X,4", kSkipped}, CityLineCase{L"2,\"\",Land,6", kSkipped},
        CityLineCase{L"4,,,", kSkipped}, CityLineCase{L",Name,Land,4", kSkipped}, CityLineCase{L",,,", kSkipped},
        CityLineCase{L"5", kSkipped}, CityLineCase{L"", kSkipped},
        // A number field that holds more than a number holds none.
        CityLineCase{L"x,Name,Land,y", kSkipped}, CityLineCase{L"12x,Foo,USA,5", kSkipped},
        CityLineCase{L"12,Foo,USA,5x", kSkipped}, CityLineCase{L"12,Foo,USA,5 6", kSkipped}));

struct ZoneLineCase {
    const wchar_t* line;
    DataLineResult result;
    int key;
    const wchar_t* offsetText;  // the text the offset must equal when read alone
    const wchar_t* description;
};

class ZoneLine : public ::testing::TestWithParam<ZoneLineCase> {};

TEST_P(ZoneLine, TakesTheOffsetBetweenTheFirstTwoCommas) {
    const ZoneLineCase& c = GetParam();
    CZone zone;
    EXPECT_EQ(ParseZoneLine(c.line, zone), c.result);
    EXPECT_EQ(zone.m_nKey, c.key);
    ASSERT_NE(zone.m_pOffset, nullptr);
    EXPECT_TRUE(*zone.m_pOffset == CUtcOffset(CString(c.offsetText)));
    EXPECT_STREQ(zone.m_strDescription, c.description);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ZoneLine,
    ::testing::Values(ZoneLineCase{L"5,+05:30,India Standard Time", kRead, 5, L"+05:30", L"India Standard Time"},
                      ZoneLineCase{L"6,-03:00,\"Quoted, with comma\"", kRead, 6, L"-03:00", L"Quoted, with comma"},
                      ZoneLineCase{L"7,+01:00,a,b,c", kRead, 7, L"+01:00", L"a,b,c"},
                      ZoneLineCase{L"1,+01:00,He said \"hi\" twice\"", kRead, 1, L"+01:00", L"He said hi twice"},
                      ZoneLineCase{L"9,999,Not defined", kRead, 9, L"999", L"Not defined"},
                      // The bounds: hours up to 14, minutes and seconds under 60.
                      ZoneLineCase{L"8,+14:00,Line Islands", kRead, 8, L"+14:00", L"Line Islands"},
                      ZoneLineCase{L"8,-14:59,Far", kRead, 8, L"-14:59", L"Far"},
                      ZoneLineCase{L"8,+05:45:30,Seconds", kRead, 8, L"+05:45:30", L"Seconds"},
                      ZoneLineCase{L"8,-00:00,Zero", kRead, 8, L"-00:00", L"Zero"},
                      // An offset field that is no offset makes the zone undefined: read by
                      // position, these would move an appointment by days.
                      ZoneLineCase{L"8,+99:99,Nonsense", kUndefined, 8, L"999", L"Nonsense"},
                      ZoneLineCase{L"8,9999,Nonsense", kUndefined, 8, L"999", L"Nonsense"},
                      ZoneLineCase{L"8,+24:00,Nonsense", kUndefined, 8, L"999", L"Nonsense"},
                      ZoneLineCase{L"8,+1a:00,Nonsense", kUndefined, 8, L"999", L"Nonsense"},
                      ZoneLineCase{L"8,5:30,Nonsense", kUndefined, 8, L"999", L"Nonsense"},
                      ZoneLineCase{L"8,+15:00,Nonsense", kUndefined, 8, L"999", L"Nonsense"},
                      ZoneLineCase{L"8,+05:60,Nonsense", kUndefined, 8, L"999", L"Nonsense"},
                      ZoneLineCase{L"8,+05:30:60,Nonsense", kUndefined, 8, L"999", L"Nonsense"},
                      ZoneLineCase{L"8,+05:30:0,Nonsense", kUndefined, 8, L"999", L"Nonsense"},
                      ZoneLineCase{L"8,+5:30,Nonsense", kUndefined, 8, L"999", L"Nonsense"},
                      ZoneLineCase{L"8,+05-30,Nonsense", kUndefined, 8, L"999", L"Nonsense"},
                      ZoneLineCase{L"8,+05:30x,Nonsense", kUndefined, 8, L"999", L"Nonsense"},
                      ZoneLineCase{L"8,05:30,Nonsense", kUndefined, 8, L"999", L"Nonsense"},
                      ZoneLineCase{L"8, 999,Nonsense", kUndefined, 8, L"999", L"Nonsense"},
                      ZoneLineCase{L"2, +01:00,Space first", kUndefined, 2, L"999", L"Space first"},
                      // Fewer than two commas, or nothing between them: no offset field.
                      ZoneLineCase{L"4,+02:00", kUndefined, 4, L"999", L"4,+02:00"},
                      ZoneLineCase{L"", kUndefined, 0, L"999", L""}, ZoneLineCase{L"x", kUndefined, 0, L"999", L"x"},
                      ZoneLineCase{L"3,,Empty offset", kUndefined, 3, L"999", L"Empty offset"}));

TEST(ZoneLine, ZeroAndMissingOffsetsDiffer) {
    CZone zero, missing;
    EXPECT_EQ(ParseZoneLine(L"85,+00:00,Greenwich", zero), LINE_READ);
    EXPECT_EQ(ParseZoneLine(L"4,+02:00", missing), LINE_UNDEFINED);
    EXPECT_EQ(zero.m_pOffset->GetHours(), 0);
    EXPECT_EQ(zero.m_pOffset->GetTotalMinutes(), 0);
    EXPECT_EQ(missing.m_pOffset->GetHours(), UNDEFINED_OFFSET_HOURS);
}

// ---------------------------------------------------------------------------
// Ownership and size.

TEST(HashSizeFor, IsAPrimeAtLeastTheEntriesAndTheMinimum) {
    struct Case {
        INT_PTR nEntries;
        UINT nMinimum;
        UINT nSize;
    } const cases[] = {{0, 523, 523}, {533, 523, 541}, {523, 109, 523}, {65536, 523, 65537},
                       {200000, 523, 200003}, {-4, 109, 109}, {0, 0, 2}, {1, 1, 2}};
    for (const Case& c : cases) EXPECT_EQ(c.nSize, HashSizeFor(c.nEntries, c.nMinimum)) << c.nEntries;
}

TEST_F(DataFolderTest, TablesFreeWhatTheyHold) {
    {
        CZoneMap zones;
        EXPECT_EQ(zones.GetHashTableSize(), 17u);
        CZone* pFirst = new CZone;
        pFirst->m_pOffset = new CUtcOffset;
        zones.SetAt(1, pFirst);
        zones.SetAt(1, pFirst);  // the same record again is kept
        EXPECT_TRUE(Holds(0, 1, 1));
        CZone* pSecond = new CZone;
        pSecond->m_pOffset = new CUtcOffset;
        zones.SetAt(1, pSecond);  // the replaced record and its offset go at once
        EXPECT_TRUE(Holds(0, 1, 1));
        for (int nKey = 2; nKey <= 30; nKey++) {
            CZone* p = new CZone;
            p->m_pOffset = new CUtcOffset;
            zones.SetAt(nKey, p);
        }
        EXPECT_TRUE(zones.RemoveKey(2));
        EXPECT_FALSE(zones.RemoveKey(2));
        EXPECT_TRUE(Holds(0, 29, 29));
        zones.RemoveAll();
        EXPECT_TRUE(Holds(0, 0, 0));
        EXPECT_EQ(zones.GetCount(), 0);

        CCityMap cities;
        for (int nKey = 0; nKey < 25; nKey++) cities.SetAt(nKey, new CCity);
        // A slot made by reading an absent key holds no record.
        EXPECT_EQ(cities[99], nullptr);
        EXPECT_TRUE(Holds(25, 0, 0));
        zones.SetAt(5, new CZone);  // a zone without an offset is freed as well
    }
    // Destruction frees the rest (checked by TearDown).
}

// ---------------------------------------------------------------------------
// Reading the files.

TEST_F(DataFolderTest, LoadsEveryLineAndSizesTheTables) {
    Write(L"citylist.txt", "12,Foo,USA,5\n7,\"Washington, D.C.\",USA,3\r\n1,S\xe3o Paulo,Brasil,65\n");
    Write(L"timezones.txt", "5,+05:30,India Standard Time\n65,-03:00,\"Bras\xedlia\"\n");
    CCityMap cities;
    CZoneMap zones;
    EXPECT_EQ(LoadCityList(cities), 0);
    EXPECT_EQ(LoadZoneList(zones), 0);
    EXPECT_EQ(cities.GetHashTableSize(), CITY_TABLE_BUCKETS);
    EXPECT_EQ(zones.GetHashTableSize(), ZONE_TABLE_BUCKETS);
    EXPECT_EQ(CITY_TABLE_BUCKETS, 523u);
    EXPECT_EQ(ZONE_TABLE_BUCKETS, 109u);
    ASSERT_EQ(cities.GetCount(), 3);
    EXPECT_STREQ(City(cities, 12)->m_strCountry, L"USA");
    EXPECT_STREQ(City(cities, 7)->m_strName, L"Washington, D.C.");
    EXPECT_STREQ(City(cities, 1)->m_strName, L"S\u00e3o Paulo");
    ASSERT_EQ(zones.GetCount(), 2);
    CZone* pZone = NULL;
    ASSERT_TRUE(zones.Lookup(65, pZone));
    EXPECT_STREQ(pZone->m_strDescription, L"Bras\u00edlia");
    EXPECT_EQ(pZone->m_pOffset->GetTotalMinutes(), -180);
    EXPECT_TRUE(Closed(L"citylist.txt"));
    EXPECT_TRUE(Closed(L"timezones.txt"));

    // Visiting the table yields each record once.
    int nSeen = 0, nKeySum = 0;
    for (POSITION pos = cities.GetStartPosition(); pos != NULL; nSeen++) {
        int nKey;
        CCity* pCity;
        cities.GetNextAssoc(pos, nKey, pCity);
        EXPECT_EQ(nKey, pCity->m_nKey);
        nKeySum += nKey;
    }
    EXPECT_EQ(nSeen, 3);
    EXPECT_EQ(nKeySum, 20);
}

TEST_F(DataFolderTest, LineOfMoreThan149BytesIsSplit) {
    std::string head = "1,Long,Land," + std::string(137, 'x');  // 149 bytes
    ASSERT_EQ(head.size(), 149u);
    std::string fits = "2,Fits,Land,4" + std::string(135, ' ');  // 148 bytes and the line feed
    Write(L"citylist.txt", head + "7,Tail,Land,9\n" + fits + "\n" + "3,Exact,Land,8" + std::string(135, ' ') + "\n" +
                               fits + "\r\n");
    CCityMap cities;
    EXPECT_EQ(LoadCityList(cities), 0);
    // head (its last field the x's: skipped) | its tail | fits | 149 bytes | the bare line
    // end, blank | fits again
    EXPECT_EQ(cities.GetCount(), 3);
    EXPECT_EQ(City(cities, 1), nullptr);
    ASSERT_NE(City(cities, 7), nullptr);
    EXPECT_STREQ(City(cities, 7)->m_strName, L"Tail");
    EXPECT_EQ(City(cities, 7)->m_nZoneKey, 9);
    ASSERT_NE(City(cities, 2), nullptr);
    EXPECT_EQ(City(cities, 2)->m_nZoneKey, 4);
    ASSERT_NE(City(cities, 3), nullptr);
    EXPECT_EQ(City(cities, 3)->m_nZoneKey, 8);
    // The head and its tail are parts of the file's first line; a long line is cut.
    EXPECT_EQ(ReadLog(), "citylist.txt, line 1, skipped: " + head.substr(0, 100) + "...\r\n");
}

TEST_F(DataFolderTest, BlankLinesGiveNothing) {
    Write(L"citylist.txt", "12,Foo,USA,5\n\n \t\r\n");
    CCityMap cities;
    EXPECT_EQ(LoadCityList(cities), 0);
    ASSERT_EQ(cities.GetCount(), 1);
    EXPECT_EQ(City(cities, 0), nullptr);

    // A blank line would otherwise replace zone 0.
    Write(L"timezones.txt", "0,-12:00,Dateline\n\n  \t\n");
    CZoneMap zones;
    EXPECT_EQ(LoadZoneList(zones), 0);
    ASSERT_EQ(zones.GetCount(), 1);
    CZone* pZone = NULL;
    ASSERT_TRUE(zones.Lookup(0, pZone));
    EXPECT_EQ(pZone->m_pOffset->GetTotalMinutes(), -720);
    EXPECT_STREQ(pZone->m_strDescription, L"Dateline");
    EXPECT_EQ(ReadLog(), "");
}

TEST_F(DataFolderTest, BadLinesAreLeftOutOrUndefinedAndLogged) {
    Write(L"citylist.txt",
          "10,Lima,Peru,45\n"
          "11,Nozone,Peru\n"         // no zone key: it read as zone 0, -12:00
          "70000,Wrapped,Peru,45\n"  // it would be remembered as key 4464
          "12,Tokyo,Japan,235\n");
    Write(L"timezones.txt",
          "45,-05:00,Peru\n"
          "235,+99:99,Japan\n"  // by position 99 hours 99 minutes
          "9,999,Not defined\n");
    CCityMap cities;
    CZoneMap zones;
    EXPECT_EQ(LoadCityList(cities), 0);
    EXPECT_EQ(LoadZoneList(zones), 0);
    EXPECT_EQ(cities.GetCount(), 2);
    EXPECT_NE(City(cities, 10), nullptr);
    EXPECT_NE(City(cities, 12), nullptr);
    EXPECT_EQ(City(cities, 11), nullptr);
    EXPECT_EQ(City(cities, 70000), nullptr);
    EXPECT_EQ(City(cities, 70000 & 0xFFFF), nullptr);
    CZone* pZone = NULL;
    ASSERT_TRUE(zones.Lookup(235, pZone));
    EXPECT_EQ(pZone->m_pOffset->GetHours(), UNDEFINED_OFFSET_HOURS);
    EXPECT_STREQ(pZone->m_strDescription, L"Japan");
    ASSERT_TRUE(zones.Lookup(9, pZone));
    EXPECT_EQ(pZone->m_pOffset->GetHours(), UNDEFINED_OFFSET_HOURS);
    // "999" says on purpose that a zone has no offset: nothing to report.
    EXPECT_EQ(ReadLog(),
              "citylist.txt, line 2, skipped: 11,Nozone,Peru\r\n"
              "--------\r\n"
              "citylist.txt, line 3, skipped: 70000,Wrapped,Peru,45\r\n"
              "timezones.txt, line 2, offset undefined: 235,+99:99,Japan\r\n");
}

TEST_F(DataFolderTest, ALoadLogsItsFirstBadLinesAndTheCountOfTheRest) {
    std::string bytes = "1,Good,Land,4\n";
    for (int n = 2; n <= 3001; n++) bytes += std::to_string(n) + ",Bad,Land\n";
    Write(L"citylist.txt", bytes);
    std::vector<std::string> entries;
    for (int n = 2; n < 2 + MAX_LOGGED_BAD_LINES; n++)
        entries.push_back("citylist.txt, line " + std::to_string(n) + ", skipped: " + std::to_string(n) + ",Bad,Land\r\n");
    entries.push_back("citylist.txt: " + std::to_string(3000 - MAX_LOGGED_BAD_LINES) + " more such lines\r\n");
    for (int nRun = 0; nRun < 2; nRun++) {
        g_bFirstLogWrite = TRUE;  // each run is a fresh load of the module
        CCityMap cities;
        EXPECT_EQ(LoadCityList(cities), 0);
        EXPECT_EQ(cities.GetCount(), 1);
    }
    // Each run adds the same few hundred bytes, not a line for each bad one; the first
    // run's separator follows the entry that made the file.
    std::string rest;
    for (size_t n = 1; n < entries.size(); n++) rest += entries[n];
    const std::string kSeparator = "--------\r\n";
    EXPECT_EQ(ReadLog(), entries[0] + kSeparator + rest + kSeparator + entries[0] + rest);
}

TEST_F(DataFolderTest, OnlyTheLineEndIsTrimmed) {
    // Spaces, tabs, carriage returns and line feeds go; a no-break space (0xA0 in the
    // Windows-1252 code page) and a form feed are part of the description.
    Write(L"timezones.txt", "5,+05:30,India \t\r\n6,+06:00,Almaty\xa0\n7,+07:00,Bangkok\f \n");
    CZoneMap zones;
    EXPECT_EQ(LoadZoneList(zones), 0);
    CZone* pZone = NULL;
    ASSERT_TRUE(zones.Lookup(5, pZone));
    EXPECT_STREQ(pZone->m_strDescription, L"India");
    ASSERT_TRUE(zones.Lookup(6, pZone));
    EXPECT_STREQ(pZone->m_strDescription, L"Almaty\u00a0");
    ASSERT_TRUE(zones.Lookup(7, pZone));
    EXPECT_STREQ(pZone->m_strDescription, L"Bangkok\f");
}

TEST_F(DataFolderTest, LaterLineReplacesAndFreesTheEarlierRecord) {
    Write(L"citylist.txt", "4,First,A,1\n4,Second,B,2\n4,Third,C,3\n");
    Write(L"timezones.txt", "4,+01:00,First\n4,+02:00,Second\n");
    CCityMap cities;
    CZoneMap zones;
    EXPECT_EQ(LoadCityList(cities), 0);
    EXPECT_EQ(LoadZoneList(zones), 0);
    EXPECT_EQ(cities.GetCount(), 1);
    EXPECT_STREQ(City(cities, 4)->m_strName, L"Third");
    EXPECT_TRUE(Holds(1, 1, 1));
    CZone* pZone = NULL;
    ASSERT_TRUE(zones.Lookup(4, pZone));
    EXPECT_EQ(pZone->m_pOffset->GetTotalMinutes(), 120);
}

TEST_F(DataFolderTest, EmptyFileLoadsAnEmptyTable) {
    Write(L"citylist.txt", "");
    CCityMap cities;
    EXPECT_EQ(LoadCityList(cities), 0);
    EXPECT_EQ(cities.GetCount(), 0);
}

TEST_F(DataFolderTest, LongFilesGetABucketALine) {
    std::string lines;
    for (int nKey = 0; nKey < 2000; nKey++) lines += std::to_string(nKey) + ",City,Land,5\n";
    Write(L"citylist.txt", lines + "2000,Last,Land,5");  // the last line without its line feed
    CCityMap cities;
    EXPECT_EQ(LoadCityList(cities), 0);
    EXPECT_EQ(cities.GetCount(), 2001);
    EXPECT_EQ(cities.GetHashTableSize(), 2003u);  // the first prime from 2001
    EXPECT_STREQ(City(cities, 2000)->m_strName, L"Last");
    // A table that holds cities already keeps its buckets.
    EXPECT_EQ(LoadCityList(cities), 0);
    EXPECT_EQ(cities.GetHashTableSize(), 2003u);
    EXPECT_EQ(cities.GetCount(), 2001);
}

TEST_F(DataFolderTest, MissingFileLeavesTheTableUntouched) {
    Write(L"citylist.txt", "12,Foo,USA,5\n");
    CCityMap cities;
    CZoneMap zones;
    CZone* pKept = new CZone;
    pKept->m_pOffset = new CUtcOffset;
    zones.SetAt(3, pKept);
    EXPECT_EQ(LoadCityList(cities), 0);
    EXPECT_EQ(LoadZoneList(zones), 1);
    EXPECT_EQ(zones.GetCount(), 1);
    EXPECT_EQ(zones.GetHashTableSize(), 17u);
    CZone* pZone = NULL;
    EXPECT_TRUE(zones.Lookup(3, pZone));
    EXPECT_EQ(pZone, pKept);

    ::DeleteFileW((m_folder + L"\\citylist.txt").c_str());
    EXPECT_EQ(LoadCityList(cities), 1);
    EXPECT_EQ(cities.GetCount(), 1);
}

TEST_F(DataFolderTest, TableThatAlreadyHoldsRecordsKeepsThem) {
    Write(L"citylist.txt", "12,Foo,USA,5\n");
    CCityMap cities;
    cities.SetAt(1, new CCity);
    EXPECT_EQ(LoadCityList(cities), 0);
    EXPECT_EQ(cities.GetCount(), 2);
    EXPECT_NE(City(cities, 1), nullptr);
    EXPECT_NE(City(cities, 12), nullptr);
}

TEST_F(DataFolderTest, WaitCursorIsTakenOffOnEveryReturn) {
    CWinApp* pApp = AfxGetApp();
    ASSERT_NE(pApp, nullptr);
    Write(L"citylist.txt", "12,Foo,USA,5\n");
    CCityMap cities;
    CZoneMap zones;
    pApp->BeginWaitCursor();
    EXPECT_EQ(LoadCityList(cities), 0);
    EXPECT_EQ(LoadZoneList(zones), 1);
    EXPECT_TRUE(WaitCursorShows());
    pApp->EndWaitCursor();
    EXPECT_FALSE(WaitCursorShows());
}

TEST_F(DataFolderTest, RandomLinesNeverStopALoadNorLeakARecord) {
    std::mt19937 random(1234567);
    const char frequent[] = ",,,\"\"  \t\r0123456789-+:";
    for (int round = 0; round < 3; round++) {
        std::string bytes;
        for (int nLine = 0; nLine < 1500; nLine++) {
            for (int n = random() % 220; n > 0; n--) {
                char c = random() % 2 ? frequent[random() % (sizeof(frequent) - 1)] : static_cast<char>(random() % 256);
                // Keep the lines and the end of the file where they are meant to be.
                if (c == '\n' || c == '\x1a' || c == '\0') c = 'x';
                bytes += c;
            }
            bytes += '\n';
        }
        Write(L"citylist.txt", bytes);
        Write(L"timezones.txt", bytes);
        CCityMap cities;
        CZoneMap zones;
        ASSERT_EQ(LoadCityList(cities), 0);
        ASSERT_EQ(LoadZoneList(zones), 0);
        EXPECT_TRUE(Holds(cities.GetCount(), zones.GetCount(), zones.GetCount()));
        for (POSITION pos = zones.GetStartPosition(); pos != NULL;) {
            int nKey;
            CZone* pZone;
            zones.GetNextAssoc(pos, nKey, pZone);
            ASSERT_EQ(nKey, pZone->m_nKey);
            ASSERT_NE(pZone->m_pOffset, nullptr);
            ASSERT_EQ(pZone->m_strDescription.Find(L'"'), -1);
            // Defined offsets are real ones: nothing moves an appointment by days.
            if (pZone->m_pOffset->GetHours() != UNDEFINED_OFFSET_HOURS) {
                ASSERT_LE(abs(pZone->m_pOffset->GetTotalMinutes()), 14 * 60 + 59) << nKey;
            }
        }
        for (POSITION pos = cities.GetStartPosition(); pos != NULL;) {
            int nKey;
            CCity* pCity;
            cities.GetNextAssoc(pos, nKey, pCity);
            ASSERT_TRUE(nKey >= 0 && nKey <= LAST_CITY_KEY) << nKey;
            ASSERT_FALSE(pCity->m_strName.IsEmpty()) << nKey;
        }
    }
    EXPECT_TRUE(Closed(L"citylist.txt"));
    // Six loads of files that are nearly all bad lines: a few entries each.
    std::string log = ReadLog();
    EXPECT_LT(log.size(), 6u * (MAX_LOGGED_BAD_LINES + 1) * 200);
}

// ---------------------------------------------------------------------------

TEST(DataDirectory, IsTheModuleDirectoryWorkedOutOnce) {
    g_strDataDirectory.Empty();
    EXPECT_STREQ(GetDataDirectory(), BinFolder().c_str());
    EXPECT_STREQ(g_strDataDirectory, BinFolder().c_str());
    // Once known, it is not worked out again.
    g_strDataDirectory = L"C:\\Elsewhere";
    EXPECT_STREQ(GetDataDirectory(), L"C:\\Elsewhere");
    g_strDataDirectory.Empty();
}

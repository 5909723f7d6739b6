// The city and zone tables: the line rules, the file reading and what the tables own.
#include <afxwin.h>
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "AddinCopy.h"
#include "TempFolder.h"
#include "CityZoneTables.h"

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
        m_nCities = CCity::GetLiveCount();
        m_nZones = CZone::GetLiveCount();
        m_nOffsets = CUtcOffset::GetLiveCount();
    }
    void TearDown() override {
        EXPECT_EQ(CCity::GetLiveCount(), m_nCities);
        EXPECT_EQ(CZone::GetLiveCount(), m_nZones);
        EXPECT_EQ(CUtcOffset::GetLiveCount(), m_nOffsets);
        RemoveTree(m_folder);
        g_strDataDirectory.Empty();
    }
    void Write(const wchar_t* name, const std::string& bytes) {
        HANDLE h = ::CreateFileW((m_folder + L"\\" + name).c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        DWORD n = 0;
        ::WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &n, NULL);
        ::CloseHandle(h);
    }
    // True when no handle to the file is left open.
    bool Closed(const wchar_t* name) {
        HANDLE h = ::CreateFileW((m_folder + L"\\" + name).c_str(), GENERIC_READ, 0, NULL, OPEN_EXISTING, 0, NULL);
        if (h == INVALID_HANDLE_VALUE) return false;
        ::CloseHandle(h);
        return true;
    }
    CCity* City(CCityMap& map, int nKey) {
        CCity* p = NULL;
        return map.Lookup(nKey, p) ? p : NULL;
    }

    std::wstring m_folder;
    LONG m_nCities = 0, m_nZones = 0, m_nOffsets = 0;
};

}  // namespace

// ---------------------------------------------------------------------------
// Line rules.

struct CityLineCase {
    const wchar_t* line;
    int key;
    const wchar_t* name;
    const wchar_t* country;
    int zoneKey;
};

class CityLine : public ::testing::TestWithParam<CityLineCase> {};

TEST_P(CityLine, ParsesByPositionAndCommas) {
    const CityLineCase& c = GetParam();
    CCity city;
    ParseCityLine(c.line, city);
    EXPECT_EQ(city.m_nKey, c.key);
    EXPECT_STREQ(city.m_strName, c.name);
    EXPECT_STREQ(city.m_strCountry, c.country);
    EXPECT_EQ(city.m_nZoneKey, c.zoneKey);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CityLine,
    ::testing::Values(
        CityLineCase{L"12,Foo,USA,5", 12, L"Foo", L"USA", 5},
        CityLineCase{L"7,\"Washington, D.C.\",USA,3", 7, L"Washington, D.C.", L"USA", 3},
        // The zone key is the last field; a line of three fields has no country.
        CityLineCase{L"1,A,B,x,y,9", 1, L"A", L"B", 9}, CityLineCase{L"3,Name,7", 3, L"Name", L"", 7},
        // Blank, and a lone number that is both keys.
        CityLineCase{L"", 0, L"", L"", 0}, CityLineCase{L"5", 0, L"", L"", 5},
        // A double quote ending a plain name is dropped; one inside stays.
        CityLineCase{L"8,Foo\",Bar,2", 8, L"Foo", L"Bar", 2}, CityLineCase{L"8,Fo\"o,Bar,2", 8, L"Fo\"o", L"Bar", 2},
        // The character after the closing quote is taken as the comma.
        CityLineCase{L"7,\"Washington, D.C.\"X,USA,3", 7, L"Washington, D.C.", L"", 3},
        CityLineCase{L"7,\"Washington, D.C.\"XUSA,Ctry,3", 7, L"Washington, D.C.", L"USA", 3},
        // An unclosed quote gives an empty name.
        CityLineCase{L"9,\"Unclosed,X,4", 9, L"", L"", 4},
        // Spaces belong to their fields; numbers skip leading ones and stop at a non-digit.
        CityLineCase{L" 42 , Spaced , Land , 7", 42, L" Spaced ", L" Land ", 7},
        CityLineCase{L"x,Name,Land,y", 0, L"Name", L"Land", 0}, CityLineCase{L"-3,Neg,Land,-1", -3, L"Neg", L"Land", -1},
        CityLineCase{L"4,,,", 4, L"", L"", 0}, CityLineCase{L",,,", 0, L"", L"", 0},
        CityLineCase{L"2,\"\",Land,6", 2, L"", L"Land", 6}));

struct ZoneLineCase {
    const wchar_t* line;
    int key;
    const wchar_t* offsetText;  // the text the offset must equal when read alone
    const wchar_t* description;
};

class ZoneLine : public ::testing::TestWithParam<ZoneLineCase> {};

TEST_P(ZoneLine, TakesTheOffsetBetweenTheFirstTwoCommas) {
    const ZoneLineCase& c = GetParam();
    CZone zone;
    ParseZoneLine(c.line, zone);
    EXPECT_EQ(zone.m_nKey, c.key);
    ASSERT_NE(zone.m_pOffset, nullptr);
    EXPECT_TRUE(*zone.m_pOffset == CUtcOffset(CString(c.offsetText)));
    EXPECT_STREQ(zone.m_strDescription, c.description);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ZoneLine,
    ::testing::Values(ZoneLineCase{L"5,+05:30,India Standard Time", 5, L"+05:30", L"India Standard Time"},
                      ZoneLineCase{L"6,-03:00,\"Quoted, with comma\"", 6, L"-03:00", L"Quoted, with comma"},
                      ZoneLineCase{L"7,+01:00,a,b,c", 7, L"+01:00", L"a,b,c"},
                      ZoneLineCase{L"1,+01:00,He said \"hi\" twice\"", 1, L"+01:00", L"He said hi twice"},
                      ZoneLineCase{L"9,999,Not defined", 9, L"999", L"Not defined"},
                      // Fewer than two commas: an empty offset text, a zero offset.
                      ZoneLineCase{L"4,+02:00", 4, L"", L"4,+02:00"}, ZoneLineCase{L"", 0, L"", L""},
                      ZoneLineCase{L"x", 0, L"", L"x"}, ZoneLineCase{L"3,,Empty offset", 3, L"", L"Empty offset"},
                      ZoneLineCase{L"2, +01:00,Space first", 2, L" +01:00", L"Space first"}));

TEST(ZoneLine, UndefinedAndZeroOffsetsDiffer) {
    CZone undefined, single;
    ParseZoneLine(L"9,999,Not defined", undefined);
    ParseZoneLine(L"4,+02:00", single);
    EXPECT_EQ(undefined.m_pOffset->GetHours(), UNDEFINED_OFFSET_HOURS);
    EXPECT_EQ(single.m_pOffset->GetHours(), 0);
    EXPECT_EQ(single.m_pOffset->GetTotalMinutes(), 0);
}

// ---------------------------------------------------------------------------
// Ownership.

TEST_F(DataFolderTest, TablesFreeWhatTheyHold) {
    {
        CZoneMap zones;
        EXPECT_EQ(zones.GetHashTableSize(), 17u);
        CZone* pFirst = new CZone;
        pFirst->m_pOffset = new CUtcOffset;
        zones.SetAt(1, pFirst);
        zones.SetAt(1, pFirst);  // the same record again is kept
        EXPECT_EQ(CZone::GetLiveCount(), m_nZones + 1);
        CZone* pSecond = new CZone;
        pSecond->m_pOffset = new CUtcOffset;
        zones.SetAt(1, pSecond);  // the replaced record and its offset go at once
        EXPECT_EQ(CZone::GetLiveCount(), m_nZones + 1);
        EXPECT_EQ(CUtcOffset::GetLiveCount(), m_nOffsets + 1);
        for (int nKey = 2; nKey <= 30; nKey++) {
            CZone* p = new CZone;
            p->m_pOffset = new CUtcOffset;
            zones.SetAt(nKey, p);
        }
        EXPECT_TRUE(zones.RemoveKey(2));
        EXPECT_FALSE(zones.RemoveKey(2));
        EXPECT_EQ(CZone::GetLiveCount(), m_nZones + 29);
        zones.RemoveAll();
        EXPECT_EQ(CZone::GetLiveCount(), m_nZones);
        EXPECT_EQ(CUtcOffset::GetLiveCount(), m_nOffsets);
        EXPECT_EQ(zones.GetCount(), 0);

        CCityMap cities;
        for (int nKey = 0; nKey < 25; nKey++) cities.SetAt(nKey, new CCity);
        // A slot made by reading an absent key holds no record.
        EXPECT_EQ(cities[99], nullptr);
        EXPECT_EQ(CCity::GetLiveCount(), m_nCities + 25);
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
    // head | its tail | fits | 149 bytes | the bare line end, a blank city | fits again
    EXPECT_EQ(cities.GetCount(), 5);
    ASSERT_NE(City(cities, 1), nullptr);
    EXPECT_EQ(City(cities, 1)->m_nZoneKey, 0);  // the head's last field is the x's
    ASSERT_NE(City(cities, 7), nullptr);
    EXPECT_STREQ(City(cities, 7)->m_strName, L"Tail");
    EXPECT_EQ(City(cities, 7)->m_nZoneKey, 9);
    ASSERT_NE(City(cities, 2), nullptr);
    EXPECT_EQ(City(cities, 2)->m_nZoneKey, 4);
    ASSERT_NE(City(cities, 3), nullptr);
    EXPECT_EQ(City(cities, 3)->m_nZoneKey, 8);
    ASSERT_NE(City(cities, 0), nullptr);
    EXPECT_STREQ(City(cities, 0)->m_strName, L"");
}

TEST_F(DataFolderTest, BlankLinesAreCitiesWithKeyZero) {
    Write(L"citylist.txt", "12,Foo,USA,5\n\n");
    CCityMap cities;
    EXPECT_EQ(LoadCityList(cities), 0);
    ASSERT_EQ(cities.GetCount(), 2);
    CCity* pBlank = City(cities, 0);
    ASSERT_NE(pBlank, nullptr);
    EXPECT_STREQ(pBlank->m_strName, L"");
    EXPECT_STREQ(pBlank->m_strCountry, L"");
    EXPECT_EQ(pBlank->m_nZoneKey, 0);

    Write(L"timezones.txt", "\n  \t\n");
    CZoneMap zones;
    EXPECT_EQ(LoadZoneList(zones), 0);
    ASSERT_EQ(zones.GetCount(), 1);
    CZone* pZone = NULL;
    ASSERT_TRUE(zones.Lookup(0, pZone));
    EXPECT_EQ(pZone->m_pOffset->GetTotalSeconds(), 0);
    EXPECT_STREQ(pZone->m_strDescription, L"");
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
    EXPECT_EQ(CCity::GetLiveCount(), m_nCities + 1);
    EXPECT_EQ(CZone::GetLiveCount(), m_nZones + 1);
    EXPECT_EQ(CUtcOffset::GetLiveCount(), m_nOffsets + 1);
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
    EXPECT_EQ(pApp->GetWaitCursorCount(), 1);
    pApp->EndWaitCursor();
    EXPECT_EQ(pApp->GetWaitCursorCount(), 0);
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
        EXPECT_GT(cities.GetCount(), 0);
        EXPECT_EQ(CCity::GetLiveCount(), m_nCities + cities.GetCount());
        EXPECT_EQ(CZone::GetLiveCount(), m_nZones + zones.GetCount());
        EXPECT_EQ(CUtcOffset::GetLiveCount(), m_nOffsets + zones.GetCount());
        for (POSITION pos = zones.GetStartPosition(); pos != NULL;) {
            int nKey;
            CZone* pZone;
            zones.GetNextAssoc(pos, nKey, pZone);
            ASSERT_EQ(nKey, pZone->m_nKey);
            ASSERT_NE(pZone->m_pOffset, nullptr);
            ASSERT_EQ(pZone->m_strDescription.Find(L'"'), -1);
        }
    }
    EXPECT_TRUE(Closed(L"citylist.txt"));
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

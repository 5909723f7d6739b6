// The data files that ship beside the add-in, read through the loaders.
#include <afxwin.h>
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>

#include "AddinCopy.h"
#include "zonedata/CityZoneTables.h"
#include "FakeZoneApp.h"
#include "win32/TimeZones.h"

namespace {

// A last line without a line break still counts, and a final line break adds no extra line. A file
// that cannot be opened gives 0.
int CountLines(const char* path) {
    std::ifstream file(path, std::ios::binary);
    int n = 0;
    std::string line;
    while (std::getline(file, line)) n++;
    return n;
}

class ShippedData : public ::testing::Test {
protected:
    void SetUp() override {
        // The test executable lies beside the copies of the data files.
        g_strDataDirectory.Empty();
        ::DeleteFileW(LogPath().c_str());
        ASSERT_EQ(::GetACP(), 1252u);
        ASSERT_EQ(LoadCityList(m_cities), 0);
        ASSERT_EQ(LoadZoneList(m_zones), 0);
    }
    void TearDown() override {
        g_strDataDirectory.Empty();
        ::DeleteFileW(LogPath().c_str());
    }
    static std::wstring LogPath() { return BinFolder() + L"\\" + AfxGetAppName() + L".log"; }
    CCityMap m_cities;
    CZoneMap m_zones;
};

}  // namespace

TEST_F(ShippedData, HasNoLineToReport) {
    EXPECT_EQ(::GetFileAttributesW(LogPath().c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(ShippedData, EveryCityHasANameACountryAndAKnownZone) {
    EXPECT_GE(m_cities.GetCount(), 300);
    // Keys are unique: each line gave a record of its own.
    EXPECT_EQ(m_cities.GetCount(), CountLines(TARVIX_SOURCE_DIR "/data/citylist.txt"));
    std::set<int> zonesWithCities;
    // GetNextAssoc moves the position on and sets it to NULL after the last entry, so the loop has
    // no step of its own.
    for (POSITION pos = m_cities.GetStartPosition(); pos != NULL;) {
        int nKey;
        CCity* pCity;
        m_cities.GetNextAssoc(pos, nKey, pCity);
        EXPECT_GT(nKey, 0);
        EXPECT_FALSE(pCity->m_strName.IsEmpty()) << nKey;
        EXPECT_FALSE(pCity->m_strCountry.IsEmpty()) << nKey;
        EXPECT_EQ(pCity->m_strName.Find(L'"'), -1) << nKey;
        CZone* pZone = NULL;
        EXPECT_TRUE(m_zones.Lookup(pCity->m_nZoneKey, pZone)) << nKey;
        zonesWithCities.insert(pCity->m_nZoneKey);
    }
    // Each city's zone was looked up in the zone table above, so equal counts mean that no zone is
    // left without a city.
    EXPECT_EQ(static_cast<INT_PTR>(zonesWithCities.size()), m_zones.GetCount());
}

TEST_F(ShippedData, ZonesAreTheIndexTableWithRealOffsets) {
    EXPECT_EQ(m_zones.GetCount(), CountLines(TARVIX_SOURCE_DIR "/data/timezones.txt"));
    std::vector<int> indices = win32::TimeZoneIndices();
    // Equal counts, together with the lookup of every index below, show that both sides hold the
    // same keys.
    EXPECT_EQ(m_zones.GetCount(), static_cast<INT_PTR>(indices.size()));
    for (int nIndex : indices) {
        CZone* pZone = NULL;
        ASSERT_TRUE(m_zones.Lookup(nIndex, pZone)) << nIndex;
        EXPECT_FALSE(pZone->m_strDescription.IsEmpty());
        EXPECT_NE(pZone->m_pOffset->GetHours(), UNDEFINED_OFFSET_HOURS);
        int nMinutes = pZone->m_pOffset->GetTotalMinutes();
        // Offsets run from -720 to 840 minutes in quarter hours; +05:45 is 345, or 23 quarters.
        EXPECT_TRUE(nMinutes >= -12 * 60 && nMinutes <= 14 * 60 && nMinutes % 15 == 0) << pZone->m_nKey;
    }
}

TEST_F(ShippedData, HoldsTheDefaultCityAndNamesThatNeedTheCodePage) {
    CCity* pCity = NULL;
    ASSERT_TRUE(m_cities.Lookup(10, pCity));
    EXPECT_STREQ(pCity->m_strName, L"London");
    std::set<std::wstring> names;
    for (POSITION pos = m_cities.GetStartPosition(); pos != NULL;) {
        int nKey;
        m_cities.GetNextAssoc(pos, nKey, pCity);
        names.insert(pCity->m_strName.GetString());
    }
    for (const wchar_t* name : {L"S\u00e3o Paulo", L"Z\u00fcrich", L"Reykjav\u00edk", L"Bogot\u00e1", L"Montr\u00e9al",
                                L"Washington, D.C.", L"Tokyo", L"Lima"})
        EXPECT_EQ(names.count(name), 1u) << std::string(name, name + wcslen(name));
}

TEST_F(ShippedData, OffsetsAgreeWithThePlatformsZoneTable) {
    // Where the platform's table knows the zone, its standard offset is the file's.
    FakeZoneApp app;
    app.AddRegistryZones();
    // Every index names a key that the platform has.
    ASSERT_EQ(app.zones.size(), win32::TimeZoneIndices().size());
    for (const auto& entry : app.zones) {
        CZone* pZone = NULL;
        ASSERT_TRUE(m_zones.Lookup(entry.first, pZone));
        int nPlatform = -(entry.second.Bias + entry.second.StandardBias);
        EXPECT_EQ(pZone->m_pOffset->GetTotalMinutes(), nPlatform) << entry.first;
    }
}

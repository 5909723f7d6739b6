// The registry helpers and the remembered settings, on the real registry of the test prefix.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "SteeredClock.h"
#include "support/Settings.h"

namespace {

// Checks values by a second route: what the helpers write is read back through plain Win32 calls
// in ReadRaw, and what they must cope with is planted by WriteRaw in types and sizes the helpers
// themselves would not store. The SettingsTest fixture wipes the keys before and after its tests,
// so a value left by one case cannot decide the next. The month comes from g_nMonth through the
// hook g_pfnMonthForTests, which lets the daylight-saving tables pick a month. The process must be
// able to write under HKEY_LOCAL_MACHINE.
const wchar_t kScratchKey[] = L"SOFTWARE\\Korvane\\TarvixTests";

// The defaults describe a value that could not be read, so a missing key and a missing value both
// show up as a result other than ERROR_SUCCESS with no bytes.
struct RawValue {
    LONG result = ERROR_FILE_NOT_FOUND;
    DWORD type = 0;
    std::vector<BYTE> bytes;
};

// Returns type and bytes exactly as the registry holds them, terminator included. Data over 256
// bytes gives an error result and no bytes; the largest value written in these tests has 63.
RawValue ReadRaw(LPCWSTR pszSubKey, LPCWSTR pszName) {
    RawValue raw;
    HKEY hKey;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, pszSubKey, 0, KEY_READ, &hKey) != ERROR_SUCCESS) return raw;
    BYTE data[256];
    DWORD cb = sizeof(data);
    raw.result = ::RegQueryValueExW(hKey, pszName, NULL, &raw.type, data, &cb);
    // After the call cb holds the size of the data rather than of the buffer, so only bytes that
    // were really stored are copied.
    if (raw.result == ERROR_SUCCESS) raw.bytes.assign(data, data + cb);
    ::RegCloseKey(hKey);
    return raw;
}

// Creates the key when needed and stores the bytes unchecked, so a string can lack its terminator
// or have an odd length. A failed ASSERT leaves only this helper; the calling test runs on, though
// it is marked as failed.
void WriteRaw(LPCWSTR pszSubKey, LPCWSTR pszName, DWORD dwType, const std::vector<BYTE>& bytes) {
    HKEY hKey;
    ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, pszSubKey, 0, NULL, 0, KEY_ALL_ACCESS, NULL, &hKey, NULL),
              ERROR_SUCCESS);
    // An empty vector is passed as NULL with size 0, which makes a value that exists but has no
    // data. That is a different case from an absent value.
    ASSERT_EQ(::RegSetValueExW(hKey, pszName, 0, dwType, bytes.empty() ? NULL : bytes.data(),
                               static_cast<DWORD>(bytes.size())),
              ERROR_SUCCESS);
    ::RegCloseKey(hKey);
}

bool KeyExists(LPCWSTR pszSubKey) {
    HKEY hKey;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, pszSubKey, 0, KEY_READ, &hKey) != ERROR_SUCCESS) return false;
    ::RegCloseKey(hKey);
    return true;
}

// A missing key or value is fine here, since the aim is only that the value is gone afterwards.
void DeleteValue(LPCWSTR pszSubKey, LPCWSTR pszName) {
    HKEY hKey;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, pszSubKey, 0, KEY_ALL_ACCESS, &hKey) != ERROR_SUCCESS) return;
    ::RegDeleteValueW(hKey, pszName);
    ::RegCloseKey(hKey);
}

// The month TestMonth reports. Clean puts it back to 1, so a test that needs another month sets it
// after SetUp and before it reads a setting.
int g_nMonth = 1;
int TestMonth() { return g_nMonth; }

// Every test starts on a first run: no settings, no clock setting, month January.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override { Clean(); }
    void TearDown() override {
        Clean();
        SteerClockMonth(nullptr);
    }
    static void Clean() {
        ::RegDeleteKeyW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Korvane\\TarvixTests\\Deeper\\Path");
        ::RegDeleteKeyW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Korvane\\TarvixTests\\Deeper");
        ::RegDeleteKeyW(HKEY_LOCAL_MACHINE, kScratchKey);
        ::RegDeleteKeyW(HKEY_LOCAL_MACHINE, TARVIX_SETTINGS_KEY);
        ::RegDeleteKeyW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Korvane");
        DeleteValue(CLOCK_SETTINGS_KEY, HOME_DST_VALUE);
        g_nMonth = 1;
        SteerClockMonth(TestMonth);
    }
};

// Takes ints so that the tables can mix characters and numbers without a cast; each is cut to its
// low byte.
std::vector<BYTE> Bytes(std::initializer_list<int> values) {
    std::vector<BYTE> bytes;
    for (int v : values) bytes.push_back(static_cast<BYTE>(v));
    return bytes;
}

}  // namespace

// ---------------------------------------------------------------------------
// The helpers.

TEST_F(SettingsTest, NullArgumentsFailWithoutTouchingTheRegistry) {
    BYTE buffer[40];
    DWORD dw = 1;
    EXPECT_EQ(RegReadValue(HKEY_LOCAL_MACHINE, NULL, L"v", buffer, sizeof(buffer)), E_FAIL);
    EXPECT_EQ(RegReadValue(HKEY_LOCAL_MACHINE, kScratchKey, L"v", NULL, sizeof(buffer)), E_FAIL);
    EXPECT_EQ(RegWriteString(HKEY_LOCAL_MACHINE, NULL, L"v", L"x"), E_FAIL);
    EXPECT_EQ(RegWriteString(HKEY_LOCAL_MACHINE, kScratchKey, L"v", NULL), E_FAIL);
    EXPECT_EQ(RegWriteDword(HKEY_LOCAL_MACHINE, NULL, L"v", &dw), E_FAIL);
    EXPECT_EQ(RegWriteDword(HKEY_LOCAL_MACHINE, kScratchKey, L"v", NULL), E_FAIL);
    EXPECT_EQ(RegDeleteSubKey(HKEY_LOCAL_MACHINE, NULL), E_FAIL);
    // The casts give NULL a record type, which selects the overload that takes a pointer to a
    // record.
    EXPECT_EQ(RegReadValue(static_cast<const REG_VALUE_REF*>(NULL), buffer, sizeof(buffer)), E_FAIL);
    EXPECT_EQ(RegWriteString(static_cast<const REG_STRING_VALUE*>(NULL)), E_FAIL);
    EXPECT_EQ(RegDeleteSubKey(static_cast<const REG_KEY_REF*>(NULL)), E_FAIL);
    // A valid record with a null key inside must fail just as the plain form does.
    REG_STRING_VALUE noKey = {HKEY_LOCAL_MACHINE, NULL, L"v", L"x"};
    EXPECT_EQ(RegWriteString(&noKey), E_FAIL);
    // Proves that the write calls with null data gave up before creating the key; SetUp had
    // removed it.
    EXPECT_FALSE(KeyExists(kScratchKey));
    EXPECT_EQ(E_FAIL, static_cast<HRESULT>(0x80004005));
}

TEST_F(SettingsTest, StringWriteCreatesThePathAndStoresTheTerminator) {
    const wchar_t* path = L"SOFTWARE\\Korvane\\TarvixTests\\Deeper\\Path";
    EXPECT_EQ(RegWriteString(HKEY_LOCAL_MACHINE, path, L"Name", L"ab"), S_OK);
    RawValue raw = ReadRaw(path, L"Name");
    EXPECT_EQ(raw.type, static_cast<DWORD>(REG_SZ));
    // Two bytes for each UTF-16 unit, low byte first: 'a' is 61 00, 'b' is 62 00 and the
    // terminator 00 00, six bytes in all.
    EXPECT_EQ(raw.bytes, Bytes({'a', 0, 'b', 0, 0, 0}));

    WCHAR buffer[20] = {0};
    EXPECT_EQ(RegReadValue(HKEY_LOCAL_MACHINE, path, L"Name", buffer, sizeof(buffer)), S_OK);
    EXPECT_STREQ(buffer, L"ab");
    EXPECT_EQ(RegReadValue(HKEY_LOCAL_MACHINE, path, L"Missing", buffer, sizeof(buffer)), E_FAIL);
    EXPECT_EQ(RegReadValue(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Korvane\\Nowhere", L"Name", buffer, sizeof(buffer)),
              E_FAIL);
}

TEST_F(SettingsTest, NullValueNameIsTheDefaultValue) {
    EXPECT_EQ(RegWriteString(HKEY_LOCAL_MACHINE, kScratchKey, NULL, L"d"), S_OK);
    // The write named the value with NULL and the raw read names it with an empty string; both
    // mean the key's default value.
    EXPECT_EQ(ReadRaw(kScratchKey, L"").bytes, Bytes({'d', 0, 0, 0}));
    WCHAR buffer[20] = {0};
    EXPECT_EQ(RegReadValue(HKEY_LOCAL_MACHINE, kScratchKey, NULL, buffer, sizeof(buffer)), S_OK);
    EXPECT_STREQ(buffer, L"d");
}

TEST_F(SettingsTest, DwordWriteStoresFourBytes) {
    DWORD dw = 0x01020304;
    EXPECT_EQ(RegWriteDword(HKEY_LOCAL_MACHINE, kScratchKey, L"Number", &dw), S_OK);
    RawValue raw = ReadRaw(kScratchKey, L"Number");
    EXPECT_EQ(raw.type, static_cast<DWORD>(REG_DWORD));
    // The DWORD lies in memory with its low byte first, so 0x01020304 is stored as 04 03 02 01.
    EXPECT_EQ(raw.bytes, Bytes({4, 3, 2, 1}));
}

// The size argument counts bytes and is inclusive: 41 bytes fail against 40 and succeed against
// 41, although the array itself has room both times.
TEST_F(SettingsTest, ReadFailsWhenTheDataDoesNotFitTheBuffer) {
    WriteRaw(kScratchKey, L"Blob", REG_BINARY, std::vector<BYTE>(41, 7));
    BYTE buffer[41];
    EXPECT_EQ(RegReadValue(HKEY_LOCAL_MACHINE, kScratchKey, L"Blob", buffer, 40), E_FAIL);
    EXPECT_EQ(RegReadValue(HKEY_LOCAL_MACHINE, kScratchKey, L"Blob", buffer, 41), S_OK);
}

TEST_F(SettingsTest, DeleteTellsAMissingKeyApart) {
    EXPECT_EQ(RegDeleteSubKey(HKEY_LOCAL_MACHINE, kScratchKey), S_FALSE);
    // S_FALSE is 1, which SUCCEEDED accepts, so a caller that cares about a missing key has to
    // compare with S_OK or S_FALSE.
    EXPECT_EQ(RegDeleteSubKey(HKEY_LOCAL_MACHINE, kScratchKey), 1);
    ASSERT_EQ(RegWriteString(HKEY_LOCAL_MACHINE, kScratchKey, L"v", L"x"), S_OK);
    EXPECT_EQ(RegDeleteSubKey(HKEY_LOCAL_MACHINE, kScratchKey), S_OK);
    EXPECT_FALSE(KeyExists(kScratchKey));
}

TEST_F(SettingsTest, RecordFormsForwardTheirArguments) {
    REG_STRING_VALUE write = {HKEY_LOCAL_MACHINE, kScratchKey, L"Rec", L"r"};
    EXPECT_EQ(RegWriteString(&write), S_OK);
    WCHAR buffer[20] = {0};
    REG_VALUE_REF read = {HKEY_LOCAL_MACHINE, kScratchKey, L"Rec"};
    EXPECT_EQ(RegReadValue(&read, buffer, sizeof(buffer)), S_OK);
    EXPECT_STREQ(buffer, L"r");
    // The stored "r" takes 4 bytes with its terminator, so a buffer of 2 bytes, enough for the
    // letter alone, is refused.
    EXPECT_EQ(RegReadValue(&read, buffer, 2), E_FAIL);
    REG_KEY_REF key = {HKEY_LOCAL_MACHINE, kScratchKey};
    EXPECT_EQ(RegDeleteSubKey(&key), S_OK);
    EXPECT_EQ(RegDeleteSubKey(&key), S_FALSE);
}

// ---------------------------------------------------------------------------
// The settings' stored form.

struct StoredFormCase {
    // The int handed to StoreSetting. The other fields are what it must become: the raw bytes, the
    // number read back as a city key, and the same data read as a flag.
    int value;
    std::vector<BYTE> bytes;
    int cityKeyRead;
    bool flagRead;
};

class StoredForm : public SettingsTest, public ::testing::WithParamInterface<StoredFormCase> {};

// A setting keeps only the low 16 bits of the int, as one character of a string. 300 is 0x012C and
// gives 2C 01 00 00; 65541 loses its upper half and reads back as 5. For 0 the unit is itself the
// terminator, so just two bytes are stored.
TEST_P(StoredForm, IsOneUnitAndATerminator) {
    const StoredFormCase& c = GetParam();
    EXPECT_EQ(StoreSetting(SEL_CITY_VALUE, c.value), S_OK);
    EXPECT_EQ(StoreSetting(DST_SOURCE_VALUE, c.value), S_OK);
    RawValue raw = ReadRaw(TARVIX_SETTINGS_KEY, SEL_CITY_VALUE);
    EXPECT_EQ(raw.type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(raw.bytes, c.bytes);
    EXPECT_EQ(ReadCityKeySetting(), c.cityKeyRead);
    // Starts as the opposite of the expected flag, so a read that reports success without setting
    // bOn fails the test.
    BOOL bOn = !c.flagRead;
    EXPECT_TRUE(ReadFlagSetting(TARVIX_SETTINGS_KEY, DST_SOURCE_VALUE, bOn));
    // Only a unit of exactly 1 means on: 300 and 65535 read as off, while 65537 is cut to 1 and
    // reads as on.
    EXPECT_EQ(bOn != FALSE, c.flagRead);
}

INSTANTIATE_TEST_SUITE_P(Table, StoredForm,
                         ::testing::Values(StoredFormCase{1, Bytes({1, 0, 0, 0}), 1, true},
                                           StoredFormCase{0, Bytes({0, 0}), 0, false},
                                           StoredFormCase{300, Bytes({0x2C, 1, 0, 0}), 300, false},
                                           StoredFormCase{65536 + 5, Bytes({5, 0, 0, 0}), 5, false},
                                           StoredFormCase{65536, Bytes({0, 0}), 0, false},
                                           StoredFormCase{65535, Bytes({0xFF, 0xFF, 0, 0}), 65535, false},
                                           StoredFormCase{65536 + 1, Bytes({1, 0, 0, 0}), 1, true}));

TEST_F(SettingsTest, FirstRunGivesTheDefaultCity) {
    EXPECT_EQ(ReadCityKeySetting(), DEFAULT_CITY_KEY);
    EXPECT_EQ(DEFAULT_CITY_KEY, 10);
}

struct ReadRuleCase {
    DWORD type;
    std::vector<BYTE> bytes;
    // False when the data is too long for the settings' buffer. The flag is then not compared, and
    // cityKey holds the default.
    bool readable;
    bool flag;
    int cityKey;
};

class ReadRule : public SettingsTest, public ::testing::WithParamInterface<ReadRuleCase> {};

// The same data goes under a city value and a flag value, so one row checks both readers. They
// share the size limit but differ on failure: ReadFlagSetting returns FALSE, while
// ReadCityKeySetting has no failure result and gives DEFAULT_CITY_KEY.
TEST_P(ReadRule, LooksAtTheFirstUnitWhateverTheType) {
    const ReadRuleCase& c = GetParam();
    WriteRaw(TARVIX_SETTINGS_KEY, SEL_CITY_VALUE, c.type, c.bytes);
    WriteRaw(TARVIX_SETTINGS_KEY, DST_TARGET_VALUE, c.type, c.bytes);
    BOOL bOn = FALSE;
    EXPECT_EQ(ReadFlagSetting(TARVIX_SETTINGS_KEY, DST_TARGET_VALUE, bOn) != FALSE, c.readable);
    if (c.readable) {
        EXPECT_EQ(bOn != FALSE, c.flag);
    }
    EXPECT_EQ(ReadCityKeySetting(), c.cityKey);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ReadRule,
    ::testing::Values(
        // A DWORD 1 is on; the digit one as text is 0x31, so off.
        ReadRuleCase{REG_DWORD, Bytes({1, 0, 0, 0}), true, true, 1},
        ReadRuleCase{REG_SZ, Bytes({'1', 0, 0, 0}), true, false, 0x31},
        ReadRuleCase{REG_SZ, Bytes({2, 0, 0, 0}), true, false, 2},
        // 40 bytes still fit the buffer; 42 do not, and the defaults apply.
        ReadRuleCase{REG_BINARY, std::vector<BYTE>(40, 1), true, false, 0x0101},
        ReadRuleCase{REG_BINARY, std::vector<BYTE>(42, 1), false, false, DEFAULT_CITY_KEY},
        ReadRuleCase{REG_SZ, [] { std::vector<BYTE> b(42, 0); b[0] = 1; return b; }(), false, false,
                     DEFAULT_CITY_KEY},
        // Data with no unit at all reads as 0.
        ReadRuleCase{REG_BINARY, Bytes({}), true, false, 0},
        ReadRuleCase{REG_BINARY, Bytes({1}), true, true, 1}));

// ---------------------------------------------------------------------------
// The daylight-saving fallbacks.

enum Stored { kAbsent, kOff, kOn };

// The first three fields are what is stored before the read, month is what the hook reports, and
// source and target are the flags expected from the two Read functions.
struct DstCase {
    Stored dstSrc;
    Stored homeDst;
    Stored dstDest;
    int month;
    bool source;
    bool target;
};

class DstFallback : public SettingsTest, public ::testing::WithParamInterface<DstCase> {};

// kAbsent writes nothing, which is what sends a reader on to its fallback.
void Store(LPCWSTR pszSubKey, LPCWSTR pszName, Stored s) {
    if (s == kAbsent) return;
    // For kOff the string is empty, yet the value exists. It must count as a stored "off" and not
    // as absent: with HomeDST off in July the source is off although the month says on.
    WCHAR sz[2] = {static_cast<WCHAR>(s == kOn ? 1 : 0), 0};
    ASSERT_EQ(RegWriteString(HKEY_LOCAL_MACHINE, pszSubKey, pszName, sz), S_OK);
}

TEST_P(DstFallback, FollowsTheStoredChoiceThenTheClockThenTheMonth) {
    const DstCase& c = GetParam();
    Store(TARVIX_SETTINGS_KEY, DST_SOURCE_VALUE, c.dstSrc);
    Store(CLOCK_SETTINGS_KEY, HOME_DST_VALUE, c.homeDst);
    Store(TARVIX_SETTINGS_KEY, DST_TARGET_VALUE, c.dstDest);
    g_nMonth = c.month;
    EXPECT_EQ(ReadDstSourceSetting() != FALSE, c.source);
    EXPECT_EQ(ReadDstTargetSetting() != FALSE, c.target);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DstFallback,
    ::testing::Values(
        // First run: the month alone, for both boxes.
        DstCase{kAbsent, kAbsent, kAbsent, 3, false, false}, DstCase{kAbsent, kAbsent, kAbsent, 4, true, true},
        DstCase{kAbsent, kAbsent, kAbsent, 10, true, true}, DstCase{kAbsent, kAbsent, kAbsent, 11, false, false},
        DstCase{kAbsent, kAbsent, kAbsent, 1, false, false}, DstCase{kAbsent, kAbsent, kAbsent, 12, false, false},
        // The clock's HomeDST decides the source only, against the month.
        DstCase{kAbsent, kOn, kAbsent, 1, true, false}, DstCase{kAbsent, kOff, kAbsent, 7, false, true},
        // A stored choice wins over both.
        DstCase{kOff, kOn, kAbsent, 7, false, true}, DstCase{kOn, kOff, kAbsent, 1, true, false},
        DstCase{kAbsent, kAbsent, kOn, 1, false, true}, DstCase{kAbsent, kOn, kOff, 7, true, false}));

TEST(MonthRule, AprilToOctober) {
    // Runs one past each end of the calendar, so 0 and 13 must give FALSE as well.
    for (int nMonth = 0; nMonth <= 13; nMonth++)
        EXPECT_EQ(IsDaylightSavingMonth(nMonth) != FALSE, nMonth >= 4 && nMonth <= 10) << nMonth;
}

TEST(MonthRule, ClockGivesTheCurrentMonth) {
    int nMonth = GetCurrentMonth();
    SYSTEMTIME st;
    ::GetLocalTime(&st);
    // The month may have turned between the two reads.
    EXPECT_GE(nMonth, 1);
    EXPECT_LE(nMonth, 12);
    EXPECT_TRUE(nMonth == st.wMonth || nMonth % 12 + 1 == st.wMonth);
}

// ---------------------------------------------------------------------------

TEST_F(SettingsTest, RandomBlobsReadByTheRules) {
    // The fixed seed repeats the same blobs on each run, so the index in a failure message is
    // enough to find the case again.
    std::mt19937 random(20240611);
    const DWORD types[] = {REG_SZ, REG_BINARY, REG_DWORD, REG_MULTI_SZ, REG_EXPAND_SZ, REG_NONE};
    for (int i = 0; i < 3000; i++) {
        DWORD type = types[random() % 6];
        // Lengths run from 0 to 63 and so fall on both sides of the 40-byte limit.
        std::vector<BYTE> bytes(random() % 64);
        // About a quarter of the bytes are drawn from 0 to 2, so that zeros and ones, which matter
        // to the readers, turn up often.
        for (BYTE& b : bytes) b = static_cast<BYTE>(random() % 4 == 0 ? random() % 3 : random());
        WriteRaw(TARVIX_SETTINGS_KEY, SEL_CITY_VALUE, type, bytes);
        // What the registry holds now: the platform may keep string data as given.
        RawValue raw = ReadRaw(TARVIX_SETTINGS_KEY, SEL_CITY_VALUE);
        ASSERT_EQ(raw.result, ERROR_SUCCESS);
        int expected = DEFAULT_CITY_KEY;
        // The expected value is built from the first two bytes, low byte first, with a missing
        // byte taken as 0: 2C 01 gives 0x2C + 0x100, which is 300, and a lone 07 gives 7. Longer
        // data leaves the default in place.
        if (raw.bytes.size() <= SETTING_BUFFER_SIZE)
            expected = (raw.bytes.size() > 0 ? raw.bytes[0] : 0) | (raw.bytes.size() > 1 ? raw.bytes[1] << 8 : 0);
        ASSERT_EQ(ReadCityKeySetting(), expected) << i << " type " << type << " size " << bytes.size();
    }
}

// settings: the add-in's remembered choices in the prefix's registry, told in words as the
// add-in reads them, and changed from the command line.
#include "HostHarness.h"
#include "ImportPatch.h"

#include "win32/TimeZones.h"

#include <windows.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

const wchar_t kTarvixKey[] = L"SOFTWARE\\Korvane\\Tarvix";
const wchar_t kClockKey[] = L"SOFTWARE\\Microsoft\\Clock";
const wchar_t kInstalledKey[] = L"Software\\Apps\\Korvane Tarvix";

// Removes the add-in's whole key but only the one value of the clock's key, which belongs to the
// system and may hold others. Results are ignored because a missing key or value is already the
// wanted state.
void Forget() {
    ::RegDeleteKeyW(HKEY_LOCAL_MACHINE, kTarvixKey);
    HKEY clock;
    // Opens the key without creating it, so cleaning up does not leave a clock key behind where
    // there was none.
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kClockKey, 0, KEY_SET_VALUE, &clock) == ERROR_SUCCESS) {
        ::RegDeleteValueW(clock, L"HomeDST");
        ::RegCloseKey(clock);
    }
}

// A setting as the add-in stores it: one UTF-16 unit and a terminator.
void Store(const wchar_t* name, WORD unit) {
    HKEY key;
    // Opens the key when it exists and creates it otherwise, so several calls in a row build up a
    // set of values.
    ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, kTarvixKey, 0, NULL, 0, KEY_ALL_ACCESS, NULL, &key, NULL),
              ERROR_SUCCESS);
    // The number itself is the character, not its digits: 45 is stored as the single unit 45 and a
    // terminator, 4 bytes in all. For 0 the unit would be a terminator already, so 2 bytes are
    // written, an empty string, which the command reads as off.
    WCHAR data[2] = {static_cast<WCHAR>(unit), 0};
    ::RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(data), unit ? 4 : 2);
    ::RegCloseKey(key);
}

// A REG_DWORD's number, or -1 when the value is missing or of another type.
long long Dword(const wchar_t* path, const wchar_t* name) {
    DWORD value = 0, size = sizeof value, type = 0;
    HKEY key;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return -1;
    LONG read = ::RegQueryValueExW(key, name, NULL, &type, reinterpret_cast<BYTE*>(&value), &size);
    ::RegCloseKey(key);
    return read == ERROR_SUCCESS && type == REG_DWORD ? value : -1;
}

void InstallAddin() {
    HKEY key;
    DWORD installed = 1;
    if (::RegCreateKeyExW(HKEY_LOCAL_MACHINE, kInstalledKey, 0, NULL, 0, KEY_SET_VALUE, NULL, &key, NULL) !=
        ERROR_SUCCESS)
        return;
    ::RegSetValueExW(key, L"Instl", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&installed), sizeof installed);
    ::RegCloseKey(key);
}

// Opening does not create the key, so asking leaves the registry as it was.
bool KeyExists(const wchar_t* path) {
    HKEY key;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    ::RegCloseKey(key);
    return true;
}

class SettingsCommand : public ::testing::Test {
protected:
    void SetUp() override {
        // Installed already, as the test prefix is: a test of a fresh install makes one.
        InstallAddin();
        Forget();
        // The add-in whose city list names the remembered key.
        m_folder.Write(L"citylist.txt", "10,Tokyo,Japan,235\n45,\"Washington, D.C.\",USA,35\n");
        m_addin = m_folder.File(L"Tarvix.dll");
    }
    void TearDown() override { Forget(); }

    // Puts the options after the fixed arguments. With an empty list the command shows the
    // settings instead of changing them.
    HostResult Settings(std::vector<std::wstring> options) {
        std::vector<std::wstring> args = {L"settings", L"--addin", m_addin};
        args.insert(args.end(), options.begin(), options.end());
        return RunHost(args);
    }

    TempFolder m_folder;
    std::wstring m_addin;
};

// Both ends count: month 4 and month 10 are on, 3 and 11 are off.
bool MonthRuleNow() {
    SYSTEMTIME now;
    ::GetLocalTime(&now);
    return now.wMonth >= 4 && now.wMonth <= 10;
}

// The text depends on the day the test runs: in January it ends in "so off now", in July in "so on
// now". A fixed string would fail for part of the year.
std::string ByMonth() {
    return std::string("by the month: on from April to October, so ") + (MonthRuleNow() ? "on" : "off") + " now";
}

// The prefix's records are made from the installed tzdata, whose release they carry.
std::string TimeZonesText() {
    const std::wstring version = win32::TimeZoneDataVersion();
    EXPECT_FALSE(version.empty()) << "the test prefix has its zone records from tzdata";
    return "tzdata " + std::string(version.begin(), version.end()) + " (the IANA time-zone database)";
}

}  // namespace

TEST_F(SettingsCommand, ShowsEverySettingInWordsAsTheAddinReadsIt) {
    HostResult first = Settings({});
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.out,
              "The add-in's settings (HKLM\\SOFTWARE\\Korvane\\Tarvix in this Wine prefix, the same for every store):\n"
              "  Last city   SelCityInd  not stored: Tokyo, Japan (key 10), the first run's choice\n"
              "  DST Source  DSTsrc      not stored: " + ByMonth() + "\n"
              "  DST Target  DSTdest     not stored: " + ByMonth() + "\n"
              "  AutoDST     AutoDST     off (not stored)\n"
              "The device's clock (HKLM\\SOFTWARE\\Microsoft\\Clock):\n"
              "  Home DST    HomeDST     not stored\n"
              "The platform's time zones: " + TimeZonesText() + "\n");

    Store(L"SelCityInd", 45);
    Store(L"DSTsrc", 1);
    Store(L"DSTdest", 0);
    HostResult stored = Settings({});
    EXPECT_NE(stored.out.find("SelCityInd  Washington, D.C., USA (key 45)\n"), std::string::npos) << stored.out;
    EXPECT_NE(stored.out.find("DSTsrc      on\n"), std::string::npos) << stored.out;
    EXPECT_NE(stored.out.find("DSTdest     off\n"), std::string::npos) << stored.out;
    Store(L"SelCityInd", 99);
    EXPECT_NE(Settings({}).out.find("SelCityInd  no city in citylist.txt (key 99)\n"), std::string::npos);
}

TEST_F(SettingsCommand, ChangesAutoDstAndHomeDstAndSaysWhatChanged) {
    HostResult on = Settings({L"--auto-dst", L"on"});
    EXPECT_EQ(on.status, 0) << on.err;
    EXPECT_EQ(on.out, u8"AutoDST: off (not stored) → on\n");
    EXPECT_EQ(Dword(kTarvixKey, L"AutoDST"), 1);
    // Setting the value it already has is no change, and the command says so instead of repeating
    // the transition.
    EXPECT_EQ(Settings({L"--auto-dst", L"on"}).out, "Settings: nothing changed\n");

    // The source box falls back on the clock's HomeDST while it is not stored itself.
    HostResult home = Settings({L"--home-dst", L"off"});
    // One option gives two lines, because the source box's effective value moves with the clock.
    // The target box is absent from this exact output: it does not follow HomeDST.
    EXPECT_EQ(home.out, u8"DSTsrc: not stored: " + ByMonth() + u8" → not stored: as the clock's HomeDST, off\n"
                        u8"HomeDST: not stored → off\n");
    EXPECT_EQ(Dword(kClockKey, L"HomeDST"), 0);
    // Both options in one call take effect, each in its own key.
    EXPECT_EQ(Settings({L"--auto-dst", L"off", L"--home-dst", L"on"}).status, 0);
    EXPECT_EQ(Dword(kTarvixKey, L"AutoDST"), 0);
    EXPECT_EQ(Dword(kClockKey, L"HomeDST"), 1);
}

TEST_F(SettingsCommand, ResetForgetsTheAddinsSettingsButNotTheClocks) {
    Store(L"SelCityInd", 45);
    Store(L"DSTsrc", 1);
    ASSERT_EQ(Settings({L"--auto-dst", L"on", L"--home-dst", L"on"}).status, 0);
    HostResult reset = Settings({L"--reset"});
    EXPECT_EQ(reset.status, 0) << reset.err;
    EXPECT_NE(reset.out.find(u8"SelCityInd: Washington, D.C., USA (key 45) → not stored: Tokyo, Japan (key 10)"),
              std::string::npos)
        << reset.out;
    // AutoDST stays as a fresh install has it: on.
    EXPECT_EQ(reset.out.find("AutoDST:"), std::string::npos) << reset.out;
    EXPECT_EQ(reset.out.find("HomeDST:"), std::string::npos) << reset.out;
    EXPECT_NE(reset.out.find("Settings: as a fresh install has them\n"), std::string::npos) << reset.out;
    EXPECT_EQ(Dword(kTarvixKey, L"AutoDST"), 1);
    EXPECT_EQ(Dword(kClockKey, L"HomeDST"), 1);
    EXPECT_EQ(Settings({L"--reset"}).out, "Settings: nothing changed\nSettings: as a fresh install has them\n");
    // Off, and forgotten: on again.
    ASSERT_EQ(Settings({L"--auto-dst", L"off"}).status, 0);
    EXPECT_EQ(Settings({L"--reset"}).out, u8"AutoDST: off → on\nSettings: as a fresh install has them\n");
    // With --auto-dst as well, that wins.
    EXPECT_EQ(Settings({L"--reset", L"--auto-dst", L"off"}).out,
              u8"AutoDST: on → off\nSettings: as a fresh install has them, but for AutoDST\n");
}

TEST_F(SettingsCommand, AFreshPrefixHasAutoDstOnAndNothingRewritesIt) {
    // Installed: listed among the programs, AutoDST written once.
    ASSERT_EQ(::RegDeleteTreeW(HKEY_LOCAL_MACHINE, kInstalledKey), ERROR_SUCCESS);
    ::RegDeleteKeyW(HKEY_LOCAL_MACHINE, kInstalledKey);
    HostResult fresh = Settings({});
    EXPECT_EQ(fresh.status, 0) << fresh.err;
    EXPECT_NE(fresh.out.find("  AutoDST     AutoDST     on\n"), std::string::npos) << fresh.out;
    EXPECT_EQ(Dword(kTarvixKey, L"AutoDST"), 1);
    EXPECT_EQ(Dword(kInstalledKey, L"Instl"), 1);
    // Later starts leave it as the user set it, off or missing.
    ASSERT_EQ(Settings({L"--auto-dst", L"off"}).status, 0);
    EXPECT_NE(Settings({}).out.find("  AutoDST     AutoDST     off\n"), std::string::npos);
    Forget();
    EXPECT_NE(Settings({}).out.find("  AutoDST     AutoDST     off (not stored)\n"), std::string::npos);
    EXPECT_EQ(Dword(kTarvixKey, L"AutoDST"), -1);
}

TEST_F(SettingsCommand, OnAndOffInAnyCase) {
    EXPECT_EQ(Settings({L"--auto-dst", L"ON"}).out, u8"AutoDST: off (not stored) → on\n");
    EXPECT_EQ(Settings({L"--auto-dst", L"Off"}).out, u8"AutoDST: on → off\n");
    EXPECT_EQ(Settings({L"--home-dst", L"oN"}).status, 0);
    EXPECT_EQ(Dword(kClockKey, L"HomeDST"), 1);
}

TEST_F(SettingsCommand, AnyNonZeroAutoDstIsOn) {
    const struct {
        DWORD type;
        std::vector<BYTE> data;
        const char* words;
    } cases[] = {{REG_DWORD, {2, 0, 0, 0}, "on"},
                 {REG_DWORD, {0, 0, 0, 0}, "off"},
                 {REG_SZ, {'1', 0, 0, 0}, "on"},
                 {REG_SZ, {'0', 0, 0, 0}, "off"},
                 {REG_SZ, {1, 0, 0, 0}, "on"},
                 {REG_SZ, {'o', 0, 'n', 0, 0, 0}, "off"}};
    for (const auto& c : cases) {
        HKEY key;
        ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, kTarvixKey, 0, NULL, 0, KEY_ALL_ACCESS, NULL, &key, NULL),
                  ERROR_SUCCESS);
        ::RegSetValueExW(key, L"AutoDST", 0, c.type, c.data.data(), static_cast<DWORD>(c.data.size()));
        ::RegCloseKey(key);
        HostResult shown = Settings({});
        EXPECT_NE(shown.out.find(std::string("  AutoDST     AutoDST     ") + c.words + "\n"), std::string::npos)
            << c.type << " " << int(c.data[0]) << "\n" << shown.out;
    }
}

TEST_F(SettingsCommand, RefusesWhatIsNeitherOnNorOff) {
    // One wrong value, one option without its value and one stray word. Each must be named in the
    // error so that the user can find it.
    struct Case {
        std::vector<std::wstring> options;
        const char* reason;
    } cases[] = {{{L"--auto-dst", L"yes"}, "--auto-dst is on or off, not \"yes\""},
                 {{L"--home-dst"}, "option --home-dst needs a value"},
                 {{L"now"}, "unexpected word \"now\""}};
    for (const Case& c : cases) {
        HostResult result = Settings(c.options);
        EXPECT_EQ(result.status, 2) << c.reason;
        EXPECT_NE(result.err.find(c.reason), std::string::npos) << result.err;
        // The key was removed in SetUp, so its absence shows that the refusal came before anything
        // was written to it.
        EXPECT_FALSE(KeyExists(kTarvixKey));
    }
}

namespace {

// Every registry write and deletion the host makes, in order ("set AutoDST", "delete
// DSTsrc"); a deletion after the first failDeletesAfter ones is refused, as if the
// command had been ended there.
std::vector<std::string> g_registryChanges;
int g_failDeletesAfter = -1;
ImportPatch* g_setValue = nullptr;
ImportPatch* g_deleteValue = nullptr;

std::string Narrow(LPCWSTR text) { return text ? std::string(text, text + lstrlenW(text)) : std::string(); }

LONG WINAPI RecordSetValue(HKEY key, LPCWSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD size) {
    g_registryChanges.push_back("set " + Narrow(name));
    typedef LONG(WINAPI * SetValue)(HKEY, LPCWSTR, DWORD, DWORD, const BYTE*, DWORD);
    return reinterpret_cast<SetValue>(g_setValue->Original())(key, name, reserved, type, data, size);
}

LONG WINAPI RecordDeleteValue(HKEY key, LPCWSTR name) {
    if (g_failDeletesAfter == 0) return ERROR_ACCESS_DENIED;
    if (g_failDeletesAfter > 0) --g_failDeletesAfter;
    g_registryChanges.push_back("delete " + Narrow(name));
    typedef LONG(WINAPI * DeleteValue)(HKEY, LPCWSTR);
    return reinterpret_cast<DeleteValue>(g_deleteValue->Original())(key, name);
}

// Records the host's registry changes while it lives.
class RegistryRecorder {
public:
    explicit RegistryRecorder(int failDeletesAfter = -1)
        : m_set(::GetModuleHandleW(NULL), "advapi32.dll", "RegSetValueExW", reinterpret_cast<void*>(&RecordSetValue)),
          m_delete(::GetModuleHandleW(NULL), "advapi32.dll", "RegDeleteValueW",
                   reinterpret_cast<void*>(&RecordDeleteValue)) {
        EXPECT_NE(m_set.Original(), nullptr);
        EXPECT_NE(m_delete.Original(), nullptr);
        g_setValue = &m_set;
        g_deleteValue = &m_delete;
        g_registryChanges.clear();
        g_failDeletesAfter = failDeletesAfter;
    }
    ~RegistryRecorder() { g_failDeletesAfter = -1; }

private:
    ImportPatch m_set, m_delete;
};

// The key's permissions as a security descriptor's text: "D:(A;;KR;;;WD)" lets everyone read.
void SetKeyPermissions(const wchar_t* path, const wchar_t* sddl) {
    HKEY key;
    ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, path, 0, NULL, 0, READ_CONTROL | WRITE_DAC, NULL, &key, NULL),
              ERROR_SUCCESS);
    PSECURITY_DESCRIPTOR descriptor = NULL;
    ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &descriptor, NULL));
    EXPECT_EQ(::RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, descriptor), ERROR_SUCCESS);
    ::LocalFree(descriptor);
    ::RegCloseKey(key);
}

}  // namespace

TEST_F(SettingsCommand, ResetStoresAutoDstFirstThenForgetsTheChoicesOneByOne) {
    Store(L"SelCityInd", 45);
    Store(L"DSTsrc", 1);
    Store(L"DSTdest", 1);
    {
        RegistryRecorder recorder;
        ASSERT_EQ(Settings({L"--reset"}).status, 0);
    }
    ASSERT_GE(g_registryChanges.size(), 4u);
    EXPECT_EQ(g_registryChanges[0], "set AutoDST");
    std::vector<std::string> deleted(g_registryChanges.begin() + 1, g_registryChanges.end());
    std::sort(deleted.begin(), deleted.end());
    EXPECT_EQ(deleted, (std::vector<std::string>{"delete DSTdest", "delete DSTsrc", "delete SelCityInd"}));

    // Ended after the first deletion: AutoDST is on, each choice left is whole.
    ASSERT_EQ(Settings({L"--auto-dst", L"off"}).status, 0);
    Store(L"SelCityInd", 45);
    Store(L"DSTsrc", 1);
    Store(L"DSTdest", 1);
    {
        RegistryRecorder recorder(1);
        EXPECT_EQ(Settings({L"--reset"}).status, 1);
    }
    EXPECT_EQ(Dword(kTarvixKey, L"AutoDST"), 1);
    HostResult shown = Settings({});
    EXPECT_NE(shown.out.find("  AutoDST     AutoDST     on\n"), std::string::npos) << shown.out;
    int whole = 0;
    for (const char* line : {"SelCityInd  Washington, D.C., USA (key 45)\n", "DSTsrc      on\n", "DSTdest     on\n"})
        whole += shown.out.find(line) != std::string::npos ? 1 : 0;
    EXPECT_EQ(whole, 2) << shown.out;
}

TEST_F(SettingsCommand, ARefusedChangeSaysWhyAndTellsWhatWasChangedBefore) {
    const struct {
        const wchar_t* lockedKey;
        std::vector<std::wstring> options;
        const char* out;
        const char* err;
    } cases[] = {
        {kTarvixKey, {L"--auto-dst", L"off"}, "",
         "pimhost settings: cannot store AutoDST in the registry: Access denied (the permissions of "
         "HKLM\\SOFTWARE\\Korvane\\Tarvix do not let this user change it)\n"},
        {kClockKey, {L"--auto-dst", L"off", L"--home-dst", L"on"}, u8"AutoDST: off (not stored) \u2192 off\n",
         "pimhost settings: cannot store HomeDST in the registry: Access denied (the permissions of "
         "HKLM\\SOFTWARE\\Microsoft\\Clock do not let this user change it)\n"},
    };
    for (const auto& c : cases) {
        SetKeyPermissions(c.lockedKey, L"D:(A;;KR;;;WD)");
        HostResult refused = Settings(c.options);
        SetKeyPermissions(c.lockedKey, L"D:(A;;KA;;;WD)");
        EXPECT_EQ(refused.status, 1) << refused.err;
        EXPECT_EQ(refused.out, c.out);
        EXPECT_NE(refused.err.find(c.err), std::string::npos) << refused.err;
        Forget();
    }
}

TEST_F(SettingsCommand, VersionNamesTheTimeZoneDatabase) {
    HostResult version = RunHost({L"--version"});
    EXPECT_EQ(version.status, 0) << version.err;
    EXPECT_EQ(version.out, "pimhost 1.1.0, the Calendar host of Tarvix; time zones: " + TimeZonesText() +
                               "\nTarvix 1.1.0.0\n");
}

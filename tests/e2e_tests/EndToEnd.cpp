#include "EndToEnd.h"

#include "HostRun.h"
#include "TempFolder.h"
#include "UiRecorder.h"

#include "resources/resource.h"
#include "win32/MessageBox.h"
#include "win32/Module.h"
#include "win32/Utf8.h"
#include "win32/WindowWatch.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <sstream>

namespace e2e {

// Cities: a quoted name with a comma, accented names, a hyphenated name, a key above 255,
// a city whose zone is missing (77) and one whose zone has no offset (9).
const char kCities[] =
    "10,Berlin,Germany,110\n"
    "11,Lima,Peru,45\n"
    "12,Tokyo,Japan,235\n"
    "13,Montr\xe9" "al,Canada,35\n"
    "14,Baden-Baden,Germany,110\n"
    "15,Reykjav\xed" "k,Iceland,90\n"
    "16,Honolulu,United States,2\n"
    "17,Atlantis,Nowhere,77\n"
    "18,Limbo,Nowhere,9\n"
    "300,\"Washington, D.C.\",United States,35\n";

// Zone 9 is listed but Pocket Outlook has no zone 9: the device-zone scan skips it.
const char kZones[] =
    "1,-11:00,Midway Atoll, American Samoa and Niue\n"
    "2,-10:00,Hawaii\n"
    "9,999,Not defined\n"
    "35,-05:00,Eastern Time of the United States and Canada\n"
    "45,-05:00,Colombia, Ecuador and Peru\n"
    "85,+00:00,\"Dublin, Lisbon, London\"\n"
    "90,+00:00,Iceland, Reykjav\xed" "k\n"
    "95,+01:00,Central Europe: Budapest, Prague\n"
    "110,+01:00,Western Europe: Amsterdam, Berlin, Rome\n"
    "150,+03:00,Arabia: Kuwait, Riyadh\n"
    "235,+09:00,Japan: Osaka, Sapporo, Tokyo\n";

// Tests name rows by their position in this array, such as 2 for Berlin, 8 for Tokyo and 9 for
// Washington, D.C. A city added to kCities needs its row here at the sorted place, and the row
// numbers in the tests move with it.
json FixtureRows() {
    return json::parse(u8R"([
        {"city":"Atlantis","country":"Nowhere","key":17},
        {"city":"Baden-Baden","country":"Germany","key":14},
        {"city":"Berlin","country":"Germany","key":10},
        {"city":"Honolulu","country":"United States","key":16},
        {"city":"Lima","country":"Peru","key":11},
        {"city":"Limbo","country":"Nowhere","key":18},
        {"city":"Montréal","country":"Canada","key":13},
        {"city":"Reykjavík","country":"Iceland","key":15},
        {"city":"Tokyo","country":"Japan","key":12},
        {"city":"Washington, D.C.","country":"United States","key":300}])");
}

namespace {

const wchar_t kSettingsKey[] = L"SOFTWARE\\Korvane\\Tarvix";
const wchar_t kClockKey[] = L"SOFTWARE\\Microsoft\\Clock";
// AllSettings reports these values, and NothingStored spells out the same three names; the two
// must stay in step or their comparison fails.
const wchar_t* const kSettingNames[] = {L"SelCityInd", L"DSTsrc", L"DSTdest"};

// The operations of the object model that a run may call.
const wchar_t* const kOperations[] = {
    L"CoCreateInstance", L"Logon", L"Logoff", L"get_Version", L"GetItemFromOid", L"GetTimeZoneInformationFromIndex",
    L"get_Location", L"put_Location", L"get_Start", L"put_Start", L"get_AllDayEvent", L"get_IsRecurring",
    L"GetRecurrencePattern", L"Save", L"get_StartTime", L"put_StartTime"};

// The object-model stand-in, held by the test around one run so that its counters can be
// read after the host has let go of it; freed after, so the next run loads it afresh.
class StandinHold {
public:
    StandinHold() : m_path(BinFolder() + L"\\pimstore.dll"), m_module(m_path) {}

    bool Loaded() const { return m_module.Loaded(); }
    LONG LiveObjects() const {
        auto live = m_module.Find<LONG(WINAPI*)()>("PimStandinLiveObjects");
        return live ? live() : -1;
    }
    LONG Calls(const wchar_t* operation) const {
        auto count = m_module.Find<LONG(WINAPI*)(LPCWSTR)>("PimStandinCallCount");
        return count ? count(operation) : -1;
    }
    // True when nothing else held the module.
    bool Release() {
        m_module.Free();
        return ::GetModuleHandleW(m_path.c_str()) == NULL;
    }

private:
    std::wstring m_path;
    win32::Library m_module;
};

// Reads the target-city dialog's font and zone-text brush as its window goes, and tells
// afterwards whether the dialog deleted them. The host's driver, made later, hears of the
// window first.
class DialogGdiWatch : private win32::WindowWatch::Listener {
public:
    DialogGdiWatch() : m_watch(*this) {}

    DialogGdi Result() const {
        DialogGdi gdi = m_gdi;
        // GetObjectType gives 0 for a handle that no longer names a GDI object. This is meaningful
        // once the dialog has gone, and should be asked soon after, since Windows may give the
        // same handle value to a new object.
        gdi.fontDeleted = m_font != NULL && ::GetObjectType(m_font) == 0;
        gdi.brushDeleted = m_brush != NULL && ::GetObjectType(m_brush) == 0;
        return gdi;
    }

private:
    void Destroying(HWND hwnd) override {
        HWND list = ::GetDlgItem(hwnd, IDC_CITY_LIST);
        HWND zone = ::GetDlgItem(hwnd, IDC_ZONE_TEXT);
        // Other windows are destroyed during a run too; having both the city list and the zone
        // text is what marks the target-city dialog.
        if (!win32::IsDialogClassWindow(hwnd) || list == NULL || zone == NULL) return;
        m_gdi.seen = true;

        HFONT font = reinterpret_cast<HFONT>(::SendMessageW(list, WM_GETFONT, 0, 0));
        LOGFONTW lf = {};
        // GetObjectW returns the number of bytes it filled in, so a full LOGFONTW shows that the
        // handle is a live font before its fields are compared.
        if (font != NULL && ::GetObjectW(font, sizeof lf, &lf) == sizeof lf && lf.lfHeight == 13 &&
            wcscmp(lf.lfFaceName, L"Tahoma") == 0) {
            m_font = font;
            m_gdi.ownFont = true;
        }

        HDC dc = ::GetDC(zone);
        // Sends the dialog the message that the zone text sends when it paints, so the dialog
        // answers with the brush it really uses and sets the colours on this device context. The
        // background colour must be read before the context is released.
        HBRUSH brush = reinterpret_cast<HBRUSH>(
            ::SendMessageW(hwnd, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(zone)));
        COLORREF background = ::GetBkColor(dc);
        ::ReleaseDC(zone, dc);
        COLORREF window = ::GetSysColor(COLOR_WINDOW);
        LOGBRUSH lb = {};
        // The shared system brush is ruled out because it belongs to Windows and is not the
        // dialog's to delete; expecting its deletion would fail a correct dialog.
        if (brush != NULL && brush != ::GetSysColorBrush(COLOR_WINDOW) && ::GetObjectType(brush) == OBJ_BRUSH &&
            ::GetObjectW(brush, sizeof lb, &lb) == sizeof lb && lb.lbColor == window && background == window) {
            m_brush = brush;
            m_gdi.ownBrush = true;
        }
    }

    DialogGdi m_gdi;
    HFONT m_font = NULL;
    HBRUSH m_brush = NULL;
    win32::WindowWatch m_watch;  // last: it calls back into all of the above
};

std::wstring UniqueTestName() {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Outside a running test there is no test info, and the plain name "e2e" is used.
    std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "e2e";
    // Parameterised tests have slashes in their names, which can't stand in a file name.
    // Table/DataFileMissing.EndsTheDialogBeforeItShows/CityFile becomes
    // Table_DataFileMissing.EndsTheDialogBeforeItShows_CityFile, followed by a hyphen and the
    // count.
    for (char& c : name)
        if (!isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-') c = '_';
    // Counts over the whole process, so two calendars made in one test get different names.
    static int s_count = 0;
    return win32::FromUtf8(name) + L"-" + std::to_wstring(++s_count);
}

}  // namespace

std::wstring DeviceZoneName() {
    TIME_ZONE_INFORMATION tzi = {};
    // An empty name matches no zone, so the Central Europe cases stop in SetUp when the zone can't
    // be read.
    if (::GetTimeZoneInformation(&tzi) == TIME_ZONE_ID_INVALID) return std::wstring();
    return tzi.StandardName;
}

void ClearSettings() {
    // A key that isn't there is as good as a deleted one; any other failure would let old settings
    // leak into the case.
    LONG deleted = ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, kSettingsKey);
    ASSERT_TRUE(deleted == ERROR_SUCCESS || deleted == ERROR_FILE_NOT_FOUND) << deleted;
    HKEY clock = NULL;
    // HomeDST goes as well, because the add-in falls back to it when DSTsrc is not stored. Without
    // a clock key there is nothing to remove.
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kClockKey, 0, KEY_SET_VALUE, &clock) == ERROR_SUCCESS) {
        ::RegDeleteValueW(clock, L"HomeDST");
        ::RegCloseKey(clock);
    }
}

void PutSetting(const wchar_t* name, WORD unit) {
    HKEY key = NULL;
    ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, kSettingsKey, 0, NULL, 0, KEY_SET_VALUE, NULL, &key, NULL),
              ERROR_SUCCESS);
    WCHAR text[2] = {static_cast<WCHAR>(unit), 0};
    // The size is in bytes and includes the terminator: key 300 is written as 2C 01 00 00, while 0
    // is written as 00 00.
    DWORD bytes = unit != 0 ? 4 : 2;
    EXPECT_EQ(::RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), bytes), ERROR_SUCCESS);
    ::RegCloseKey(key);
}

void UninstallAddin() {
    LONG deleted = ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"Software\\Apps\\Korvane Tarvix");
    ASSERT_TRUE(deleted == ERROR_SUCCESS || deleted == ERROR_FILE_NOT_FOUND) << deleted;
    ::RegDeleteKeyW(HKEY_LOCAL_MACHINE, L"Software\\Apps\\Korvane Tarvix");
}

void PutAutoDst(DWORD value) {
    HKEY key = NULL;
    ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, kSettingsKey, 0, NULL, 0, KEY_SET_VALUE, NULL, &key, NULL),
              ERROR_SUCCESS);
    EXPECT_EQ(::RegSetValueExW(key, L"AutoDST", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value),
              ERROR_SUCCESS);
    ::RegCloseKey(key);
}

// The bytes come back raw, terminator included, so a test can tell a two-byte value from a
// four-byte one. A value longer than the buffer fails to read and counts as "missing".
std::string SettingBytes(const wchar_t* name) {
    HKEY key = NULL;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSettingsKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return "missing";
    BYTE data[64];
    DWORD size = sizeof data, type = 0;
    LONG read = ::RegQueryValueExW(key, name, NULL, &type, data, &size);
    ::RegCloseKey(key);
    if (read != ERROR_SUCCESS) return "missing";
    // A value of another type yields text such as "type 4" for a REG_DWORD, which equals no result
    // of StoredUnit.
    if (type != REG_SZ) return "type " + std::to_string(type);
    return std::string(reinterpret_cast<const char*>(data), size);
}

std::string StoredUnit(WORD unit) {
    if (unit == 0) return std::string(2, '\0');
    // The low byte comes first, as in the registry: 300 is 0x012C and gives 2C 01 00 00. The
    // length is passed on explicitly because the zero bytes would otherwise end the string.
    char bytes[4] = {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8), 0, 0};
    return std::string(bytes, 4);
}

// Bytes are turned into hex so that they are valid JSON text and readable in a failure: key 12
// appears as 0C000000. "missing" stays as it is, to match NothingStored.
json AllSettings() {
    json settings = json::object();
    for (const wchar_t* name : kSettingNames) {
        std::string bytes = SettingBytes(name);
        std::string hex;
        if (bytes == "missing") {
            hex = bytes;
        } else {
            for (unsigned char c : bytes) {
                char two[4];
                snprintf(two, sizeof two, "%02X", c);
                hex += two;
            }
        }
        settings[win32::ToUtf8(name)] = hex;
    }
    return settings;
}

LONG RunResult::Calls(const wchar_t* operation) const {
    auto found = calls.find(operation);
    // -1 means the operation was not recorded, as for a name that kOperations lacks; an operation
    // that was recorded but not called gives 0.
    return found == calls.end() ? -1 : found->second;
}

std::vector<json> RunResult::Of(const std::string& kind) const {
    std::vector<json> found;
    for (const json& event : events)
        if (event.value("event", "") == kind) found.push_back(event);
    return found;
}

std::vector<std::string> RunResult::Kinds() const {
    std::vector<std::string> kinds;
    for (const json& event : events) kinds.push_back(event.value("event", ""));
    return kinds;
}

json Message(const std::string& owner, const std::string& text, const std::string& icon, const std::string& buttons,
             const std::string& answer, const std::string& caption) {
    return json{{"event", "message"}, {"owner", owner},     {"caption", caption}, {"text", text},
                {"icon", icon},       {"buttons", buttons}, {"answer", answer}};
}

Calendar::Calendar(const char* cities, const char* zones) : m_addin(UniqueTestName()) {
    // An empty text still writes a file, an empty one, which is a different case from no file at
    // all.
    if (cities != nullptr) m_addin.WriteFile(L"citylist.txt", cities);
    if (zones != nullptr) m_addin.WriteFile(L"timezones.txt", zones);
    m_store = m_addin.Folder() + L"\\calendar.json";
}

LONG Calendar::Add(const NewAppointment& a) {
    std::vector<std::wstring> args = {L"--store", m_store, L"add", L"--subject", win32::FromUtf8(a.subject), L"--start",
                                      win32::FromUtf8(a.start)};
    if (!a.location.empty()) args.insert(args.end(), {L"--location", win32::FromUtf8(a.location)});
    if (a.allDay) args.push_back(L"--all-day");
    if (a.recurring) args.push_back(L"--recurring");
    if (!a.patternStart.empty()) args.insert(args.end(), {L"--pattern-start", win32::FromUtf8(a.patternStart)});
    HostResult added = RunHost(args);
    EXPECT_EQ(added.status, 0) << added.err;
    // The host prints the new appointment's id. Text without a number gives 0.
    return std::atol(added.out.c_str());
}

std::wstring Calendar::Write(const std::wstring& name, const std::string& bytes) {
    m_addin.WriteFile(name, bytes);
    return m_addin.Folder() + L"\\" + name;
}

json Calendar::Show(LONG oid) {
    HostResult shown = RunHost({L"--store", m_store, L"show", std::to_wstring(oid)});
    EXPECT_EQ(shown.status, 0) << shown.err;
    // A failed host call gives a JSON null instead of parsing output that may not be JSON.
    return shown.status == 0 ? json::parse(shown.out) : json();
}

std::string Calendar::RunConsole(const std::string& keys, LONG oid) {
    std::wstring dll = m_addin.Folder() + L"\\Tarvix.dll";
    HostResult run = RunHost(
        {L"--store", m_store, L"run", L"--ui", L"console", L"--addin", dll, std::to_wstring(oid)}, keys);
    EXPECT_EQ(run.status, 0) << run.err;
    return run.out;
}

RunResult Calendar::Run(const std::string& script, const std::vector<LONG>& oids,
                        const std::vector<std::wstring>& options) {
    std::wstring scriptName = L"script" + std::to_wstring(++m_runs) + L".txt";
    m_addin.WriteFile(scriptName, script);
    std::wstring scriptPath = m_addin.Folder() + L"\\" + scriptName;
    std::wstring dll = m_addin.Folder() + L"\\Tarvix.dll";
    std::vector<std::wstring> args = {L"--store", m_store, L"run", L"--ui", L"script", L"--script", scriptPath,
                                      L"--addin", dll};
    args.insert(args.end(), options.begin(), options.end());
    for (LONG oid : oids) args.push_back(std::to_wstring(oid));

    int windowsBefore = ThreadWindows();
    RunResult result;
    HostResult run;
    StandinHold standin;
    EXPECT_TRUE(standin.Loaded());
    {
        DialogGdiWatch watch;
        run = RunHost(args);
        result.gdi = watch.Result();
    }
    for (const wchar_t* operation : kOperations) result.calls[operation] = standin.Calls(operation);
    // What every run leaves behind, whichever way it went.
    EXPECT_EQ(standin.LiveObjects(), 0) << "object-model objects still alive after:\n" << script;
    EXPECT_TRUE(standin.Release()) << "the object model is still loaded after:\n" << script;
    result.status = run.status;
    result.err = run.err;
    std::istringstream lines(run.out);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty()) continue;
        json event = json::parse(line);
        std::string kind = event.value("event", "");
        (kind == "changed" || kind == "unchanged" ? result.changes : result.events).push_back(event);
    }

    EXPECT_EQ(::GetModuleHandleW(dll.c_str()), (HMODULE)NULL) << "the add-in is still loaded";
    EXPECT_EQ(ThreadWindows(), windowsBefore) << "windows left behind after:\n" << script;
    // The fixture's offsets all convert and its lines are good: the diagnostic log is
    // written only for the bad data a test brings.
    std::wstring logPath = m_addin.Folder() + L"\\Tarvix.log";
    EXPECT_EQ(ReadFileBytes(logPath), m_expectedLog) << script;
    ::DeleteFileW(logPath.c_str());
    bool shown = !result.Of("dialog-shown").empty();
    if (result.gdi.seen) {
        // Only a dialog that shows sets up its font and brush; one that closes while
        // setting up has none.
        EXPECT_EQ(result.gdi.ownFont, shown) << script;
        EXPECT_EQ(result.gdi.ownBrush, shown) << script;
    }
    if (result.gdi.ownFont) {
        EXPECT_TRUE(result.gdi.fontDeleted) << "the dialog's font was not deleted";
    }
    if (result.gdi.ownBrush) {
        EXPECT_TRUE(result.gdi.brushDeleted) << "the dialog's brush was not deleted";
    }
    return result;
}

std::string Without(const char* text, const char* linePrefix) {
    std::istringstream lines(text);
    std::string line, kept;
    // Give the prefix its comma: "1," drops zone 1 alone, while "1" would drop 110 and 150 too.
    while (std::getline(lines, line))
        if (line.compare(0, strlen(linePrefix), linePrefix) != 0) kept += line + "\n";
    return kept;
}

std::string Shifted(const std::string& dateText, int minutes) {
    SYSTEMTIME st = {};
    // sscanf writes whole ints for %d, so the 16-bit SYSTEMTIME fields can't be its targets.
    // Fields absent from the text stay 0.
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    sscanf(dateText.c_str(), "%d-%d-%d %d:%d:%d", &year, &month, &day, &hour, &minute, &second);
    st.wYear = static_cast<WORD>(year);
    st.wMonth = static_cast<WORD>(month);
    st.wDay = static_cast<WORD>(day);
    st.wHour = static_cast<WORD>(hour);
    st.wMinute = static_cast<WORD>(minute);
    st.wSecond = static_cast<WORD>(second);
    FILETIME ft;
    ::SystemTimeToFileTime(&st, &ft);
    ULARGE_INTEGER ticks;
    ticks.LowPart = ft.dwLowDateTime;
    ticks.HighPart = ft.dwHighDateTime;
    // FILETIME counts in units of 100 nanoseconds, 10,000,000 to the second. An hour is
    // 36,000,000,000 of them, too many for 32 bits, hence the cast before multiplying. Negative
    // minutes move back, and days, months and years carry over: 2027-01-05 23:30:00 plus 60 gives
    // 2027-01-06 00:30:00. No daylight saving is applied.
    ticks.QuadPart += static_cast<LONGLONG>(minutes) * 60 * 10000000LL;
    ft.dwLowDateTime = ticks.LowPart;
    ft.dwHighDateTime = ticks.HighPart;
    ::FileTimeToSystemTime(&ft, &st);
    char text[32];
    snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute,
             st.wSecond);
    return text;
}

json NothingStored() { return json{{"SelCityInd", "missing"}, {"DSTsrc", "missing"}, {"DSTdest", "missing"}}; }

// The city runs to the end of its line without quotes, so names with spaces or commas, such as
// Washington, D.C., go in as they are.
std::string MoveScript(const std::string& city, bool dstSource, bool dstTarget) {
    return "select " + city + "\ncheck \"DST Source\" " + (dstSource ? "on" : "off") + "\ncheck \"DST Target\" " +
           (dstTarget ? "on" : "off") + "\npress OK\n";
}

}  // namespace e2e

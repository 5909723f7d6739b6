// settings: the add-in's remembered choices in the prefix's registry, told in words and
// changed from the command line. They are read by the add-in's own rules.
#include "AddinData.h"
#include "AddinInstall.h"
#include "Commands.h"

#include "zonedata/CityZoneTables.h"  // the add-in's reading of a city line
#include "support/Settings.h"        // the add-in's settings and their reading rules

#include "win32/Error.h"
#include "win32/File.h"
#include "win32/Module.h"
#include "win32/Path.h"
#include "win32/TimeZones.h"
#include "win32/Utf8.h"

#include <ostream>
#include <string>
#include <vector>

namespace {

const char kArrow[] = " \xE2\x86\x92 ";  // →

// Any nonzero registry value counts as on, not just 1.
std::string OnOff(BOOL on) { return on ? "on" : "off"; }

// The name and country of the city with this key in the add-in's citylist.txt, as the
// add-in reads it (a later line with the key wins); empty when there is none.
std::string CityOfKey(const std::wstring& cityList, int key) {
    std::string found;
    ForEachAddinDataLine(cityList, [&](const CString& line) {
        CCity city;
        ParseCityLine(line, city);
        if (city.m_nKey == key)
            found = win32::ToUtf8(city.m_strName.GetString()) + ", " + win32::ToUtf8(city.m_strCountry.GetString());
    });
    return found;
}

// One line of the listing. The words are also what a change is detected by, so whatever should be
// reported as changed must show in them. The label is a bare pointer and has to be a string
// literal or something that lives as long.
struct Setting {
    const char* label;
    std::wstring name;  // the registry value
    std::string words;
};

// Every setting the add-in reads, in words, as the next dialog would take it.
std::vector<Setting> ReadSettings(const std::wstring& cityList) {
    std::vector<Setting> settings;
    BOOL on = FALSE, stored = FALSE;
    int month = GetCurrentMonth();
    std::string byMonth = std::string("by the month: on from April to October, so ") +
                          OnOff(IsDaylightSavingMonth(month)) + " now";

    BOOL unused = FALSE;
    bool cityStored = ReadFlagSetting(TARVIX_SETTINGS_KEY, SEL_CITY_VALUE, unused) != FALSE;
    int key = ReadCityKeySetting();
    std::string city = CityOfKey(cityList, key);
    std::string cityWords = (city.empty() ? "no city in citylist.txt" : city) + " (key " + std::to_string(key) + ")";
    settings.push_back({"Last city", SEL_CITY_VALUE,
                        cityStored ? cityWords : "not stored: " + cityWords + ", the first run's choice"});

    BOOL homeOn = FALSE;
    bool homeStored = ReadFlagSetting(CLOCK_SETTINGS_KEY, HOME_DST_VALUE, homeOn) != FALSE;
    stored = ReadFlagSetting(TARVIX_SETTINGS_KEY, DST_SOURCE_VALUE, on);
    settings.push_back({"DST Source", DST_SOURCE_VALUE,
                        stored ? OnOff(on)
                               : homeStored ? "not stored: as the clock's HomeDST, " + OnOff(homeOn)
                                            : "not stored: " + byMonth});
    stored = ReadFlagSetting(TARVIX_SETTINGS_KEY, DST_TARGET_VALUE, on);
    settings.push_back({"DST Target", DST_TARGET_VALUE, stored ? OnOff(on) : "not stored: " + byMonth});
    BOOL unusedFlag = FALSE;
    stored = ReadFlagSetting(TARVIX_SETTINGS_KEY, AUTO_DST_VALUE, unusedFlag);
    settings.push_back({"AutoDST", AUTO_DST_VALUE, stored ? OnOff(ReadAutoDstSetting()) : "off (not stored)"});
    settings.push_back({"Home DST", HOME_DST_VALUE, homeStored ? OnOff(homeOn) : "not stored"});
    return settings;
}

// Leaves at least one space after the text. At width 12, "Last city" (9 bytes) gets three spaces,
// and a text of 12 bytes or more gets one.
std::string Padded(const std::string& text, size_t width) {
    return text.size() >= width ? text + " " : text + std::string(width - text.size(), ' ');
}

void WriteSettings(std::ostream& out, const std::vector<Setting>& settings) {
    out << "The add-in's settings (HKLM\\" << win32::ToUtf8(TARVIX_SETTINGS_KEY)
        << " in this Wine prefix, the same for every store):\n";
    for (const Setting& s : settings) {
        if (s.name == HOME_DST_VALUE)
            out << "The device's clock (HKLM\\" << win32::ToUtf8(CLOCK_SETTINGS_KEY) << "):\n";
        out << "  " << Padded(s.label, 12) << Padded(win32::ToUtf8(s.name), 12) << s.words << "\n";
    }
    out << "The platform's time zones: " << TimeZoneDataText() << "\n";
}

int Usage(HostContext& context, const std::string& message) { return CommandUsage(context, "settings", message); }

bool OnOffOption(const ParsedArgs& args, const wchar_t* name, DWORD& value, std::string& error) {
    std::wstring text = args.Value(name);
    bool on = ::lstrcmpiW(text.c_str(), L"on") == 0, off = ::lstrcmpiW(text.c_str(), L"off") == 0;
    if (on || off) {
        value = on ? 1 : 0;
        return true;
    }
    error = win32::ToUtf8(name) + " is on or off, not \"" + win32::ToUtf8(text) + "\"";
    return false;
}

}  // namespace

int RunSettingsCommand(HostContext& context, const ParsedArgs& args) {
    if (!args.positionals.empty())
        return Usage(context, "unexpected word \"" + win32::ToUtf8(args.positionals[0]) + "\"");
    bool autoDst = args.Has(L"--auto-dst"), homeDst = args.Has(L"--home-dst"), reset = args.Has(L"--reset");
    DWORD autoValue = 0, homeValue = 0;
    std::string error;
    if (autoDst && !OnOffOption(args, L"--auto-dst", autoValue, error)) return Usage(context, error);
    if (homeDst && !OnOffOption(args, L"--home-dst", homeValue, error)) return Usage(context, error);
    std::wstring addin = AddinOption(args);
    std::wstring cityList = AddinDataFile(addin, L"citylist.txt");

    // The settings are told as the add-in in this prefix will find them: installed.
    std::string notInstalled;
    if (!InstallAddin(notInstalled)) context.err << "pimhost: warning: " << notInstalled << "\n";

    std::vector<Setting> before = ReadSettings(cityList);
    if (!autoDst && !homeDst && !reset) {
        WriteSettings(context.out, before);
        return kExitOk;
    }
    // Each change made, as the next dialog will take it; true when there was one.
    auto tellChanges = [&]() {
        std::vector<Setting> after = ReadSettings(cityList);
        bool any = false;
        for (size_t i = 0; i < before.size(); ++i) {
            if (before[i].words == after[i].words) continue;
            context.out << win32::ToUtf8(before[i].name) << ": " << before[i].words << kArrow << after[i].words << "\n";
            any = true;
        }
        return any;
    };
    // The changes made before the refused one stand and are told; key is where the
    // registry refused it, named when it refused this user.
    auto failed = [&](const std::string& what, LONG status, const wchar_t* key) {
        tellChanges();
        context.err << "pimhost settings: cannot " << what << " in the registry: "
                    << win32::ToUtf8(win32::SystemMessage(static_cast<DWORD>(status)));
        if (status == ERROR_ACCESS_DENIED)
            context.err << " (the permissions of HKLM\\" << win32::ToUtf8(key) << " do not let this user change it)";
        context.err << "\n";
        return kExitFailed;
    };
    // Each change is flushed before the next and before the command says it is done, in an
    // order in which a command ended between two of them leaves settings the add-in reads
    // as the user chose: AutoDST as the command ends with it (a fresh install's on, after a
    // reset), then the remembered choices forgotten one by one.
    LONG status = ERROR_SUCCESS;
    if ((autoDst || reset) &&
        (status = StoreRegistryNumber(TARVIX_SETTINGS_KEY, AUTO_DST_VALUE, autoDst ? autoValue : 1)) != ERROR_SUCCESS)
        return failed("store AutoDST", status, TARVIX_SETTINGS_KEY);
    if (reset && (status = ForgetRegistryValuesBut(TARVIX_SETTINGS_KEY, AUTO_DST_VALUE)) != ERROR_SUCCESS)
        return failed("forget the remembered choices under HKLM\\" + win32::ToUtf8(TARVIX_SETTINGS_KEY), status,
                      TARVIX_SETTINGS_KEY);
    if (homeDst && (status = StoreRegistryNumber(CLOCK_SETTINGS_KEY, HOME_DST_VALUE, homeValue)) != ERROR_SUCCESS)
        return failed("store HomeDST", status, CLOCK_SETTINGS_KEY);

    if (!tellChanges()) context.out << "Settings: nothing changed\n";
    if (reset) context.out << "Settings: as a fresh install has them" << (autoDst ? ", but for AutoDST" : "") << "\n";
    return kExitOk;
}

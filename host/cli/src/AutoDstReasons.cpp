#include "AutoDstReasons.h"

#include "AddinData.h"

#include "dialog/DayFractions.h"
#include "dialog/LocationNote.h"
#include "support/Settings.h"
#include "zonedata/CityZoneTables.h"
#include "zonedata/DaylightRule.h"
#include "zonedata/DeviceZone.h"
#include "zonedata/OleDate.h"
#include "zonedata/YearRule.h"

#include "win32/TimeZones.h"
#include "win32/Utf8.h"

namespace {

std::string DayText(DATE value) { return win32::ToUtf8(pim::FormatDateText(value)).substr(0, 10); }

const char* TimeKind(bool daylight) { return daylight ? "summer time" : "standard time"; }

}  // namespace

AutoDstReasons::AutoDstReasons(const std::wstring& addinPath, const pim::Appointment* appointment) {
    if (appointment == nullptr || appointment->allDay || !ReadAutoDstSetting()) return;
    if (ReadLocationNote(CString(appointment->location.c_str())).HasZoneKey()) return;
    m_start = appointment->start;
    // Later lines win, as the add-in's tables keep them.
    ForEachAddinDataLine(AddinDataFile(addinPath, L"citylist.txt"), [&](const CString& line) {
        CCity city;
        if (ParseCityLine(line, city) == LINE_READ) m_zoneOfCity[city.m_nKey] = city.m_nZoneKey;
    });
    ForEachAddinDataLine(AddinDataFile(addinPath, L"timezones.txt"), [&](const CString& line) {
        CZone zone;
        DataLineResult read = ParseZoneLine(line, zone);
        if (read == LINE_READ && !zone.m_pOffset->IsUndefined())
            m_standardMinutes[zone.m_nKey] = zone.m_pOffset->GetTotalMinutes();
        else if (read != LINE_SKIPPED)
            m_standardMinutes.erase(zone.m_nKey);
    });
    m_explains = true;
}

DstReasons AutoDstReasons::Explain(const DialogState& state) const {
    const DialogRow* row = state.SelectedRow();
    if (!m_explains || row == nullptr) return DstReasons();
    auto city = m_zoneOfCity.find(row->key);
    if (city == m_zoneOfCity.end()) return DstReasons();
    auto zone = m_standardMinutes.find(city->second);
    if (zone == m_standardMinutes.end()) return DstReasons();
    int year = YearOfDate(m_start);
    TIME_ZONE_INFORMATION target, device;
    if (FAILED(win32::ReadTimeZoneByIndex(city->second, target)) || !ReadDeviceZoneRuleOfYear(year, device))
        return DstReasons();
    target = RuleOfYear(target, year);

    // The start is the city's local time; the device's clock counts at the instant it is.
    const bool targetDaylight = IsDaylightAtLocalTime(target, m_start) != FALSE;
    const int utcMinutes = zone->second + (targetDaylight ? kMinutesOfDaylightSaving : 0);
    const DATE utc = ShiftDate(m_start, -utcMinutes * kOneMinute);
    const bool deviceDaylight = IsDaylightAtUtc(device, utc) != FALSE;
    const DATE onDevice =
        ShiftDate(utc, -(device.Bias + (deviceDaylight ? device.DaylightBias : device.StandardBias)) * kOneMinute);

    const std::string name = win32::ToUtf8(row->city);
    const std::string targetDay = DayText(m_start), deviceDay = DayText(onDevice);
    DstReasons reasons;
    if (state.dstTarget == targetDaylight) reasons.target = name + ", " + TimeKind(targetDaylight) + " on " + targetDay;
    if (state.dstSource == deviceDaylight) reasons.source = std::string("device, ") + TimeKind(deviceDaylight) + " on " + deviceDay;
    if (!reasons.target.empty() && !reasons.source.empty())
        reasons.rule = "AutoDST: " + name + " " + TimeKind(targetDaylight) +
                       (targetDay != deviceDay ? " on " + targetDay : std::string()) + ", device " +
                       TimeKind(deviceDaylight) + " on " + deviceDay;
    return reasons;
}

std::string DstRuleSuffix(const pim::Appointment& before, const pim::Appointment* after, const std::string& rule) {
    if (after == nullptr || after->start == before.start || rule.empty()) return std::string();
    return " (" + rule + ")";
}

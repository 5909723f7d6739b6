#include "AutoDstReasons.h"

#include "AddinData.h"

#include "dialog/AutoDstChoice.h"
#include "dialog/LocationNote.h"
#include "support/Settings.h"
#include "zonedata/CityZoneTables.h"
#include "zonedata/YearRule.h"

#include "win32/TimeZones.h"
#include "win32/Utf8.h"

namespace {

std::string DayText(DATE value) { return win32::ToUtf8(pim::FormatDateText(value)).substr(0, 10); }

const char* TimeKind(bool daylight) { return daylight ? "summer time" : "standard time"; }

// The platform's own records, as the add-in's object model gives them.
class PlatformZoneRules : public CZoneRulesReader {
public:
    BOOL ReadZoneRules(int zoneKey, int year, TIME_ZONE_INFORMATION& zone) override {
        if (FAILED(win32::ReadTimeZoneByIndex(zoneKey, zone))) return FALSE;
        zone = RuleOfYear(zone, year);
        return TRUE;
    }
};

}  // namespace

AutoDstReasons::AutoDstReasons(const std::wstring& addinPath, const pim::Appointment* appointment) {
    if (appointment == nullptr || appointment->allDay || !ReadAutoDstSetting()) return;
    m_start = appointment->start;
    m_location = appointment->location;
    // Later lines win, as the add-in's tables keep them.
    ForEachAddinDataLine(AddinDataFile(addinPath, L"citylist.txt"), [&](const CString& line) {
        CCity city;
        if (ParseCityLine(line, city) == LINE_READ) m_zoneOfCity[city.m_nKey] = city.m_nZoneKey;
    });
    ForEachAddinDataLine(AddinDataFile(addinPath, L"timezones.txt"), [&](const CString& line) {
        CZone zone;
        DataLineResult read = ParseZoneLine(line, zone);
        if (read == LINE_READ && !zone.m_pOffset->IsUndefined())
            m_offsets[zone.m_nKey] = *zone.m_pOffset;
        else if (read != LINE_SKIPPED)
            m_offsets.erase(zone.m_nKey);
    });
    m_explains = true;
}

DstReasons AutoDstReasons::Explain(const DialogState& state) const {
    const DialogRow* row = state.SelectedRow();
    if (!m_explains || row == nullptr) return DstReasons();
    auto city = m_zoneOfCity.find(row->key);
    if (city == m_zoneOfCity.end()) return DstReasons();
    auto target = m_offsets.find(city->second);
    if (target == m_offsets.end()) return DstReasons();

    const CLocationNote note = ReadLocationNote(CString(m_location.c_str()));
    CDstMove move;
    move.m_dtStart = m_start;
    move.m_pNote = &note;
    move.m_nTargetKey = city->second;
    move.m_target = target->second;
    move.m_bNoted = FALSE;
    move.m_nNotedKey = 0;
    if (note.HasZoneKey()) {
        // A noted zone the table lacks makes OK refuse the move; AutoDST sets nothing.
        auto noted = m_offsets.find(note.GetZoneKey());
        if (noted == m_offsets.end()) return DstReasons();
        move.m_bNoted = TRUE;
        move.m_nNotedKey = noted->first;
        move.m_noted = noted->second;
    }
    PlatformZoneRules zones;
    CDstChoice choice;
    if (!ChooseDstBoxes(move, zones, choice)) return DstReasons();

    // A box that differs from its clock's daylight takes back the earlier correction's hour.
    const std::string takingBack =
        ", taking back the hour of the correction to " + win32::ToUtf8(note.m_strCity.GetString());
    const std::string name = win32::ToUtf8(row->city);
    const std::string source = choice.m_bFromNotedZone ? win32::ToUtf8(note.m_strCity.GetString()) : "device";
    const bool targetDaylight = choice.m_bTargetDaylight != FALSE, sourceDaylight = choice.m_bSourceDaylight != FALSE;
    const std::string targetDay = DayText(choice.m_dtTargetTime), sourceDay = DayText(choice.m_dtSourceTime);
    DstReasons reasons;
    if (state.dstTarget == (choice.m_bTarget != FALSE))
        reasons.target = name + ", " + TimeKind(targetDaylight) + " on " + targetDay +
                         (choice.m_bTarget != choice.m_bTargetDaylight ? takingBack : std::string());
    if (state.dstSource == (choice.m_bSource != FALSE))
        reasons.source = source + ", " + TimeKind(sourceDaylight) + " on " + sourceDay +
                         (choice.m_bSource != choice.m_bSourceDaylight ? takingBack : std::string());
    if (!reasons.target.empty() && !reasons.source.empty())
        reasons.rule = "AutoDST: " + name + " " + TimeKind(targetDaylight) +
                       (targetDay != sourceDay ? " on " + targetDay : std::string()) + ", " + source + " " +
                       TimeKind(sourceDaylight) + " on " + sourceDay +
                       (choice.m_nEarlierHours != 0 ? takingBack : std::string());
    return reasons;
}

std::string DstRuleSuffix(const pim::Appointment& before, const pim::Appointment* after, const std::string& rule) {
    if (after == nullptr || after->start == before.start || rule.empty()) return std::string();
    return " (" + rule + ")";
}

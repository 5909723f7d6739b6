// AutoDST's choice of the boxes on its own, with zones that keep no daylight time and the
// device in Berlin (January: standard time): where it reads the typed time from.
#include <gtest/gtest.h>

#include "dialog/AutoDstChoice.h"

namespace {

// Every zone on standard time all year.
class NoDaylightZones : public CZoneRulesReader {
public:
    virtual BOOL ReadZoneRules(int, int, TIME_ZONE_INFORMATION& rZone) {
        ZeroMemory(&rZone, sizeof(rZone));
        return TRUE;
    }
};

DATE On(int day, int hour, int minute) {
    SYSTEMTIME st = {2027, 1, 0, static_cast<WORD>(day), static_cast<WORD>(hour), static_cast<WORD>(minute), 0, 0};
    DATE d = 0;
    ::SystemTimeToVariantTime(&st, &d);
    return d;
}

struct ChoiceCase {
    const char* name;
    DATE start;
    const wchar_t* location;
    int notedKey;
    const wchar_t* notedOffset;  // null: the note names no zone of the table
    DATE typed;                  // the target's clock is read at
    bool fromNotedZone;
};

class AutoDstChoice : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(AutoDstChoice, ReadsTheTypedTimeWhereTheNoteSays) {
    const ChoiceCase& c = GetParam();
    CLocationNote note = ReadLocationNote(c.location);
    CDstMove move;
    move.m_dtStart = c.start;
    move.m_pNote = &note;
    move.m_nTargetKey = 235;
    move.m_target = CUtcOffset(CString(L"+09:00"));
    move.m_bNoted = c.notedOffset != NULL;
    move.m_nNotedKey = c.notedKey;
    if (c.notedOffset != NULL) move.m_noted = CUtcOffset(CString(c.notedOffset));
    NoDaylightZones zones;
    CDstChoice choice;
    ASSERT_TRUE(ChooseDstBoxes(move, zones, choice));
    EXPECT_EQ(choice.m_dtTargetTime, c.typed);
    EXPECT_EQ(choice.m_bFromNotedZone != FALSE, c.fromNotedZone);
    EXPECT_FALSE(choice.m_bTarget);
    EXPECT_FALSE(choice.m_bSource);
    EXPECT_EQ(choice.m_nEarlierHours, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, AutoDstChoice,
    ::testing::Values(
        // No note: the start is the typed time.
        ChoiceCase{"NoNote", On(5, 9, 5), L"Office", 0, NULL, On(5, 9, 5), false},
        // 9:05 at -12:00 (zone key 0, a key like any other) is 22:05 in Berlin: the start
        // is where the note put it, the device's clock counts.
        ChoiceCase{"ZoneKeyZero", On(5, 22, 5), L"Office-->Baker Island - 9:05 (0)", 0, L"-12:00", On(5, 9, 5),
                   false},
        ChoiceCase{"Placed", On(5, 15, 5), L"Office-->Lima - 9:05 (45)", 45, L"-05:00", On(5, 9, 5), false},
        // Retyped since the note: the noted zone's clock at the noted time, that day.
        ChoiceCase{"Retyped", On(5, 12, 0), L"Office-->Lima - 9:05 (45)", 45, L"-05:00", On(5, 9, 5), true},
        // The noted zone has the target's offset and the start was retyped: a new typed time.
        ChoiceCase{"SameOffsetRetyped", On(5, 12, 0), L"Office-->Seoul - 9:05 (230)", 230, L"+09:00", On(5, 12, 0),
                   false}),
    [](const ::testing::TestParamInfo<ChoiceCase>& info) { return std::string(info.param.name); });

}  // namespace

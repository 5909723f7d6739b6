// Reading back the note an earlier correction left in the Location.
#include <gtest/gtest.h>

#include "LocationNote.h"

namespace {

struct NoteCase {
    const wchar_t* location;
    const wchar_t* base;
    const wchar_t* time;
    const wchar_t* zoneText;
};

class ReadNote : public ::testing::TestWithParam<NoteCase> {};

TEST_P(ReadNote, SplitsBaseTimeAndZone) {
    const NoteCase& c = GetParam();
    CLocationNote note = ReadLocationNote(c.location);
    EXPECT_STREQ(note.m_strBase, c.base);
    EXPECT_STREQ(note.m_strTime, c.time);
    EXPECT_STREQ(note.m_strZoneText, c.zoneText);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ReadNote,
    ::testing::Values(
        // No arrow: the whole Location is the user's own.
        NoteCase{L"Office", L"Office", L"", L""}, NoteCase{L"", L"", L"", L""},
        NoteCase{L"Room (3)", L"Room (3)", L"", L""},
        // A note as the move writes it.
        NoteCase{L"Office-->Lima - 9:05 (12)", L"Office", L"9:05", L"12"},
        NoteCase{L"-->Tokyo - 14:30 (235)", L"", L"14:30", L"235"},
        NoteCase{L"-->Pago Pago - 0:07 (-1)", L"", L"0:07", L"-1"},
        // A hyphen in the city's name is not the separator.
        NoteCase{L"Hall-->Baden-Baden - 9:05 (110)", L"Hall", L"9:05", L"110"},
        NoteCase{L"-->Port-au-Prince - 23:59 (35)", L"", L"23:59", L"35"},
        // Text the user put after the note: the zone text is what follows the last "(".
        NoteCase{L"Office-->Lima - 9:05 (12) see agenda (p. 4)", L"Office", L"9:05", L"p. 4"},
        NoteCase{L"Office-->Lima - 9:05 (45) - bring (B)", L"Office", L"9:05", L"B"},
        NoteCase{L"-->Baden-Baden - 9:05 (110) - bring (B)", L"", L"9:05", L"B"},
        // Everything from the first arrow on is the note.
        NoteCase{L"A-->B - 1:00 (5)-->C - 2:00 (6)", L"A", L"1:00", L"6"},
        // An arrow but no "(": the zone text is the whole Location without ")".
        NoteCase{L"X-->Lima - 9:05 12)", L"X", L"9:05", L"X-->Lima - 9:05 12"},
        NoteCase{L"1-->", L"1", L"", L"1-->"},
        // No separator at all: the first hyphen after the arrow, then the next space.
        NoteCase{L"Office-->Lima-9:05 (12)", L"Office", L":05", L"12"},
        NoteCase{L"ab-->c d (7)", L"ab", L"b-->c", L"7"},
        // The time runs to a space; none after it gives no time text.
        NoteCase{L"-->Lima - 9:05", L"", L"", L"-->Lima - 9:05"}));

TEST(LocationNote, ZoneKeyOnlyFromOneToThreeCharacters) {
    const struct {
        const wchar_t* location;
        BOOL hasKey;
        int key;
    } cases[] = {
        {L"-->Lima - 9:05 (12)", TRUE, 12},  {L"-->X - 9:05 (999)", TRUE, 999}, {L"-->X - 9:05 (1000)", FALSE, 0},
        {L"-->X - 9:05 ()", FALSE, 0},       {L"-->X - 9:05 (-5)", TRUE, -5},   {L"-->X - 9:05 ( 7)", TRUE, 7},
        {L"-->X - 9:05 (ab)", TRUE, 0},      {L"-->X - 9:05 (4x)", TRUE, 4},
    };
    for (const auto& c : cases) {
        CLocationNote note = ReadLocationNote(c.location);
        EXPECT_EQ(note.HasZoneKey(), c.hasKey) << c.location;
        if (c.hasKey) {
            EXPECT_EQ(note.GetZoneKey(), c.key) << c.location;
        }
    }
}

TEST(LocationNote, BuildsTheNoteAfterTheBase) {
    EXPECT_STREQ(BuildLocation(L"Office", L"Lima", L"9:05", 12), L"Office-->Lima - 9:05 (12)");
    EXPECT_STREQ(BuildLocation(L"", L"Tokyo", L"9:05", 235), L"-->Tokyo - 9:05 (235)");
    EXPECT_STREQ(BuildLocation(L"A", L"", L"", -3), L"A--> -  (-3)");
}

TEST(LocationNote, NoteTimeHasNoLeadingZeroOnTheHour) {
    EXPECT_STREQ(FormatNoteTime(9, 5), L"9:05");
    EXPECT_STREQ(FormatNoteTime(14, 0), L"14:00");
    EXPECT_STREQ(FormatNoteTime(0, 7), L"0:07");
    EXPECT_STREQ(FormatNoteTime(23, 59), L"23:59");
}

TEST(LocationNote, WhatIsWrittenReadsBack) {
    const wchar_t* cities[] = {L"Lima", L"Baden-Baden", L"Washington, D.C.", L"São Paulo", L""};
    for (const wchar_t* city : cities) {
        CString written = BuildLocation(L"Room 4", city, L"9:05", 110);
        CLocationNote note = ReadLocationNote(written);
        EXPECT_STREQ(note.m_strBase, L"Room 4") << city;
        EXPECT_STREQ(note.m_strTime, L"9:05") << city;
        EXPECT_EQ(note.GetZoneKey(), 110) << city;
    }
}

}  // namespace

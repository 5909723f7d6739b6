// Reading back the note an earlier correction left in the Location, and writing it.
#include <gtest/gtest.h>

#include "dialog/LocationNote.h"

namespace {

const int kNoKey = -1000;  // the zone text names no zone (a key has at most 3 characters)

struct NoteCase {
    const wchar_t* location;
    const wchar_t* base;
    const wchar_t* time;
    int zoneKey;
    const wchar_t* remark = L"";
};

class ReadNote : public ::testing::TestWithParam<NoteCase> {};

TEST_P(ReadNote, SplitsBaseTimeZoneAndRemark) {
    const NoteCase& c = GetParam();
    CLocationNote note = ReadLocationNote(c.location);
    EXPECT_STREQ(note.m_strBase, c.base);
    EXPECT_STREQ(note.m_strTime, c.time);
    EXPECT_EQ(note.HasZoneKey(), c.zoneKey != kNoKey);
    EXPECT_EQ(note.GetZoneKey(), c.zoneKey != kNoKey ? c.zoneKey : 0);
    EXPECT_STREQ(note.m_strRemark, c.remark);
}

// With no note the move takes the device's zone as the source and makes the time from the
// start; with one, the noted zone, keeping the time.
INSTANTIATE_TEST_SUITE_P(
    Table, ReadNote,
    ::testing::Values(
        // No arrow: the whole Location is the user's own.
        NoteCase{L"Office", L"Office", L"", kNoKey}, NoteCase{L"", L"", L"", kNoKey},
        NoteCase{L"Room (3)", L"Room (3)", L"", kNoKey},
        // A note as the move writes it.
        NoteCase{L"Office-->Lima - 9:05 (12)", L"Office", L"9:05", 12},
        NoteCase{L"-->Tokyo - 14:30 (235)", L"", L"14:30", 235},
        NoteCase{L"-->Pago Pago - 0:07 (-1)", L"", L"0:07", -1},
        NoteCase{L"-->Tokyo - 09:00 (235)", L"", L"09:00", 235},
        // The time follows the first " - " after the arrow: a hyphen in the city's name is
        // not it.
        NoteCase{L"Hall-->Baden-Baden - 9:05 (110)", L"Hall", L"9:05", 110},
        NoteCase{L"-->Port-au-Prince - 23:59 (35)", L"", L"23:59", 35},
        // Text typed after the note's ")" is the user's remark, however it reads.
        NoteCase{L"Office-->Lima - 9:05 (45) bring laptop", L"Office", L"9:05", 45, L" bring laptop"},
        NoteCase{L"Office-->Lima - 9:05 (12) see agenda (p. 4)", L"Office", L"9:05", 12, L" see agenda (p. 4)"},
        NoteCase{L"Office-->Lima - 9:05 (45) (room 2", L"Office", L"9:05", 45, L" (room 2"},
        NoteCase{L"Office-->Lima - 9:05 (45) - bring (B)", L"Office", L"9:05", 45, L" - bring (B)"},
        NoteCase{L"Office-->Lima - 9:05 (45)x", L"Office", L"9:05", 45, L"x"},
        NoteCase{L"Office-->Lima - 9:05 (45) (7)", L"Office", L"9:05", 45, L" (7)"},
        NoteCase{L"A-->B - 1:00 (5)-->C - 2:00 (6)", L"A", L"1:00", 5, L"-->C - 2:00 (6)"},
        // Text after an arrow that is not the note as written is the user's own: all of it
        // stays in the base, nothing is read from it.
        NoteCase{L"Lobby-->Paris - 9:00 room 5", L"Lobby-->Paris - 9:00 room 5", L"", kNoKey},
        NoteCase{L"Office-->Lima - 9:05 - confirmed (45)", L"Office-->Lima - 9:05 - confirmed (45)", L"", kNoKey},
        NoteCase{L"Meet at gate-->terminal 2", L"Meet at gate-->terminal 2", L"", kNoKey},
        NoteCase{L"Office-->Tokyo (235)", L"Office-->Tokyo (235)", L"", kNoKey},
        NoteCase{L"Terminal 1-->Gate B (25)", L"Terminal 1-->Gate B (25)", L"", kNoKey},
        NoteCase{L"-->", L"-->", L"", kNoKey}, NoteCase{L"1-->", L"1-->", L"", kNoKey},
        NoteCase{L"Room 5-->old --> older", L"Room 5-->old --> older", L"", kNoKey},
        NoteCase{L"Office-->Lima-9:05 (12)", L"Office-->Lima-9:05 (12)", L"", kNoKey},
        NoteCase{L"ab-->c d (7)", L"ab-->c d (7)", L"", kNoKey},
        NoteCase{L"-->Lima - 9:05", L"-->Lima - 9:05", L"", kNoKey},
        NoteCase{L"-->Lima - 9:05 ", L"-->Lima - 9:05 ", L"", kNoKey},
        NoteCase{L"-->Lima - 9:05 (45", L"-->Lima - 9:05 (45", L"", kNoKey},
        NoteCase{L"-->Lima - 9:05  (45)", L"-->Lima - 9:05  (45)", L"", kNoKey},
        NoteCase{L"X-->Lima - 9:05 12)", L"X-->Lima - 9:05 12)", L"", kNoKey},
        NoteCase{L"Office-->Lima - ffice-->Tokyo (45)", L"Office-->Lima - ffice-->Tokyo (45)", L"", kNoKey},
        // The time must be one.
        NoteCase{L"-->Lima - 24:00 (45)", L"-->Lima - 24:00 (45)", L"", kNoKey},
        NoteCase{L"-->Lima - 9:60 (45)", L"-->Lima - 9:60 (45)", L"", kNoKey},
        NoteCase{L"-->Lima - 9:5 (45)", L"-->Lima - 9:5 (45)", L"", kNoKey},
        NoteCase{L"-->Lima - 123:05 (45)", L"-->Lima - 123:05 (45)", L"", kNoKey},
        NoteCase{L"-->Lima - +9:05 (45)", L"-->Lima - +9:05 (45)", L"", kNoKey},
        NoteCase{L"-->Lima - 9:05: (45)", L"-->Lima - 9:05: (45)", L"", kNoKey},
        // A note after the user's own arrows is found there; a city holds no arrow.
        NoteCase{L"Meet at gate-->terminal 2-->Lima - 9:05 (45)", L"Meet at gate-->terminal 2", L"9:05", 45},
        NoteCase{L"Lobby-->Paris - 9:00 room 5-->Lima - 9:05 (45)", L"Lobby-->Paris - 9:00 room 5", L"9:05", 45},
        NoteCase{L"-->-->Lima - 9:05 (45)", L"-->", L"9:05", 45},
        NoteCase{L"X-->a - b-->Lima - 9:05 (45)", L"X-->a - b", L"9:05", 45},
        // The zone key is a decimal number of 1 to 3 characters.
        NoteCase{L"-->X - 9:05 (999)", L"", L"9:05", 999}, NoteCase{L"-->X - 9:05 (-5)", L"", L"9:05", -5},
        NoteCase{L"-->X - 9:05 (1000)", L"-->X - 9:05 (1000)", L"", kNoKey},
        NoteCase{L"-->X - 9:05 ()", L"-->X - 9:05 ()", L"", kNoKey},
        NoteCase{L"-->X - 9:05 ( 7)", L"-->X - 9:05 ( 7)", L"", kNoKey},
        NoteCase{L"-->X - 9:05 (ab)", L"-->X - 9:05 (ab)", L"", kNoKey},
        NoteCase{L"-->X - 9:05 (4x)", L"-->X - 9:05 (4x)", L"", kNoKey},
        NoteCase{L"-->X - 9:05 (-)", L"-->X - 9:05 (-)", L"", kNoKey}));

TEST(LocationNote, BuildsTheNoteAfterTheBaseAndBeforeTheRemark) {
    EXPECT_STREQ(BuildLocation(L"Office", L"Lima", L"9:05", 12), L"Office-->Lima - 9:05 (12)");
    EXPECT_STREQ(BuildLocation(L"Office", L"Tokyo", L"9:05", 235, L" bring laptop"),
                 L"Office-->Tokyo - 9:05 (235) bring laptop");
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
    const wchar_t* cities[] = {L"Lima", L"Baden-Baden", L"Port-au-Prince", L"Washington, D.C.", L"São Paulo", L""};
    const wchar_t* bases[] = {L"Room 4", L"", L"Gate-->B", L"Hall (2)"};
    const wchar_t* remarks[] = {L"", L" bring laptop", L" (4)", L"-->Lima - 9:05 (45)"};
    for (const wchar_t* base : bases) {
        for (const wchar_t* city : cities) {
            for (const wchar_t* remark : remarks) {
                CString written = BuildLocation(base, city, L"9:05", 110, remark);
                CLocationNote note = ReadLocationNote(written);
                EXPECT_STREQ(note.m_strBase, base) << city;
                EXPECT_STREQ(note.m_strCity, city) << city;
                EXPECT_STREQ(note.m_strTime, L"9:05") << city;
                EXPECT_EQ(note.GetZoneKey(), 110) << city;
                EXPECT_STREQ(note.m_strRemark, remark) << city;
                // Corrected again, the note is replaced, not added to.
                EXPECT_STREQ(BuildLocation(note.m_strBase, city, note.m_strTime, 110, note.m_strRemark), written)
                    << city;
            }
        }
    }
}

}  // namespace

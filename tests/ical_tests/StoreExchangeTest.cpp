// iCalendar files in and out of the appointment store, on files in a folder of their own.
#include <gtest/gtest.h>

#include "IcalTestSupport.h"
#include "PeakMemory.h"
#include "TempFolder.h"

#include "ical/StoreExchange.h"
#include "pim/store/AppointmentStore.h"
#include "win32/Utf8.h"

namespace {

const double kHour = 1.0 / 24;

class StoreExchange : public ::testing::Test {
protected:
    StoreExchange() : m_folder(L"ical"), m_store(m_folder.File(L"store.json")) {}

    std::wstring Path(const std::wstring& name) const { return m_folder.File(name); }

    // Puts a fixture beside the store and imports it; the new identifiers, one a line.
    std::string ImportFixture(const char* fixture) {
        const std::wstring file = m_folder.Write(win32::FromUtf8(fixture), ReadFixture(fixture));
        return Import(file);
    }
    std::string Import(const std::wstring& file) {
        ical::CalendarFile read;
        ical::FileError error;
        EXPECT_TRUE(ical::ReadCalendarFile(file, read, error)) << error.message;
        pim::AppointmentStore store(m_store);
        std::vector<LONG> oids;
        pim::StoreError storeError;
        EXPECT_TRUE(ical::AddToStore(store, std::move(read), oids, storeError)) << win32::ToUtf8(storeError.message);
        std::string lines;
        for (LONG oid : oids) lines += std::to_string(oid) + "\n";
        return lines;
    }

    // Writes the appointments with these identifiers, as the store has them now.
    void Export(const std::wstring& file, const std::vector<LONG>& oids) {
        pim::AppointmentStore store = LoadStore();
        std::vector<const pim::Appointment*> chosen;
        for (LONG oid : oids) {
            chosen.push_back(store.Find(oid));
            ASSERT_NE(chosen.back(), nullptr) << oid;
        }
        std::vector<std::string> notes;
        std::wstring why;
        ASSERT_TRUE(ical::WriteCalendarFile(file, store, chosen, notes, why)) << win32::ToUtf8(why);
        EXPECT_TRUE(notes.empty());
    }

    pim::AppointmentStore LoadStore() const {
        pim::AppointmentStore store(m_store);
        pim::StoreError error;
        EXPECT_TRUE(store.Load(error)) << win32::ToUtf8(error.message);
        return store;
    }

    TempFolder m_folder;
    std::wstring m_store;
};

}  // namespace

TEST_F(StoreExchange, ImportsEventsIntoTheStoreWithNewIdentifiers) {
    EXPECT_EQ("1\n2\n3\n", ImportFixture("google.ics"));
    EXPECT_EQ("4\n5\n6\n", ImportFixture("apple.ics"));
    pim::AppointmentStore store = LoadStore();
    ASSERT_EQ(6u, store.Items().size());
    const pim::Appointment* planning = store.Find(1);
    ASSERT_NE(nullptr, planning);
    EXPECT_EQ(L"Quarterly planning", planning->subject);
    EXPECT_EQ(L"Marina Bay Financial Centre, Tower 3, 12 Marina Boulevard, Singapore 018982", planning->location);
    const ical::DateTime local = PlatformUtcToDevice(2024, 3, 12, 9, 0);
    EXPECT_EQ(FormatOle(OleDate(local.year, local.month, local.day, local.hour, local.minute)),
              FormatOle(planning->start));
    EXPECT_TRUE(planning->extra.Has("ical"));
    EXPECT_TRUE(store.Find(2)->allDay);
    EXPECT_TRUE(store.Find(3)->recurring);
    EXPECT_EQ(L"Kickoff \u6771\u4EAC\u30AA\u30D5\u30A3\u30B9", store.Find(4)->subject);
}

TEST_F(StoreExchange, ExportsWhatWasImportedUnchanged) {
    ASSERT_EQ("1\n2\n", ImportFixture("outlook.ics"));
    ASSERT_EQ("3\n4\n5\n", ImportFixture("google.ics"));
    const std::wstring file = Path(L"Kalender Z\u00FCrich.ics");
    Export(file, {1, 2});
    EXPECT_EQ(ReadFixture("outlook.ics"), ReadFileBytes(file));
    Export(file, {3, 4, 5});
    EXPECT_EQ(ReadFixture("google.ics"), ReadFileBytes(file));
    for (const std::string& name : m_folder.Names()) EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
}

// The file is replaced through a temporary of a name no file has: a user's own file named
// as a plain temporary would be is left as it was.
TEST_F(StoreExchange, ExportKeepsAFileNamedLikeItsTemporary) {
    ASSERT_EQ("1\n2\n", ImportFixture("outlook.ics"));
    const std::wstring file = Path(L"out.ics");
    m_folder.Write(L"out.ics.tmp", "my own notes\r\n");
    Export(file, {1, 2});
    EXPECT_EQ(ReadFixture("outlook.ics"), ReadFileBytes(file));
    EXPECT_EQ("my own notes\r\n", m_folder.Read(L"out.ics.tmp"));
}

TEST_F(StoreExchange, ExportShowsTheCorrectionMadeInTheStore) {
    ASSERT_EQ("1\n2\n3\n", ImportFixture("google.ics"));
    pim::AppointmentStore store(m_store);
    pim::StoreError error;
    ASSERT_TRUE(store.Update(
        [](pim::AppointmentStore& s) {
            pim::Appointment* weekly = s.Find(3);
            weekly->start += 2 * kHour;
            weekly->end += 2 * kHour;
            weekly->location += L" -->Tokyo - 10:00 (235)";
            return true;
        },
        error));
    const std::wstring file = Path(L"out.ics");
    Export(file, {1, 2, 3});

    std::vector<std::string> expected = LogicalLines(ReadFixture("google.ics"));
    ReplaceLine(expected, "DTSTART;TZID=Europe/Berlin:", "DTSTART;TZID=Europe/Berlin:20240108T120000");
    ReplaceLine(expected, "DTEND;TZID=Europe/Berlin:", "DTEND;TZID=Europe/Berlin:20240108T123000");
    ReplaceLine(expected, "LOCATION:Room 4.12", "LOCATION:Room 4.12 -->Tokyo - 10:00 (235)");
    const std::string text = ReadFileBytes(file);
    EXPECT_EQ(expected, LogicalLines(text));
    EXPECT_TRUE(FoldedAt75(text));
}

TEST_F(StoreExchange, RefusesABadFileWithItsLine) {
    std::string text = ReadFixture("google.ics");
    text.replace(text.find("DTSTART;TZID=Europe/Berlin"), 26, "DTSTART;TZID=Europe/Gondor");
    const std::wstring bad = m_folder.Write(L"bad.ics", text);
    ical::CalendarFile read;
    ical::FileError error;
    EXPECT_FALSE(ical::ReadCalendarFile(bad, read, error));
    EXPECT_TRUE(error.malformed);
    EXPECT_EQ("line 63: unknown time zone \"Europe/Gondor\" in DTSTART: a TZID must name a zone of this "
              "system's time-zone table (such as \"W. Europe Standard Time\") or a common IANA zone (such as "
              "\"Europe/Berlin\")",
              error.message);
    EXPECT_TRUE(read.appointments.empty());

    m_folder.Write(L"bad.ics", "{\"format\": \"tarvix-pim-store\"}\n");  // a store is no calendar
    EXPECT_FALSE(ical::ReadCalendarFile(bad, read, error));
    EXPECT_EQ(0u, error.message.find("line 1: not an iCalendar file")) << error.message;

    EXPECT_FALSE(ical::ReadCalendarFile(Path(L"missing.ics"), read, error));
    EXPECT_FALSE(error.malformed);
    EXPECT_FALSE(error.message.empty());
}

TEST_F(StoreExchange, TellsWhatItLeftOut) {
    const std::wstring file = m_folder.Write(
        L"tasks.ics",
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VTODO\r\nSUMMARY:task\r\nEND:VTODO\r\nEND:VCALENDAR\r\n");
    ical::CalendarFile read;
    ical::FileError error;
    EXPECT_TRUE(ical::ReadCalendarFile(file, read, error));
    EXPECT_TRUE(read.appointments.empty());
    EXPECT_EQ(std::vector<std::string>{"skipped 1 VTODO component: only events are imported"}, read.notes);
}

TEST_F(StoreExchange, AFailedSaveAddsNothing) {
    ASSERT_EQ("1\n2\n3\n", ImportFixture("apple.ics"));
    const std::string before = ReadFileBytes(m_store);
    ASSERT_TRUE(SetFileAttributesW(m_store.c_str(), FILE_ATTRIBUTE_READONLY));
    ical::CalendarFile read;
    ical::FileError error;
    ASSERT_TRUE(ical::ReadCalendarFile(m_folder.Write(L"google.ics", ReadFixture("google.ics")), read, error));
    pim::AppointmentStore store(m_store);
    std::vector<LONG> oids;
    pim::StoreError storeError;
    EXPECT_FALSE(ical::AddToStore(store, std::move(read), oids, storeError));
    EXPECT_NE(std::wstring::npos, storeError.message.find(L"read-only")) << win32::ToUtf8(storeError.message);
    SetFileAttributesW(m_store.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(before, ReadFileBytes(m_store));
}

namespace {

// A calendar as some programs write it: a time zone with its history (years of
// observances), used by every one of its events.
std::string CalendarWithATimeZone(int years, int events) {
    std::string text = "BEGIN:VCALENDAR\r\nPRODID:-//Tests//Long zone//EN\r\nVERSION:2.0\r\n"
                       "BEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\n";
    for (int year = 2100 - years; year < 2100; ++year) {
        const std::string y = std::to_string(year);
        text += "BEGIN:DAYLIGHT\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\nTZNAME:CEST\r\nDTSTART:" + y +
                "0329T020000\r\nEND:DAYLIGHT\r\nBEGIN:STANDARD\r\nTZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\n"
                "TZNAME:CET\r\nDTSTART:" + y + "1025T030000\r\nEND:STANDARD\r\n";
    }
    text += "END:VTIMEZONE\r\n";
    for (int i = 0; i < events; ++i) {
        const std::string day = std::to_string(10 + i % 18);
        text += "BEGIN:VEVENT\r\nUID:event-" + std::to_string(i) + "@tests\r\nDTSTAMP:20240301T120000Z\r\n"
                "DTSTART;TZID=Europe/Berlin:202405" + day + "T090000\r\nDTEND;TZID=Europe/Berlin:202405" + day +
                "T100000\r\nSUMMARY:Meeting " + std::to_string(i) + "\r\nEND:VEVENT\r\n";
    }
    return text + "END:VCALENDAR\r\n";
}

}  // namespace

// The calendar's blocks are kept once, not once an event: a zone's history adds about its
// own size to the store and a small multiple of it to the import's memory, however many
// events use it; export writes the file as it came.
TEST_F(StoreExchange, ACalendarsTimeZoneIsKeptOnceForAllItsEvents) {
    const int kEvents = 300;
    struct Imported {
        size_t file, store, peak;
    };
    auto import = [&](const std::wstring& name, const std::string& text) {
        m_store = m_folder.File(name + L".json");
        const std::wstring file = m_folder.Write(name + L".ics", text);
        ResetPeakMemory();
        EXPECT_NE("", Import(file));
        return Imported{text.size(), ReadFileBytes(m_store).size(), PeakMemorySinceReset()};
    };
    const Imported shortZone = import(L"short", CalendarWithATimeZone(1, kEvents));
    const std::string text = CalendarWithATimeZone(200, kEvents);
    const Imported longZone = import(L"long", text);
    const size_t zone = longZone.file - shortZone.file;
    EXPECT_LT(longZone.store - shortZone.store, 2 * zone) << longZone.store << " against " << shortZone.store;
    EXPECT_LT(longZone.peak - shortZone.peak, 24 * zone) << longZone.peak << " against " << shortZone.peak;

    // The same file again brings no second copy of its zone.
    EXPECT_NE("", Import(m_folder.File(L"long.ics")));
    EXPECT_EQ(1u, LoadStore().Extra().Get("icalCalendars").size());

    std::vector<LONG> firstImport;
    for (LONG oid = 1; oid <= kEvents; ++oid) firstImport.push_back(oid);
    const std::wstring out = Path(L"out.ics");
    Export(out, firstImport);
    EXPECT_EQ(text, ReadFileBytes(out));
}

// Stores written before the calendars were kept apart hold them in each event's source.
TEST_F(StoreExchange, ExportsStoresThatKeptTheCalendarInEachEvent) {
    ASSERT_EQ("1\n2\n3\n", ImportFixture("google.ics"));
    {
        pim::AppointmentStore store(m_store);
        pim::StoreError error;
        ASSERT_TRUE(store.Update(
            [](pim::AppointmentStore& s) {
                const nlohmann::json calendars = s.Extra().Get("icalCalendars");
                for (pim::Appointment& appointment : s.Items()) {
                    nlohmann::json source = appointment.extra.Get("ical");
                    source.update(calendars.at(source.at("calendarId").get<std::string>()));
                    source.erase("calendarId");
                    appointment.extra.Set("ical", source);
                }
                return s.Extra().Remove("icalCalendars");
            },
            error))
            << win32::ToUtf8(error.message);
    }
    const std::wstring out = Path(L"out.ics");
    Export(out, {1, 2, 3});
    EXPECT_EQ(ReadFixture("google.ics"), ReadFileBytes(out));
}

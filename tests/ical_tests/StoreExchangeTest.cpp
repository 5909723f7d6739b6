// iCalendar files in and out of the appointment store, on files in a folder of their own.
#include <gtest/gtest.h>

#include "IcalTestSupport.h"
#include "StoreMembers.h"
#include "PeakMemory.h"
#include "TempFolder.h"

#include "ical/StoreExchange.h"
#include "pim/store/AppointmentStore.h"
#include "win32/Utf8.h"

#include <algorithm>
#include <cstdio>

namespace {

// Store times are OLE DATEs, counted in days, so an hour is 1/24.
const double kHour = 1.0 / 24;

class StoreExchange : public ::testing::Test {
protected:
    // The path is built from the folder, so m_folder has to stay declared before m_store: members
    // are initialised in order of declaration.
    StoreExchange() : m_folder(L"ical"), m_store(m_folder.File(L"store.json")) {}

    std::wstring Path(const std::wstring& name) const { return m_folder.File(name); }

    // Puts a fixture beside the store and imports it; the new identifiers, one a line.
    std::string ImportFixture(const char* fixture) {
        const std::wstring file = m_folder.Write(win32::FromUtf8(fixture), ReadFixture(fixture));
        return Import(file);
    }
    // Returns what the import did as text: first the new identifiers, then the updated ones marked
    // as such, as in "4\n1 updated\n". An event the store already has in the same or a newer form
    // gives no line, so an import that changes nothing returns "".
    std::string Import(const std::wstring& file, bool duplicate = false) {
        ical::CalendarFile read;
        ical::FileError error;
        // The default options are the lenient ones: an event that cannot be read is left out and
        // noted, and the read still succeeds.
        EXPECT_TRUE(ical::ReadCalendarFile(file, ical::ImportOptions(), read, error)) << error.message;
        pim::AppointmentStore store(m_store);
        ical::StoreImport imported;
        pim::StoreError storeError;
        EXPECT_TRUE(ical::AddToStore(store, read, duplicate, imported, storeError))
            << win32::ToUtf8(storeError.message);
        std::string lines;
        for (LONG oid : imported.added) lines += std::to_string(oid) + "\n";
        for (LONG oid : imported.updated) lines += std::to_string(oid) + " updated\n";
        return lines;
    }

    // Writes the appointments with these identifiers, as the store has them now.
    void Export(const std::wstring& file, const std::vector<LONG>& oids) {
        // The chosen pointers lead into this store, so it has to live until the file is written.
        pim::AppointmentStore store = LoadStore();
        std::vector<const pim::Appointment*> chosen;
        for (LONG oid : oids) {
            chosen.push_back(store.Find(oid));
            // ASSERT macros return from the function, which is why Export is void. An unknown
            // identifier stops here before a null pointer reaches the writer.
            ASSERT_NE(chosen.back(), nullptr) << oid;
        }
        std::vector<std::string> notes;
        std::wstring why;
        ASSERT_TRUE(ical::WriteCalendarFile(file, store, chosen, notes, why)) << win32::ToUtf8(why);
        // A test that expects the export to leave a note cannot use this helper.
        EXPECT_TRUE(notes.empty());
    }

    // A store of one meeting imported from a file: its own members (after "version") and
    // the calendar members of the meeting's source; what export writes of it.
    std::string ExportOneMeeting(const std::string& members, const std::string& calendar) {
        // Text in members must end with a comma, as "appointments" follows it; calendar must not,
        // as the template adds its own. The imported values match the appointment (45453.375 is
        // 2024-06-10 09:00, and 10:00 ends in .41666), so the meeting counts as uncorrected and
        // its event lines are expected back as they stand.
        WriteFileBytes(m_store, R"({"format": "tarvix-pim-store", "version": 1, )" + members + R"(
  "appointments": [
        {"oid": 1, "subject": "Meeting", "start": "2024-06-10 09:00:00", "end": "2024-06-10 10:00:00",
         "ical": {"event": ["UID:m@test", "DTSTART:20240610T090000", "DTEND:20240610T100000", "SUMMARY:Meeting"],
                  )" + calendar + R"(,
                  "imported": {"subject": "Meeting", "location": "", "start": 45453.375, "end": 45453.416666666664,
                               "allDay": false, "recurring": false}}}]}
)");
        const std::wstring out = Path(L"out.ics");
        Export(out, {1});
        return ReadFileBytes(out);
    }

    // When the store last changed the appointment, as export writes it ("20270102T143000Z").
    std::string ChangedStamp(LONG oid) const {
        const pim::Appointment* appointment = LoadStore().Find(oid);
        EXPECT_NE(nullptr, appointment);
        ical::DateTime time;
        if (!appointment || !ical::FromOleDate(appointment->changed, time)) return std::string();
        time.utc = true;
        return ical::FormatDateTimeValue(time);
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
    // Windows converts 09:00 UTC to the device's clock, so the expected value does not come from
    // the code under test and the test can run in several zones.
    const ical::DateTime local = PlatformUtcToDevice(2024, 3, 12, 9, 0);
    EXPECT_EQ(FormatOle(OleDate(local.year, local.month, local.day, local.hour, local.minute)),
              FormatOle(planning->start));
    // The source kept under "ical" is what lets a later export give back the lines of the original
    // file.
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
    // Exports over the file just written, so the replacement of an existing file is covered too.
    Export(file, {3, 4, 5});
    EXPECT_EQ(ReadFixture("google.ics"), ReadFileBytes(file));
    // The temporary's name is not fixed, so the whole folder is searched for a leftover instead of
    // one expected name.
    for (const std::string& name : m_folder.Names()) EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
}

// What a progress callback was told, and whether it rose to its total, ending there.
struct ProgressCalls {
    std::vector<std::pair<size_t, size_t>> calls;
    ical::ProgressCallback Callback() {
        return [this](size_t done, size_t total) { calls.emplace_back(done, total); };
    }
    void ExpectRisingTo(size_t total) const {
        ASSERT_FALSE(calls.empty());
        for (size_t i = 0; i < calls.size(); ++i) {
            EXPECT_EQ(total, calls[i].second) << i;
            EXPECT_LE(calls[i].first, total) << i;
            if (i > 0) {
                EXPECT_GT(calls[i].first, calls[i - 1].first) << i;
            }
        }
        EXPECT_EQ(total, calls.back().first);
    }
};

TEST_F(StoreExchange, ImportAndExportTellTheirProgressUpToTheTotal) {
    // Many events and one component of another kind, under a time zone that is no component to count.
    std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n"
                       "BEGIN:VTIMEZONE\r\nTZID:Fixed\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\n"
                       "TZOFFSETFROM:+0100\r\nTZOFFSETTO:+0100\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n"
                       "BEGIN:VTODO\r\nUID:todo@test\r\nSUMMARY:Not an event\r\nEND:VTODO\r\n";
    const size_t events = 40;
    for (size_t i = 0; i < events; ++i) {
        text += "BEGIN:VEVENT\r\nUID:e" + std::to_string(i) + "@test\r\nDTSTART;TZID=Fixed:20240610T090000\r\n"
                "DTEND;TZID=Fixed:20240610T100000\r\nSUMMARY:Event\r\nEND:VEVENT\r\n";
    }
    text += "END:VCALENDAR\r\n";
    const std::wstring file = m_folder.Write(L"many.ics", text);

    ProgressCalls read;
    ical::ImportOptions options;
    options.progress = read.Callback();
    ical::CalendarFile calendar;
    ical::FileError error;
    ASSERT_TRUE(ical::ReadCalendarFile(file, options, calendar, error)) << error.message;
    read.ExpectRisingTo(events + 1);

    pim::AppointmentStore store(m_store);
    ical::StoreImport imported;
    pim::StoreError storeError;
    ASSERT_TRUE(ical::AddToStore(store, calendar, false, imported, storeError)) << win32::ToUtf8(storeError.message);
    ASSERT_EQ(events, imported.added.size());

    pim::AppointmentStore saved = LoadStore();
    std::vector<const pim::Appointment*> chosen;
    for (const pim::Appointment& appointment : saved.Items()) chosen.push_back(&appointment);
    ProgressCalls written;
    std::vector<std::string> notes;
    std::wstring why;
    ASSERT_TRUE(ical::WriteCalendarFile(Path(L"out.ics"), saved, chosen, notes, why, written.Callback()))
        << win32::ToUtf8(why);
    written.ExpectRisingTo(events);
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
    // The date it leaves out names an occurrence: it moves with the series.
    ReplaceLine(expected, "EXDATE;TZID=Europe/Berlin:", "EXDATE;TZID=Europe/Berlin:20240401T120000");
    // Changed since its import, it is the newer version.
    const std::string changed = ChangedStamp(3);
    auto line = std::find(expected.begin(), expected.end(), "DTSTART;TZID=Europe/Berlin:20240108T120000");
    for (; line != expected.end() && *line != "END:VEVENT"; ++line) {
        if (line->rfind("DTSTAMP:", 0) == 0) *line = "DTSTAMP:" + changed;
        if (line->rfind("LAST-MODIFIED:", 0) == 0) *line = "LAST-MODIFIED:" + changed;
        if (*line == "SEQUENCE:1") *line = "SEQUENCE:2";
    }
    const std::string text = ReadFileBytes(file);
    EXPECT_EQ(expected, LogicalLines(text));
    EXPECT_TRUE(FoldedAt75(text));
}

TEST_F(StoreExchange, LeavesOutWhatCannotBeReadAndRefusesItAllWhenStrict) {
    std::string text = ReadFixture("google.ics");
    // The replacement has the same 26 characters, which keeps the folding and the line number 63
    // in the message as they were.
    text.replace(text.find("DTSTART;TZID=Europe/Berlin"), 26, "DTSTART;TZID=Europe/Gondor");
    const std::wstring bad = m_folder.Write(L"bad.ics", text);
    const std::string why =
        "line 63: unknown time zone \"Europe/Gondor\" in DTSTART: the file has no VTIMEZONE for it, and it is "
        "neither a zone of this system's table (such as \"W. Europe Standard Time\") nor one's display name nor an "
        "IANA zone (such as \"Europe/Berlin\")";
    ical::CalendarFile file;
    ical::FileError error;
    ASSERT_TRUE(ical::ReadCalendarFile(bad, ical::ImportOptions(), file, error)) << error.message;
    // Of the three events two are kept and one is counted as skipped. The note is the reason with
    // what was done about it added; the strict read below gives the bare reason as its error.
    EXPECT_EQ(2u, file.events.size());
    EXPECT_EQ(1, file.skipped);
    EXPECT_EQ(std::vector<std::string>{why + "; the VEVENT is left out"}, file.notes);

    ical::ImportOptions strict;
    strict.strict = true;
    // The same file object still holds the two events of the lenient read, so the empty list
    // checked below shows that a refused read clears its result.
    EXPECT_FALSE(ical::ReadCalendarFile(bad, strict, file, error));
    EXPECT_TRUE(error.malformed);
    EXPECT_EQ(why, error.message);
    EXPECT_TRUE(file.events.empty());

    m_folder.Write(L"bad.ics", "{\"format\": \"tarvix-pim-store\"}\n");  // a store is no calendar
    EXPECT_FALSE(ical::ReadCalendarFile(bad, ical::ImportOptions(), file, error));
    EXPECT_EQ(0u, error.message.find("line 1: not an iCalendar file")) << error.message;

    EXPECT_FALSE(ical::ReadCalendarFile(Path(L"missing.ics"), ical::ImportOptions(), file, error));
    // The malformed flag tells a file with bad content from one that could not be opened, and a
    // missing file is of the second kind.
    EXPECT_FALSE(error.malformed);
    EXPECT_FALSE(error.message.empty());
}

TEST_F(StoreExchange, TellsWhatItLeftOut) {
    const std::wstring path = m_folder.Write(
        L"tasks.ics",
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VTODO\r\nSUMMARY:task\r\nEND:VTODO\r\nEND:VCALENDAR\r\n");
    ical::CalendarFile file;
    ical::FileError error;
    // Finding no events is not an error: the read succeeds and the note explains why the list is
    // empty.
    EXPECT_TRUE(ical::ReadCalendarFile(path, ical::ImportOptions(), file, error));
    EXPECT_TRUE(file.events.empty());
    EXPECT_EQ(1, file.skipped);
    EXPECT_EQ(std::vector<std::string>{"skipped 1 VTODO component: only events are imported"}, file.notes);
}

TEST_F(StoreExchange, AFailedSaveAddsNothing) {
    ASSERT_EQ("1\n2\n3\n", ImportFixture("apple.ics"));
    const std::string before = ReadFileBytes(m_store);
    // A read-only store can still be read, so the failure comes from saving.
    ASSERT_TRUE(SetFileAttributesW(m_store.c_str(), FILE_ATTRIBUTE_READONLY));
    ical::CalendarFile file;
    ical::FileError error;
    ASSERT_TRUE(ical::ReadCalendarFile(m_folder.Write(L"google.ics", ReadFixture("google.ics")), ical::ImportOptions(),
                                       file, error));
    pim::AppointmentStore store(m_store);
    ical::StoreImport imported;
    pim::StoreError storeError;
    EXPECT_FALSE(ical::AddToStore(store, file, false, imported, storeError));
    EXPECT_NE(std::wstring::npos, storeError.message.find(L"read-only")) << win32::ToUtf8(storeError.message);
    SetFileAttributesW(m_store.c_str(), FILE_ATTRIBUTE_NORMAL);
    // The attribute is taken off again before this comparison, which shows that the failed save
    // left not a byte changed.
    EXPECT_EQ(before, ReadFileBytes(m_store));
}

namespace {

// Both parts are inserted as they are, so each line in them has to bring its own CRLF. The header
// goes after PRODID, before the first component.
std::string OneCalendar(const std::string& header, const std::string& body) {
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\n" + header + body + "END:VCALENDAR\r\n";
}

// The UID is the same on each call, so two meetings built here are copies of one event and differ
// just in the extra lines and the summary. Extra lines need their own CRLF.
std::string Meeting(const std::string& extra, const char* summary = "Meeting") {
    return "BEGIN:VEVENT\r\nUID:m@test\r\nDTSTART:20240610T090000Z\r\nDTEND:20240610T100000Z\r\n" + extra +
           "SUMMARY:" + summary + "\r\nEND:VEVENT\r\n";
}

// Four Mondays from 8 January 2024, at 10:00 in Berlin. The EXDATE takes out the 22nd, which
// leaves the 8th, the 15th and the 29th.
const char kStandup[] =
    "BEGIN:VEVENT\r\nUID:s@test\r\nDTSTART;TZID=Europe/Berlin:20240108T100000\r\n"
    "DTEND;TZID=Europe/Berlin:20240108T103000\r\nRRULE:FREQ=WEEKLY;COUNT=4\r\n"
    "EXDATE;TZID=Europe/Berlin:20240122T100000\r\nSUMMARY:Standup\r\nEND:VEVENT\r\n";
// The UID ties this to the series above, and the RECURRENCE-ID names the occurrence by its
// original start, 10:00 on the 15th. It now takes place at 15:00.
const char kStandupMoved[] =
    "BEGIN:VEVENT\r\nUID:s@test\r\nRECURRENCE-ID;TZID=Europe/Berlin:20240115T100000\r\n"
    "DTSTART;TZID=Europe/Berlin:20240115T150000\r\nDTEND;TZID=Europe/Berlin:20240115T153000\r\n"
    "SUMMARY:Standup (moved)\r\nEND:VEVENT\r\n";

}  // namespace

// The same UID (and RECURRENCE-ID) again is the same event: a newer copy updates it, an
// older or equal one leaves it; --duplicate adds copies all the same.
TEST_F(StoreExchange, ImportingAFileAgainUpdatesWhatItBroughtIn) {
    // This event goes along unchanged in every file below. It should never be reported again, and
    // it shows that an update touches just the event that is newer.
    const std::string other =
        "BEGIN:VEVENT\r\nUID:o@test\r\nDTSTART;VALUE=DATE:20240611\r\nSUMMARY:Other\r\nEND:VEVENT\r\n";
    const std::wstring file = m_folder.Write(L"a.ics", OneCalendar("", Meeting("SEQUENCE:1\r\n") + other));
    EXPECT_EQ("1\n2\n", Import(file));
    // An unchanged file brings nothing: equal copies are neither added nor updated.
    EXPECT_EQ("", Import(file));
    struct Case {
        const char* what;
        std::string meeting;
        const char* imported;  // what the import says
        const wchar_t* subject;  // the meeting's subject afterwards
    };
    // The cases build on each other, so their order matters. SEQUENCE 2 beats the stored 1;
    // another 2 is no newer, and 1 is older. At equal SEQUENCE a LAST-MODIFIED of 1 March beats a
    // copy without one, and 1 February then loses to 1 March.
    const Case cases[] = {
        {"a higher SEQUENCE", Meeting("SEQUENCE:2\r\n", "Moved"), "1 updated\n", L"Moved"},
        {"the same SEQUENCE", Meeting("SEQUENCE:2\r\n", "Same"), "", L"Moved"},
        {"a lower SEQUENCE", Meeting("SEQUENCE:1\r\n", "Older"), "", L"Moved"},
        {"the same SEQUENCE, modified later",
         Meeting("SEQUENCE:2\r\nLAST-MODIFIED:20240301T100000Z\r\n", "Later"), "1 updated\n", L"Later"},
        {"modified earlier", Meeting("SEQUENCE:2\r\nLAST-MODIFIED:20240201T100000Z\r\n", "Earlier"), "", L"Later"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.imported, Import(m_folder.Write(L"a.ics", OneCalendar("", c.meeting + other)))) << c.what;
        pim::AppointmentStore store = LoadStore();
        // The count stays at two whether the copy was taken or not; an update must not add an
        // appointment.
        EXPECT_EQ(2u, store.Items().size()) << c.what;
        EXPECT_EQ(c.subject, store.Find(1)->subject) << c.what;
    }
    // The path now holds the file of the last case, whose meeting is older than the stored one.
    // With duplicate set that does not matter: both events are added under new identifiers, which
    // makes four.
    EXPECT_EQ("3\n4\n", Import(file, true));
    EXPECT_EQ(4u, LoadStore().Items().size());
}

// A source edited by hand may have its members in any order and spaces between them; a
// list of lines with an item that is no line names no event.
TEST_F(StoreExchange, ReadsWhichEventASourceIsHoweverItIsWritten) {
    // The three sources differ in what can be told from them: the first has its members out of
    // order, the second has a number among its lines, and the third is a single occurrence without
    // its series, named by 45453.375, which is 2024-06-10 09:00.
    WriteFileBytes(m_store, R"({"format": "tarvix-pim-store", "version": 1,
  "appointments": [
    {"oid": 1, "subject": "Meeting", "start": "2024-06-10 09:00:00", "end": "2024-06-10 10:00:00",
     "ical": { "imported" : {"subject": "Meeting", "location": "", "start": 45453.375, "end": 45453.416666666664,
                             "allDay": false, "recurring": false},
               "event" : [ "SUMMARY:Meeting", "UID:m@test", "SEQUENCE:1" ], "calendar" : "1" }},
    {"oid": 2, "subject": "Other", "start": "2024-06-11 00:00:00", "end": "2024-06-12 00:00:00", "allDay": true,
     "ical": {"calendar": "1", "event": ["UID:o@test", 7]}},
    {"oid": 3, "subject": "Moved", "start": "2024-06-11 09:00:00", "end": "2024-06-11 10:00:00",
     "ical": {"imported": {"recurrenceId": 45453.375, "subject": "Moved", "location": "", "start": 45454.375,
                           "end": 45454.416666666664, "allDay": false, "recurring": false},
              "event": ["UID:r@test", "RECURRENCE-ID:20240610T090000", "DTSTART:20240611T090000",
                        "DTEND:20240611T100000", "SUMMARY:Moved"]}}]}
)");
    const std::string other =
        "BEGIN:VEVENT\r\nUID:o@test\r\nDTSTART;VALUE=DATE:20240611\r\nSUMMARY:Other\r\nEND:VEVENT\r\n";
    // The meeting is recognised, and SEQUENCE 2 beats its 1. The source of appointment 2 names no
    // event because of the 7 in its list, so the same UID in the file matches nothing and comes in
    // as number 4.
    EXPECT_EQ("4\n1 updated\n",
              Import(m_folder.Write(L"a.ics", OneCalendar("", Meeting("SEQUENCE:2\r\n", "Renamed") + other))));
    const pim::AppointmentStore store = LoadStore();
    EXPECT_EQ(4u, store.Items().size());
    EXPECT_EQ(L"Renamed", store.Find(1)->subject);
    // The occurrence, on its own, keeps the RECURRENCE-ID it came with.
    const std::wstring out = Path(L"out.ics");
    Export(out, {3});
    // The source has no calendar of its own, so the host's header is used. The extra parentheses
    // keep the commas of the braced list from being taken as separate arguments of the macro.
    EXPECT_EQ((std::vector<std::string>{"BEGIN:VCALENDAR", "PRODID:-//Korvane//Tarvix pimhost//EN", "VERSION:2.0",
                                        "BEGIN:VEVENT", "UID:r@test", "RECURRENCE-ID:20240610T090000",
                                        "DTSTART:20240611T090000", "DTEND:20240611T100000", "SUMMARY:Moved",
                                        "END:VEVENT", "END:VCALENDAR"}),
              LogicalLines(ReadFileBytes(out)));
}

TEST_F(StoreExchange, AMovedOccurrenceComesWithItsSeriesOrJoinsItLater) {
    EXPECT_EQ("1\n", Import(m_folder.Write(L"series.ics", OneCalendar("", kStandup))));
    // Another file brings the moved occurrence: it joins the series the store has.
    EXPECT_EQ("1 updated\n", Import(m_folder.Write(L"moved.ics", OneCalendar("", kStandupMoved))));
    // The occurrence does not become an appointment: the store still has one item, and the moved
    // meeting is an exception within it.
    pim::AppointmentStore store = LoadStore();
    ASSERT_EQ(1u, store.Items().size());
    ASSERT_EQ(1u, store.Find(1)->exceptions.size());
    EXPECT_EQ(L"Standup (moved)", store.Find(1)->exceptions[0].subject);
    // Occurrences follow the same rule as whole events: an equal copy is no update.
    EXPECT_EQ("", Import(Path(L"moved.ics")));
    // A newer copy of the occurrence replaces it.
    std::string newer = kStandupMoved;
    // The 23 characters are exactly the old SUMMARY line without its CRLF, so one line turns into
    // two. The stored copy has no SEQUENCE, which counts as 0, so 1 is newer.
    newer.replace(newer.find("SUMMARY:Standup (moved)"), 23, "SEQUENCE:1\r\nSUMMARY:Standup (moved again)");
    EXPECT_EQ("1 updated\n", Import(m_folder.Write(L"moved.ics", OneCalendar("", newer))));
    store = LoadStore();
    // Still one exception: the newer copy took the place of the old one and was not put beside it.
    ASSERT_EQ(1u, store.Find(1)->exceptions.size());
    EXPECT_EQ(L"Standup (moved again)", store.Find(1)->exceptions[0].subject);

    // Written back in place: the series, then its occurrence, in their calendar.
    const std::wstring out = Path(L"out.ics");
    Export(out, {1});
    EXPECT_EQ(LogicalLines(OneCalendar("", kStandup + newer)), LogicalLines(ReadFileBytes(out)));
}

// Each calendar of a file is kept once, however many events it has, and goes out again
// with its own header.
TEST_F(StoreExchange, EachCalendarIsKeptOnceAndExportedAsItCame) {
    const std::string text = OneCalendar("METHOD:PUBLISH\r\n", Meeting("") + kStandup) +
                             "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Other//EN\r\nMETHOD:REQUEST\r\n" +
                             "BEGIN:VEVENT\r\nUID:i@test\r\nDTSTART:20240611T090000Z\r\nSUMMARY:Invitation\r\n"
                             "END:VEVENT\r\nEND:VCALENDAR\r\n";
    const std::wstring file = m_folder.Write(L"two.ics", text);
    EXPECT_EQ("1\n2\n3\n", Import(file));
    EXPECT_EQ("", Import(file));
    const pim::AppointmentStore store = LoadStore();
    ASSERT_TRUE(store.Extra().Has("icalCalendars"));
    EXPECT_EQ(2u, MemberValue(store.Extra(), "icalCalendars").size());
    const std::string stored = ReadFileBytes(m_store);
    EXPECT_EQ(stored.find("PRODID:-//Other//EN"), stored.rfind("PRODID:-//Other//EN"));

    const std::wstring out = Path(L"out.ics");
    Export(out, {1, 2, 3});
    EXPECT_EQ(text, ReadFileBytes(out));
    Export(out, {3});
    EXPECT_EQ(0u,
              ReadFileBytes(out).find("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Other//EN\r\nMETHOD:REQUEST\r\n"));
}

// The end of the exported file for the meeting of ExportOneMeeting, from the event's first line
// on. The two tests below put the header they expect before it.
const char kMeetingLines[] =
    "BEGIN:VEVENT\r\nUID:m@test\r\nDTSTART:20240610T090000\r\nDTEND:20240610T100000\r\nSUMMARY:Meeting\r\n"
    "END:VEVENT\r\nEND:VCALENDAR\r\n";

// Stores of the earlier version kept each event's calendar in the event itself.
TEST_F(StoreExchange, EventsOfAnEarlierStoreGoOutUnderTheirOwnCalendar) {
    // Here "calendar" is the list of header lines itself and not a key into the store's calendars.
    // VERSION stays before PRODID as in that list, whereas the host's own header has them the
    // other way round.
    EXPECT_EQ(std::string("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Old//EN\r\nX-WR-CALNAME:Work\r\n") +
                  kMeetingLines,
              ExportOneMeeting("",
                               R"("calendar": ["VERSION:2.0", "PRODID:-//Old//EN", "X-WR-CALNAME:Work"],
                  "timezones": [])"));
}

// A calendar of the store edited into something else is left out; its events go out
// under the host's own header, as they were.
TEST_F(StoreExchange, EventsOfADamagedCalendarGoOutUnderTheHostsHeader) {
    // The header mixes good lines with a BEGIN, a number and a string that holds two lines; the
    // zones have a block without an END and a plain string. In the raw literal \n stays two
    // characters, which JSON then reads as a line break.
    const std::string damaged = R"("icalCalendars": {"1": {"header": ["VERSION:2.0", "BEGIN:VTODO", 7, "PRODID:x\nX:y"],
                          "timezones": [["BEGIN:VTIMEZONE", "TZID:x"], "junk"]}},)";
    // The meeting's key "1" leads to the damaged calendar. None of its lines may reach the file,
    // not even the VERSION line that is sound, and the event must not be lost with it.
    EXPECT_EQ(std::string("BEGIN:VCALENDAR\r\nPRODID:-//Korvane//Tarvix pimhost//EN\r\nVERSION:2.0\r\n") +
                  kMeetingLines,
              ExportOneMeeting(damaged, R"("calendar": "1")"));
}

// The add-in moves a series typed on the wrong clock: the dates that name its
// occurrences (EXDATE, the RECURRENCE-IDs) and its moved occurrences move with it.
TEST_F(StoreExchange, AMovedSeriesTakesItsOccurrencesAlong) {
    ASSERT_EQ("1\n", Import(m_folder.Write(L"standup.ics", OneCalendar("", kStandup + std::string(kStandupMoved)))));
    pim::AppointmentStore store(m_store);
    pim::StoreError error;
    ASSERT_TRUE(store.Update(
        [](pim::AppointmentStore& s) {
            pim::Appointment* standup = s.Find(1);
            standup->start += 2 * kHour;
            standup->end += 2 * kHour;
            pim::ShiftExceptions(*standup, 2 * kHour);
            return true;
        },
        error));
    const std::wstring out = Path(L"out.ics");
    Export(out, {1});
    std::vector<std::string> expected = LogicalLines(OneCalendar("", kStandup + std::string(kStandupMoved)));
    ReplaceLine(expected, "DTSTART;TZID=Europe/Berlin:20240108", "DTSTART;TZID=Europe/Berlin:20240108T120000");
    ReplaceLine(expected, "DTEND;TZID=Europe/Berlin:20240108", "DTEND;TZID=Europe/Berlin:20240108T123000");
    ReplaceLine(expected, "EXDATE;", "EXDATE;TZID=Europe/Berlin:20240122T120000");
    ReplaceLine(expected, "RECURRENCE-ID;", "RECURRENCE-ID;TZID=Europe/Berlin:20240115T120000");
    ReplaceLine(expected, "DTSTART;TZID=Europe/Berlin:20240115", "DTSTART;TZID=Europe/Berlin:20240115T170000");
    ReplaceLine(expected, "DTEND;TZID=Europe/Berlin:20240115", "DTEND;TZID=Europe/Berlin:20240115T173000");
    // Both are newer versions of what came: one SEQUENCE up, stamped with the change.
    const std::string changed = ChangedStamp(1);
    for (const char* summary : {"SUMMARY:Standup", "SUMMARY:Standup (moved)"}) {
        auto at = std::find(expected.begin(), expected.end(), summary);
        ASSERT_NE(expected.end(), at) << summary;
        expected.insert(at + 1, {"DTSTAMP:" + changed, "LAST-MODIFIED:" + changed, "SEQUENCE:1"});
    }
    EXPECT_EQ(expected, LogicalLines(ReadFileBytes(out)));
}

// Tokyo 14:30 to 15:15 on 1 November 2026 ends in the repeated hour of New York's night:
// the device shows 01:30 to 01:15. Moved by the add-in, it still lasts 45 minutes.
TEST_F(StoreExchange, AnEndInTheRepeatedHourKeepsTheLength) {
    if (TestZone() != "America/New_York") GTEST_SKIP() << "needs a device in New York";
    const std::string tokyo = OneCalendar("",
                                          "BEGIN:VEVENT\r\nUID:t@test\r\nDTSTART;TZID=Asia/Tokyo:20261101T143000\r\n"
                                          "DTEND;TZID=Asia/Tokyo:20261101T151500\r\nEND:VEVENT\r\n");
    ASSERT_EQ("1\n", Import(m_folder.Write(L"tokyo.ics", tokyo)));
    const std::wstring out = Path(L"out.ics");
    Export(out, {1});
    EXPECT_EQ(tokyo, ReadFileBytes(out));
    pim::AppointmentStore store(m_store);
    pim::StoreError error;
    ASSERT_TRUE(store.Update(
        [](pim::AppointmentStore& s) {
            s.Find(1)->start += kHour;
            s.Find(1)->end += kHour;
            return true;
        },
        error));
    Export(out, {1});
    std::vector<std::string> expected = LogicalLines(tokyo);
    ReplaceLine(expected, "DTSTART;", "DTSTART;TZID=Asia/Tokyo:20261101T163000");  // 02:30 EST
    ReplaceLine(expected, "DTEND;", "DTEND;TZID=Asia/Tokyo:20261101T171500");
    const std::string changed = ChangedStamp(1);
    expected.insert(expected.end() - 2, {"DTSTAMP:" + changed, "LAST-MODIFIED:" + changed, "SEQUENCE:1"});
    EXPECT_EQ(expected, LogicalLines(ReadFileBytes(out)));
}

namespace {

// A calendar as some programs write it: a time zone with its history (years of
// observances), used by every one of its events.
std::string CalendarWithATimeZone(int years, int events) {
    std::string text = "BEGIN:VCALENDAR\r\nPRODID:-//Tests//Long zone//EN\r\nVERSION:2.0\r\n"
                       "BEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\n";
    // The years run up to 2099, so 200 of them start at 1900 and all have four digits. Each year
    // adds the same number of bytes, which makes the size of the zone proportional to the years.
    for (int year = 2100 - years; year < 2100; ++year) {
        const std::string y = std::to_string(year);
        text += "BEGIN:DAYLIGHT\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\nTZNAME:CEST\r\nDTSTART:" + y +
                "0329T020000\r\nEND:DAYLIGHT\r\nBEGIN:STANDARD\r\nTZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\n"
                "TZNAME:CET\r\nDTSTART:" + y + "1025T030000\r\nEND:STANDARD\r\n";
    }
    text += "END:VTIMEZONE\r\n";
    for (int i = 0; i < events; ++i) {
        // Days run from 10 to 27 and start again, so they are always two digits and valid in May.
        // The events stay distinct through their UIDs.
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

    // The same file again brings no second copy of its zone: not as an update, nor when
    // its events are added anew.
    EXPECT_EQ("", Import(m_folder.File(L"long.ics")));
    EXPECT_NE("", Import(m_folder.File(L"long.ics"), true));
    EXPECT_EQ(1u, MemberValue(LoadStore().Extra(), "icalCalendars").size());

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
                const nlohmann::json calendars = MemberValue(s.Extra(), "icalCalendars");
                for (pim::Appointment& appointment : s.Items()) {
                    nlohmann::json source = MemberValue(appointment.extra, "ical");
                    const nlohmann::json& calendar = calendars.at(source.at("calendar").get<std::string>());
                    source["calendar"] = calendar.at("header");
                    source["timezones"] = calendar.at("timezones");
                    SetMemberValue(appointment.extra, "ical", source);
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

namespace {

// A weekly series at 09:00 in Berlin (07:00 UTC in May) and one moved occurrence of it.
std::string BerlinSeries(const std::string& extra = "") {
    return "BEGIN:VEVENT\r\nUID:w@test\r\nDTSTART;TZID=Europe/Berlin:20240506T090000\r\n"
           "DTEND;TZID=Europe/Berlin:20240506T100000\r\nRRULE:FREQ=WEEKLY;COUNT=6\r\n" + extra +
           "SUMMARY:Weekly\r\nEND:VEVENT\r\n";
}
std::string BerlinOverride(const std::string& recurrenceId, const std::string& extra, const char* summary) {
    return "BEGIN:VEVENT\r\nUID:w@test\r\n" + recurrenceId + "\r\nDTSTART;TZID=Europe/Berlin:" +
           "20240513T140000\r\nDTEND;TZID=Europe/Berlin:20240513T150000\r\n" + extra + "SUMMARY:" + summary +
           "\r\nEND:VEVENT\r\n";
}

}  // namespace

// An occurrence is the instant it stands for, whatever form the file names it in: a newer
// override replaces the one the store has, and nothing is there twice.
TEST_F(StoreExchange, AnOccurrenceIsItsInstantWhateverItsForm) {
    struct Case {
        const char* what;
        std::string series;  // and what the store has of it
        std::string stored;  // RECURRENCE-ID of the override the store has
        std::string newer;   // and of the newer one, which comes alone
    };
    const std::string allDay =
        "BEGIN:VEVENT\r\nUID:w@test\r\nDTSTART;VALUE=DATE:20240506\r\nRRULE:FREQ=WEEKLY;COUNT=6\r\n"
        "SUMMARY:Weekly\r\nEND:VEVENT\r\n";
    const Case cases[] = {
        {"by TZID, then in UTC", BerlinSeries(), "RECURRENCE-ID;TZID=Europe/Berlin:20240513T090000",
         "RECURRENCE-ID:20240513T070000Z"},
        {"in UTC, then by TZID", BerlinSeries(), "RECURRENCE-ID:20240513T070000Z",
         "RECURRENCE-ID;TZID=Europe/Berlin:20240513T090000"},
        {"by TZID, then floating on the series' clock", BerlinSeries(),
         "RECURRENCE-ID;TZID=Europe/Berlin:20240513T090000", "RECURRENCE-ID:20240513T090000"},
        {"by TZID, then by another zone's TZID", BerlinSeries(), "RECURRENCE-ID;TZID=Europe/Berlin:20240513T090000",
         "RECURRENCE-ID;TZID=America/New_York:20240513T030000"},
        {"a DATE with VALUE, then without", allDay, "RECURRENCE-ID;VALUE=DATE:20240513", "RECURRENCE-ID:20240513"},
    };
    int number = 0;
    for (const Case& c : cases) {
        m_store = Path(L"store" + std::to_wstring(++number) + L".json");
        ASSERT_EQ("1\n", Import(m_folder.Write(L"a.ics", OneCalendar("", c.series + BerlinOverride(c.stored, "",
                                                                                                   "Moved")))))
            << c.what;
        EXPECT_EQ("1 updated\n",
                  Import(m_folder.Write(L"b.ics", OneCalendar("", BerlinOverride(c.newer, "SEQUENCE:1\r\n",
                                                                                 "Moved again")))))
            << c.what;
        const pim::AppointmentStore store = LoadStore();
        ASSERT_EQ(1u, store.Items().size()) << c.what;
        ASSERT_EQ(1u, store.Items()[0].exceptions.size()) << c.what;
        EXPECT_EQ(L"Moved again", store.Items()[0].exceptions[0].subject) << c.what;
        // The older one again changes nothing.
        EXPECT_EQ("", Import(Path(L"a.ics"))) << c.what;
    }
}

// A newer copy of a series brings its exceptions as the file has them; an override alone
// changes only its own occurrence.
TEST_F(StoreExchange, ANewerSeriesComesWithItsOwnExceptions) {
    const std::string on13 = "RECURRENCE-ID;TZID=Europe/Berlin:20240513T090000";
    const std::string on20 = "RECURRENCE-ID;TZID=Europe/Berlin:20240520T090000";
    ASSERT_EQ("1\n", Import(m_folder.Write(L"a.ics", OneCalendar("", BerlinSeries() +
                                                                          BerlinOverride(on13, "", "On 13")))));
    EXPECT_EQ("1 updated\n", Import(m_folder.Write(L"b.ics", OneCalendar("", BerlinOverride(on20, "", "On 20")))));
    ASSERT_EQ(2u, LoadStore().Items()[0].exceptions.size());
    EXPECT_EQ("1 updated\n",
              Import(m_folder.Write(L"c.ics", OneCalendar("", BerlinSeries("SEQUENCE:1\r\n") +
                                                                    BerlinOverride(on20, "", "On 20, newer")))));
    const pim::AppointmentStore store = LoadStore();
    ASSERT_EQ(1u, store.Items().size());
    ASSERT_EQ(1u, store.Items()[0].exceptions.size());
    EXPECT_EQ(L"On 20, newer", store.Items()[0].exceptions[0].subject);
}

// An override that came in before its series, from a file of its own, joins the series
// when a later file brings it: one appointment, the occurrence once, the newer copy of it.
TEST_F(StoreExchange, AnOverrideImportedBeforeItsSeriesJoinsItLater) {
    const std::string byZone = "RECURRENCE-ID;TZID=Europe/Berlin:20240513T090000";
    const struct {
        const char* what;
        std::string alone;   // the override the store has on its own
        std::string series;  // the later file: the series, maybe with that override
        const wchar_t* kept;
    } cases[] = {
        {"the series alone", BerlinOverride(byZone, "", "Moved"), BerlinSeries(), L"Moved"},
        {"in UTC, joining by its instant", BerlinOverride("RECURRENCE-ID:20240513T070000Z", "", "Moved"),
         BerlinSeries(), L"Moved"},
        {"with the same copy of it", BerlinOverride(byZone, "", "Moved"),
         BerlinSeries() + BerlinOverride(byZone, "", "Moved, as the series has it"), L"Moved"},
        {"with a newer copy of it", BerlinOverride(byZone, "", "Moved"),
         BerlinSeries() + BerlinOverride(byZone, "SEQUENCE:1\r\n", "Moved again"), L"Moved again"},
    };
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_store = Path(L"store" + std::to_wstring(++number) + L".json");
        ASSERT_EQ("1\n", Import(m_folder.Write(L"alone.ics", OneCalendar("", c.alone))));
        ical::CalendarFile read;
        ical::FileError error;
        ASSERT_TRUE(ical::ReadCalendarFile(m_folder.Write(L"series.ics", OneCalendar("", c.series)),
                                           ical::ImportOptions(), read, error));
        pim::AppointmentStore store(m_store);
        ical::StoreImport imported;
        pim::StoreError storeError;
        ASSERT_TRUE(ical::AddToStore(store, read, false, imported, storeError));
        EXPECT_EQ(std::vector<LONG>{2}, imported.added);
        EXPECT_TRUE(imported.updated.empty());
        EXPECT_EQ(std::vector<LONG>{1}, imported.joined);

        store = LoadStore();
        ASSERT_EQ(1u, store.Items().size());
        const pim::Appointment& series = store.Items()[0];
        EXPECT_EQ(2, series.oid);
        EXPECT_EQ(L"Weekly", series.subject);
        ASSERT_EQ(1u, series.exceptions.size());
        EXPECT_EQ(c.kept, series.exceptions[0].subject);
        // Either file again changes nothing.
        EXPECT_EQ("", Import(Path(L"alone.ics")));
        EXPECT_EQ("", Import(Path(L"series.ics")));
        EXPECT_EQ(1u, LoadStore().Items().size());
    }
}

// A corrected series goes out as its newer version and comes into a store that holds the
// copy from before the correction: the series and each occurrence once, at the corrected
// times.
TEST_F(StoreExchange, ACorrectedSeriesReplacesTheUncorrectedCopyElsewhere) {
    const std::wstring original =
        m_folder.Write(L"standup.ics", OneCalendar("", kStandup + std::string(kStandupMoved)));
    const std::wstring corrected = m_store;
    const std::wstring elsewhere = Path(L"elsewhere.json");
    for (const std::wstring& store : {corrected, elsewhere}) {
        m_store = store;
        ASSERT_EQ("1\n", Import(original));
    }
    m_store = corrected;
    pim::AppointmentStore store(m_store);
    pim::StoreError error;
    ASSERT_TRUE(store.Update(
        [](pim::AppointmentStore& s) {
            pim::Appointment* standup = s.Find(1);
            standup->start += 2 * kHour;
            standup->end += 2 * kHour;
            standup->location = L"-->Tokyo - 10:00 (235)";
            pim::ShiftExceptions(*standup, 2 * kHour);
            return true;
        },
        error));
    const std::wstring out = Path(L"corrected.ics");
    Export(out, {1});
    const pim::Appointment want = *LoadStore().Find(1);

    m_store = elsewhere;
    EXPECT_EQ("1 updated\n", Import(out));
    const pim::AppointmentStore other = LoadStore();
    ASSERT_EQ(1u, other.Items().size());
    const pim::Appointment& got = other.Items()[0];
    EXPECT_EQ(FormatOle(want.start), FormatOle(got.start));
    EXPECT_EQ(FormatOle(want.end), FormatOle(got.end));
    EXPECT_EQ(want.location, got.location);
    ASSERT_EQ(1u, got.exceptions.size());
    EXPECT_EQ(FormatOle(want.exceptions[0].originalStart), FormatOle(got.exceptions[0].originalStart));
    EXPECT_EQ(FormatOle(want.exceptions[0].start), FormatOle(got.exceptions[0].start));
    // Imported again, the newer version is already there.
    EXPECT_EQ("", Import(out));
    // And what the other store writes is that version as it came.
    const std::wstring again = Path(L"again.ics");
    Export(again, {1});
    EXPECT_EQ(ReadFileBytes(out), ReadFileBytes(again));
}

// A store written before changes were timed counts its events as unchanged since their
// import: an edited field is written anew, the version stays.
TEST_F(StoreExchange, AStoreWrittenBeforeChangesWereTimedKeepsTheVersion) {
    WriteFileBytes(m_store, R"({"format": "tarvix-pim-store", "version": 1,
  "appointments": [
        {"oid": 1, "subject": "Renamed", "start": "2024-06-10 09:00:00", "end": "2024-06-10 10:00:00",
         "ical": {"event": ["UID:m@test", "DTSTART:20240610T090000", "DTEND:20240610T100000", "SEQUENCE:2",
                            "SUMMARY:Meeting"],
                  "imported": {"subject": "Meeting", "location": "", "start": 45453.375, "end": 45453.416666666664,
                               "allDay": false, "recurring": false}}}]}
)");
    const std::wstring out = Path(L"out.ics");
    Export(out, {1});
    EXPECT_EQ((std::vector<std::string>{"BEGIN:VCALENDAR", "PRODID:-//Korvane//Tarvix pimhost//EN", "VERSION:2.0",
                                        "BEGIN:VEVENT", "UID:m@test", "DTSTART:20240610T090000",
                                        "DTEND:20240610T100000", "SEQUENCE:2", "SUMMARY:Renamed", "END:VEVENT",
                                        "END:VCALENDAR"}),
              LogicalLines(ReadFileBytes(out)));
}

namespace {

// A daily series in Berlin with an override for each of its first count days.
std::string SeriesWithOverrides(int count, int sequence) {
    std::string text = "BEGIN:VEVENT\r\nUID:big@test\r\nDTSTART;TZID=Europe/Berlin:20240101T090000\r\n"
                       "DTEND;TZID=Europe/Berlin:20240101T100000\r\nRRULE:FREQ=DAILY\r\nSUMMARY:Daily\r\nEND:VEVENT\r\n";
    for (int i = 0; i < count; ++i) {
        const ical::DateTime day = ical::AddDays(Wall(2024, 1, 1), i);
        char date[16];
        std::snprintf(date, sizeof date, "%04d%02d%02d", day.year, day.month, day.day);
        text += std::string("BEGIN:VEVENT\r\nUID:big@test\r\nRECURRENCE-ID;TZID=Europe/Berlin:") + date +
                "T090000\r\nDTSTART;TZID=Europe/Berlin:" + date + "T110000\r\nDTEND;TZID=Europe/Berlin:" + date +
                "T120000\r\nSEQUENCE:" + std::to_string(sequence) + "\r\nSUMMARY:Moved\r\nEND:VEVENT\r\n";
    }
    return OneCalendar("", text);
}

}  // namespace

// Taking a newer copy of each of a series' occurrences grows with their number, not with
// its square: four times the occurrences take well under sixteen times as long.
TEST_F(StoreExchange, ReimportingManyOccurrencesTakesTimeInProportion) {
    const auto reimport = [this](int count) {
        m_store = Path(L"store" + std::to_wstring(count) + L".json");
        Import(m_folder.Write(L"first.ics", SeriesWithOverrides(count, 0)));
        const std::wstring newer = m_folder.Write(L"newer.ics", SeriesWithOverrides(count, 1));
        LARGE_INTEGER frequency, begin, end;
        QueryPerformanceFrequency(&frequency);
        QueryPerformanceCounter(&begin);
        EXPECT_EQ("1 updated\n", Import(newer));
        QueryPerformanceCounter(&end);
        EXPECT_EQ(static_cast<size_t>(count), LoadStore().Items()[0].exceptions.size());
        return static_cast<double>(end.QuadPart - begin.QuadPart) / static_cast<double>(frequency.QuadPart);
    };
    const double baseline = reimport(400);
    const double four = reimport(1600);
    EXPECT_LT(four, 10 * baseline + 0.5) << "400: " << baseline << " s, 1600: " << four << " s";
}

namespace {

// Files joined end to end: that many VCALENDARs of one event each.
std::string JoinedCalendars(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        text += "BEGIN:VCALENDAR\r\nPRODID:-//Tests " + n + "//EN\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:joined-" + n +
                "@tests\r\nDTSTAMP:20240301T120000Z\r\nDTSTART:20240510T090000Z\r\nDURATION:PT1H\r\nSUMMARY:Joined " +
                n + "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    }
    return text;
}

double MillisecondsSince(const LARGE_INTEGER& start) {
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return 1000.0 * static_cast<double>(now.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
}

}  // namespace

// Each calendar of a file is found among the store's through an index: eight times the
// calendars take about eight times as long to import and to export, well below the 64
// times of a search through them all for each one (the bound is twice the linear growth).
TEST_F(StoreExchange, ManyCalendarsInOneFileGrowLinearly) {
    const int kFewer = 4000, kTimes = 8;
    double importMs[2], exportMs[2];
    for (int run = 0; run < 2; ++run) {
        const int count = run == 0 ? kFewer : kFewer * kTimes;
        const std::wstring name = L"joined" + std::to_wstring(count);
        m_store = m_folder.File(name + L".json");
        const std::wstring file = m_folder.Write(name + L".ics", JoinedCalendars(count));
        LARGE_INTEGER start;
        QueryPerformanceCounter(&start);
        ASSERT_NE("", Import(file));
        importMs[run] = MillisecondsSince(start);

        pim::AppointmentStore store = LoadStore();
        std::vector<const pim::Appointment*> all;
        for (const pim::Appointment& appointment : store.Items()) all.push_back(&appointment);
        ASSERT_EQ(static_cast<size_t>(count), all.size());
        std::vector<std::string> notes;
        std::wstring why;
        QueryPerformanceCounter(&start);
        ASSERT_TRUE(ical::WriteCalendarFile(Path(name + L"-out.ics"), store, all, notes, why)) << win32::ToUtf8(why);
        exportMs[run] = MillisecondsSince(start);
        EXPECT_EQ(JoinedCalendars(count), ReadFileBytes(Path(name + L"-out.ics")));
    }
    EXPECT_LT(importMs[1], 2 * kTimes * importMs[0]) << importMs[1] << " ms against " << importMs[0] << " ms";
    EXPECT_LT(exportMs[1], 2 * kTimes * exportMs[0]) << exportMs[1] << " ms against " << exportMs[0] << " ms";
}

namespace {

// One VTIMEZONE of that many observances, one a year, each a yearly rule until its year
// ends, and one more whose rule never yields a day (February 30th); and as many events in
// the zone, one in each observance's year.
std::string ZoneOfManyObservances(int count) {
    std::string text = "BEGIN:VCALENDAR\r\nPRODID:-//Tests//EN\r\nVERSION:2.0\r\nBEGIN:VTIMEZONE\r\nTZID:Many\r\n"
                       "BEGIN:STANDARD\r\nDTSTART:16010101T000000\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0100\r\n"
                       "RRULE:FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=30\r\nEND:STANDARD\r\n";
    for (int i = 0; i < count; ++i) {
        const std::string year = std::to_string(1601 + i);
        const bool daylight = i % 2 == 0;
        const std::string kind = daylight ? "DAYLIGHT" : "STANDARD";
        text += "BEGIN:" + kind + "\r\nDTSTART:" + year + "0329T020000\r\nTZOFFSETFROM:" +
                (daylight ? "+0100" : "+0200") + "\r\nTZOFFSETTO:" + (daylight ? "+0200" : "+0100") +
                "\r\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU;UNTIL=" + year + "1231T000000Z\r\nEND:" + kind + "\r\n";
    }
    text += "END:VTIMEZONE\r\n";
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        text += "BEGIN:VEVENT\r\nUID:zoned-" + n + "@tests\r\nDTSTAMP:20240301T120000Z\r\nDTSTART;TZID=Many:" +
                std::to_string(1601 + i) + "0615T090000\r\nDURATION:PT1H\r\nSUMMARY:Zoned " + n +
                "\r\nEND:VEVENT\r\n";
    }
    return text + "END:VCALENDAR\r\n";
}

}  // namespace

// Each time finds its observance among those of its year, not by asking every observance:
// four times the observances and events take about four times as long, well below the
// sixteen times of a walk through them all for each time (the bound is twice the linear
// growth; each size's best of three runs).
TEST_F(StoreExchange, AZoneOfManyObservancesGrowsLinearly) {
    const int kFewer = 200, kTimes = 4;
    const int counts[2] = {kFewer, kFewer * kTimes};
    std::wstring files[2];
    double importMs[2] = {1e300, 1e300};
    for (int run = 0; run < 2; ++run) {
        files[run] = m_folder.Write(L"observances" + std::to_wstring(counts[run]) + L".ics",
                                    ZoneOfManyObservances(counts[run]));
    }
    // The sizes take turns, so that a slow moment of the machine meets both.
    for (int turn = 0; turn < 3; ++turn) {
        for (int run = 0; run < 2; ++run) {
            m_store = m_folder.File(L"observances" + std::to_wstring(counts[run]) + L"-" + std::to_wstring(turn) +
                                    L".json");
            LARGE_INTEGER start;
            QueryPerformanceCounter(&start);
            ASSERT_NE("", Import(files[run]));
            importMs[run] = std::min(importMs[run], MillisecondsSince(start));
            ASSERT_EQ(static_cast<size_t>(counts[run]), LoadStore().Items().size());
        }
    }
    EXPECT_LT(importMs[1], 2 * kTimes * importMs[0]) << importMs[1] << " ms against " << importMs[0] << " ms";
}

namespace {

// A file of one shape at about any size: its unit repeated between its head and tail.
struct Shape {
    const char* what;
    std::string head, unit, tail;
    bool withinTenTimes;  // the import's peak memory at most ten times the file
};

std::string OfSize(const Shape& shape, size_t bytes) {
    std::string text = shape.head;
    while (text.size() + shape.tail.size() < bytes) text += shape.unit;
    return text + shape.tail;
}

}  // namespace

// Whatever the shape of a file, the memory its import takes grows with it: four times the
// file takes at most twice four times the memory, and the import at most ten times the
// file, but for a file of the smallest events, whose store is itself larger (each
// appointment's members outweigh its three lines).
TEST_F(StoreExchange, PeakMemoryGrowsWithTheFileWhateverItsShape) {
    const std::string head = "BEGIN:VCALENDAR\r\nPRODID:-//Tests//EN\r\nVERSION:2.0\r\n";
    const std::string event = "BEGIN:VEVENT\r\nUID:e@tests\r\nDTSTART:20240610T090000Z\r\n";
    const std::string end = "END:VEVENT\r\nEND:VCALENDAR\r\n";
    const Shape shapes[] = {
        {"events", head,
         "BEGIN:VEVENT\r\nDTSTART;TZID=Europe/Berlin:20240610T090000\r\nDURATION:PT1H\r\nSUMMARY:Planning session "
         "with the team\r\nLOCATION:Marina Bay Financial Centre\\, Tower 3\r\nEND:VEVENT\r\n",
         "END:VCALENDAR\r\n", true},
        {"tiny lines in one event", head + event, "X-A:1\r\n", end, true},
        {"tiny lines in the calendar", head, "X-A:1\r\n", event + end, true},
        {"tiny lines in a time zone",
         head + "BEGIN:VTIMEZONE\r\nTZID:Z\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\nTZOFFSETFROM:+0100\r\n"
                "TZOFFSETTO:+0100\r\n",
         "X-A:1\r\n",
         "END:STANDARD\r\nEND:VTIMEZONE\r\nBEGIN:VEVENT\r\nUID:e@tests\r\nDTSTART;TZID=Z:20240610T090000\r\n" + end,
         true},
        {"broken lines in one event", head + event, "X\r\n", end, true},
        {"lines after the calendar", head + event + end, "X:1\r\n", "", true},
        {"tiny events", head, "BEGIN:VEVENT\r\nDTSTART:20240610\r\nEND:VEVENT\r\n", "END:VCALENDAR\r\n", false},
    };
    const size_t kSmaller = 256 * 1024, kTimes = 4;
    for (const Shape& shape : shapes) {
        size_t peak[2];
        for (int run = 0; run < 2; ++run) {
            const std::string text = OfSize(shape, run == 0 ? kSmaller : kTimes * kSmaller);
            m_store = m_folder.File(L"shape" + std::to_wstring(run) + L".json");
            DeleteFileW(m_store.c_str());
            const std::wstring file = m_folder.Write(L"shape.ics", text);
            ResetPeakMemory();
            EXPECT_NE("", Import(file)) << shape.what;
            peak[run] = PeakMemorySinceReset();
        }
        EXPECT_LT(peak[1], 2 * kTimes * peak[0]) << shape.what << ": " << peak[1] << " bytes against " << peak[0];
        if (shape.withinTenTimes) {
            EXPECT_LT(peak[1], 10 * kTimes * kSmaller) << shape.what << ": " << peak[1] << " bytes";
        }
    }
}

// An export of the store reads which event each source names from the source it reads
// anyway: it writes what the events that ToEvent makes write, occurrences stored alone
// (their RECURRENCE-ID as imported, else their start) and sources that cannot be used
// among them.
TEST_F(StoreExchange, AnExportReadsWhichEventEachSourceNamesAsToEventDoes) {
    const std::string imported =
        R"("imported": {"subject": "S", "location": "", "start": 45453.375, "end": 45453.416666666664, )"
        R"("allDay": false, "recurring": false, "recurrenceId": 45453.5})";
    const std::string sources[] = {
        // an occurrence, with the RECURRENCE-ID it was imported with, and without one
        R"({"event": ["UID:a@test", "RECURRENCE-ID:20240610T120000", "DTSTART:20240610T090000", "SUMMARY:S"], )" +
            imported + "}",
        R"({"event": ["UID:b@test", "recurrence-id;VALUE=DATE:20240610", "DTSTART:20240610T090000"]})",
        // lines that cannot be used (an alarm never closed), naming an occurrence
        R"({"event": ["UID:c@test", "RECURRENCE-ID:20240610T120000", "BEGIN:VALARM"], )" + imported + "}",
        // no occurrence: the name in a text, in an alarm, or in no line
        R"({"event": ["UID:d@test", "SUMMARY:RECURRENCE-ID:x", "DTSTART:20240610T090000"], )" + imported + "}",
        R"({"event": ["UID:e@test", "BEGIN:VALARM", "RECURRENCE-ID:20240610T120000", "END:VALARM"], )" +
            imported + "}",
        R"({"event": ["UID:f@test"], "x": "RECURRENCE-ID:20240610T120000", )" + imported + "}",
        // no JSON object at all
        R"("{\"event\": [\"UID:g@test\", \"RECURRENCE-ID:20240610T120000\"]} junk")",
    };
    std::string appointments;
    for (size_t i = 0; i < std::size(sources); ++i) {
        if (i > 0) appointments += ",\n";
        appointments += R"({"oid": )" + std::to_string(i + 1) +
                        R"(, "subject": "S", "start": "2024-06-10 09:00:00", "end": "2024-06-10 10:00:00", )"
                        R"("changed": "2027-01-02 20:07:50", "ical": )" + sources[i] + "}";
    }
    WriteFileBytes(m_store, R"({"format": "tarvix-pim-store", "version": 1, "appointments": [)" + appointments + "]}");
    const pim::AppointmentStore store = LoadStore();
    ASSERT_EQ(std::size(sources), store.Items().size());
    std::vector<const pim::Appointment*> all;
    std::vector<ical::Event> events;
    for (const pim::Appointment& appointment : store.Items()) {
        all.push_back(&appointment);
        events.push_back(ical::ToEvent(appointment));
    }
    std::vector<std::string> notes, expectedNotes;
    std::wstring why;
    ASSERT_TRUE(ical::WriteCalendarFile(Path(L"out.ics"), store, all, notes, why)) << win32::ToUtf8(why);
    const std::string expected = ical::ExportCalendar(events, expectedNotes);
    EXPECT_EQ(expected, ReadFileBytes(Path(L"out.ics")));
    EXPECT_EQ(expectedNotes, notes);
    const std::vector<std::string> lines = LogicalLines(expected);
    EXPECT_EQ(4, std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
                  return ical::IsNamedOneOf(line, {"RECURRENCE-ID"});
              }));
}

/*
 * Runs the iCalendar import and export commands in-process against a store file on disk and checks
 * their status, both output texts and the bytes left in the files. The fixture gives a test an
 * empty folder and a store path. ImportFixture then fills the store through the real import, the
 * test runs a command or edits the store, and LoadStore or ReadBytes looks at the result. Output
 * and errors gather in two strings shared by the helpers, so a test that checks more than one
 * command clears them in between. Identifiers are handed out in import order, and later steps rely
 * on those numbers.
 */
#include <gtest/gtest.h>

#include "AppointmentStore.h"
#include "IcalCommands.h"
#include "IcalTestSupport.h"

#include <fstream>
#include <sstream>

namespace {

// Appointment times are OLE DATEs, which count in days, so an hour is 1/24 and 2 * kHour moves a
// time by two hours.
const double kHour = 1.0 / 24;

// A folder of its own for each test and process (the Tokyo run goes alongside), removed
// with everything in it.
class IcalCommand : public ::testing::Test {
protected:
    void SetUp() override {
        wchar_t temp[MAX_PATH];
        // The path from GetTempPathW already ends in a backslash, so the folder name can follow it
        // directly.
        GetTempPathW(MAX_PATH, temp);
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_folder = std::wstring(temp) + L"ical-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                   ical::WideFromUtf8(info->name());
        // CreateDirectoryW fails on a folder that exists, so one left by an aborted run with the
        // same process number has to go first.
        RemoveFolder();
        ASSERT_TRUE(CreateDirectoryW(m_folder.c_str(), nullptr));
        // This is just a path: no store file exists until an import saves one, and
        // TellsWhatItLeftOut depends on that.
        m_store = Path(L"store.json");
    }
    void TearDown() override { RemoveFolder(); }

    std::wstring Path(const std::wstring& name) const { return m_folder + L"\\" + name; }

    void WriteBytes(const std::wstring& path, const std::string& bytes) const {
        // Binary mode keeps CRLF as it is. In text mode each LF written would gain another CR and
        // the byte comparisons would fail.
        std::ofstream file(path.c_str(), std::ios::binary);
        file << bytes;
    }
    std::string ReadBytes(const std::wstring& path) const {
        std::ifstream file(path.c_str(), std::ios::binary);
        std::ostringstream bytes;
        bytes << file.rdbuf();
        return bytes.str();
    }
    bool Exists(const std::wstring& path) const { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

    int Import(const std::wstring& file) { return RunIcalImport(m_store, {file}, m_out, m_err); }
    int Export(const std::vector<std::wstring>& args) { return RunIcalExport(m_store, args, m_out, m_err); }

    // Puts a fixture beside the store and imports it.
    void ImportFixture(const char* fixture, const std::string& expectedOids) {
        const std::wstring file = Path(ical::WideFromUtf8(fixture));
        WriteBytes(file, ReadFixture(fixture));
        // Clearing before and after lets the identifiers be compared as the whole output and hands
        // the test an empty m_out. m_err is left alone, so a test can still check that the imports
        // were silent.
        m_out.clear();
        ASSERT_EQ(0, Import(file)) << m_err;
        ASSERT_EQ(expectedOids, m_out);
        m_out.clear();
    }

    // Reads the store afresh from disk, so a test sees what was saved and not what some object
    // still holds in memory.
    pim::AppointmentStore LoadStore() const {
        pim::AppointmentStore store(m_store);
        pim::StoreError error;
        EXPECT_TRUE(store.Load(error)) << ical::Utf8FromWide(error.message);
        return store;
    }

    std::wstring m_folder;
    std::wstring m_store;
    std::string m_out;
    std::string m_err;

private:
    // Works on a missing folder too: the search finds nothing and the last call simply fails.
    // Subfolders are not entered, so a test that made one would leave the folder behind.
    void RemoveFolder() {
        WIN32_FIND_DATAW found;
        HANDLE search = FindFirstFileW((m_folder + L"\\*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                const std::wstring path = m_folder + L"\\" + found.cFileName;
                // DeleteFileW refuses a read-only file, and AFailedSaveImportsNothing leaves one
                // if it stops early. The search also returns "." and "..", on which DeleteFileW
                // fails without harm.
                SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileW(path.c_str());
            } while (FindNextFileW(search, &found));
            // The search handle is closed first because an open one would keep the folder from
            // being removed.
            FindClose(search);
        }
        RemoveDirectoryW(m_folder.c_str());
    }
};

}  // namespace

TEST_F(IcalCommand, ImportsEventsIntoTheStoreAndPrintsTheirIdentifiers) {
    ImportFixture("google.ics", "1\n2\n3\n");
    // The second import continues the numbering of the first, so identifiers 1 to 3 stay with the
    // first file's events.
    ImportFixture("apple.ics", "4\n5\n6\n");
    EXPECT_EQ("", m_err);
    pim::AppointmentStore store = LoadStore();
    ASSERT_EQ(6u, store.Items().size());
    const pim::Appointment* planning = store.Find(1);
    ASSERT_NE(nullptr, planning);
    EXPECT_EQ(L"Quarterly planning", planning->subject);
    EXPECT_EQ(L"Marina Bay Financial Centre, Tower 3, 12 Marina Boulevard, Singapore 018982", planning->location);
    // The expected start, 09:00 UTC, is converted by Windows and not by the code under test, so
    // the check holds in whatever zone the device is set to. Comparing formatted text avoids false
    // differences in the last bits of a DATE.
    const ical::DateTime local = PlatformUtcToDevice(2024, 3, 12, 9, 0);
    EXPECT_EQ(FormatOle(OleDate(local.year, local.month, local.day, local.hour, local.minute)),
              FormatOle(planning->start));
    EXPECT_TRUE(planning->extra.contains("ical"));
    EXPECT_TRUE(store.Find(2)->allDay);
    EXPECT_TRUE(store.Find(3)->recurring);
    EXPECT_EQ(L"Kickoff \u6771\u4EAC\u30AA\u30D5\u30A3\u30B9", store.Find(4)->subject);
}

TEST_F(IcalCommand, ExportsWhatWasImportedUnchanged) {
    ImportFixture("outlook.ics", "1\n2\n");
    ImportFixture("google.ics", "3\n4\n5\n");
    const std::wstring file = Path(L"Kalender Z\u00FCrich.ics");
    // Naming identifiers picks one fixture's events out of a store that holds both, which is why
    // the result can equal that fixture byte for byte.
    ASSERT_EQ(0, Export({file, L"1", L"2"})) << m_err;
    EXPECT_EQ("", m_err);
    EXPECT_EQ(ReadFixture("outlook.ics"), ReadBytes(file));
    // The same file is written again, so this also covers replacing an existing export with a
    // longer or shorter one.
    ASSERT_EQ(0, Export({file, L"3", L"4", L"5"})) << m_err;
    EXPECT_EQ(ReadFixture("google.ics"), ReadBytes(file));
    EXPECT_FALSE(Exists(file + L".tmp"));
}

TEST_F(IcalCommand, ExportShowsTheCorrectionMadeInTheStore) {
    ImportFixture("google.ics", "1\n2\n3\n");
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
    // Without identifiers the export takes the whole store, hence the three events in the message.
    ASSERT_EQ(0, Export({file})) << m_err;
    EXPECT_EQ("wrote 3 events to " + ical::Utf8FromWide(file) + "\n", m_out);

    // The expectation is the fixture with the corrected lines swapped in: a start of 10:00 plus
    // two hours gives 120000, and an end of 10:30 gives 123000. The comparison uses logical lines
    // because the longer LOCATION may fold elsewhere; FoldedAt75 checks the folding separately.
    std::vector<std::string> expected = LogicalLines(ReadFixture("google.ics"));
    ReplaceLine(expected, "DTSTART;TZID=Europe/Berlin:", "DTSTART;TZID=Europe/Berlin:20240108T120000");
    ReplaceLine(expected, "DTEND;TZID=Europe/Berlin:", "DTEND;TZID=Europe/Berlin:20240108T123000");
    ReplaceLine(expected, "LOCATION:Room 4.12", "LOCATION:Room 4.12 -->Tokyo - 10:00 (235)");
    const std::string text = ReadBytes(file);
    EXPECT_EQ(expected, LogicalLines(text));
    EXPECT_TRUE(FoldedAt75(text));
}

TEST_F(IcalCommand, RefusesABadFileAndLeavesTheStoreAsItWas) {
    ImportFixture("apple.ics", "1\n2\n3\n");
    const std::string before = ReadBytes(m_store);
    const std::wstring bad = Path(L"bad.ics");
    std::string text = ReadFixture("google.ics");
    // Both names make 26 characters, so the swap changes neither the folding nor the line number
    // 63 expected below. Only the first match is replaced, which spoils one event and leaves the
    // others readable.
    text.replace(text.find("DTSTART;TZID=Europe/Berlin"), 26, "DTSTART;TZID=Europe/Gondor");
    WriteBytes(bad, text);
    EXPECT_EQ(2, Import(bad));
    EXPECT_EQ("", m_out);
    EXPECT_EQ("pimhost: cannot import " + ical::Utf8FromWide(bad) +
                  ": line 63: unknown time zone \"Europe/Gondor\" in DTSTART: the file has no VTIMEZONE for it, "
                  "and it is neither a zone of this system's table (such as \"W. Europe Standard Time\") nor one's "
                  "display name nor an IANA zone (such as \"Europe/Berlin\"). Nothing was imported.\n",
              m_err);
    // Comparing bytes, not appointments, shows that the store was not even rewritten. A refused
    // file brings in none of its events, including the readable ones.
    EXPECT_EQ(before, ReadBytes(m_store));

    m_err.clear();
    WriteBytes(bad, before);  // the store itself is no calendar
    EXPECT_EQ(2, Import(bad));
    EXPECT_NE(std::string::npos, m_err.find(": line 1: not an iCalendar file")) << m_err;
    EXPECT_EQ(before, ReadBytes(m_store));
}

// Each case names the command, its arguments and a part of the message it must give. Every one
// must end with status 2, an empty output and no export file.
TEST_F(IcalCommand, ReportsArgumentFaultsWithStatusTwo) {
    struct Case {
        const char* what;
        bool import;
        std::vector<std::wstring> args;
        const char* message;
    };
    ImportFixture("apple.ics", "1\n2\n3\n");
    const std::wstring out = Path(L"out.ics");
    const Case cases[] = {
        {"import without a file", true, {}, "import: the iCalendar file is missing"},
        {"import of two files", true, {L"a.ics", L"b.ics"}, "expected one iCalendar file"},
        {"import of a missing file", true, {Path(L"missing.ics")}, "cannot import"},
        {"import with an option", true, {L"--all"}, "expected one iCalendar file"},
        {"export without a file", false, {}, "export: the iCalendar file to write is missing"},
        {"export of an unknown identifier", false, {out, L"2", L"99"}, "no appointment has the identifier 99"},
        {"export of a word", false, {out, L"two"}, "\"two\" is not an appointment identifier"},
        {"export of identifier 0", false, {out, L"0"}, "\"0\" is not an appointment identifier"},
        {"export over the store", false, {m_store}, "is the store itself"},
    };
    for (const Case& c : cases) {
        m_out.clear();
        m_err.clear();
        const int status = c.import ? RunIcalImport(m_store, c.args, m_out, m_err)
                                    : RunIcalExport(m_store, c.args, m_out, m_err);
        EXPECT_EQ(2, status) << c.what;
        EXPECT_NE(std::string::npos, m_err.find(c.message)) << c.what << ": " << m_err;
        EXPECT_EQ("", m_out) << c.what;
        EXPECT_FALSE(Exists(out)) << c.what;
    }
    // The faulty calls ran against a store of three appointments, and it must still hold three.
    EXPECT_EQ(3u, LoadStore().Items().size());
    // Asking for help is no fault: both commands return 0 and their output has to begin with the
    // usage line, which is what a find position of 0 means.
    for (bool import : {true, false}) {
        m_out.clear();
        EXPECT_EQ(0, import ? RunIcalImport(m_store, {L"--help"}, m_out, m_err)
                            : RunIcalExport(m_store, {L"--help"}, m_out, m_err));
        EXPECT_EQ(0u, m_out.find(import ? "Usage: pimhost [--store FILE] import FILE.ics"
                                        : "Usage: pimhost [--store FILE] export FILE.ics [OID...]"));
    }
}

TEST_F(IcalCommand, TellsWhatItLeftOut) {
    const std::wstring file = Path(L"tasks.ics");
    WriteBytes(file, "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VTODO\r\nSUMMARY:task\r\nEND:VTODO\r\nEND:VCALENDAR\r\n");
    // A calendar without events is still a successful import. The notes go to the error text, so
    // the output stays a plain list of identifiers, here an empty one.
    EXPECT_EQ(0, Import(file));
    EXPECT_EQ("", m_out);
    const std::string name = ical::Utf8FromWide(file);
    EXPECT_EQ("pimhost: " + name + ": skipped 1 VTODO component: only events are imported\npimhost: " + name +
                  ": no events to import\n",
              m_err);
    EXPECT_FALSE(Exists(m_store));
}

TEST_F(IcalCommand, AFailedSaveImportsNothing) {
    ImportFixture("apple.ics", "1\n2\n3\n");
    const std::string before = ReadBytes(m_store);
    // The read-only attribute blocks writing but not reading, so the store can still be loaded and
    // it is the save that fails.
    ASSERT_TRUE(SetFileAttributesW(m_store.c_str(), FILE_ATTRIBUTE_READONLY));
    const std::wstring file = Path(L"google.ics");
    WriteBytes(file, ReadFixture("google.ics"));
    EXPECT_EQ(2, Import(file));
    // No identifiers may be printed for events that were never saved, though the calendar itself
    // was readable.
    EXPECT_EQ("", m_out);
    EXPECT_NE(std::string::npos, m_err.find("Nothing was imported.")) << m_err;
    SetFileAttributesW(m_store.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(before, ReadBytes(m_store));
}

// The command's checks and questions before the dialog: what the user sees, what the
// object model is asked, and that the appointment is left alone when the command stops.
#include "EndToEnd.h"

namespace e2e {
namespace {

// Expected texts are compared as parts of whole message records, so changing a word of the
// command's wording fails each row that uses the constant. kSingle covers both an empty selection
// and a selection of two.
const char kSingle[] = "Please select a single appointment";
const char kNoOutlook[] = "Unable to access Pocket Outlook";
const char kNoAppointment[] = "Unable to access appointment";
const char kNoRecurrence[] = "Unable to get recurrence";
const char kWm2005[] = "Doesn't work for Windows Mobile 2005";
const char kAllDayQuestion[] =
    "The hidden start time for the period of this all-day event will be moved so that in GMT-10 time zone "
    "(\"Hawaii\") it will be 00.00-00.01 a.m. of the same date. Is it OK?";
const char kRecurringQuestion[] =
    "Program can move only all the instances of selected recurring appointment. Is it OK?";

json Refusal(const char* text, const char* icon) { return Message("calendar", text, icon, "ok", "ok"); }
// The answer is part of the expected record, so it has to agree with the row's script: a script of
// "no" goes with Question(text, "no").
json Question(const char* text, const char* answer) { return Message("calendar", text, "question", "yesno", answer); }

// Chooses which oids are handed to the run: an empty list, the appointment under test, that one
// plus a second, or an oid that neither added appointment is expected to have.
enum Selection { kNone, kOne, kTwo, kUnknownOid };

struct EntryCase {
    const char* name;
    Selection selection;
    bool allDay;
    bool recurring;
    std::vector<std::wstring> options;
    const char* script;
    std::vector<json> messages;
    bool dialogShown;
    const char* startAfter;  // nullptr: the appointment is unchanged
    LONG applications;       // CoCreateInstance calls
    LONG logoffs;
    // 4: the add-in showed an error and nothing changed; 2: the host reports the object
    // model's own failure.
    int exitStatus = 0;
};

// The expected starts rely on this fixture's +01:00 device. For Lima at -05:00 the shift is 60 +
// 300 = 360 minutes, which takes the default 9:05 to 15:05.
class CommandEntry : public CentralEurope, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(CommandEntry, ChecksAndQuestionsBeforeTheDialog) {
    const EntryCase& c = GetParam();
    // The all-day move reads "DST Source": not by the month of the test's day.
    PutSetting(L"DSTsrc", 0);
    Calendar calendar;
    NewAppointment added;
    added.allDay = c.allDay;
    added.recurring = c.recurring;
    if (c.allDay) added.start = "2027-01-05 00:00";
    LONG oid = calendar.Add(added);
    // Added in every row, not just for kTwo, so that the last check can catch a command that
    // changes an appointment other than the selected one.
    LONG other = calendar.Add(NewAppointment());
    // Both snapshots must be taken before the run, as they are the reference for "unchanged"
    // afterwards.
    json before = calendar.Show(oid);
    json otherBefore = calendar.Show(other);

    std::vector<LONG> oids;
    if (c.selection == kOne) oids = {oid};
    if (c.selection == kTwo) oids = {oid, other};
    if (c.selection == kUnknownOid) oids = {99};
    RunResult run = calendar.Run(c.script, oids, c.options);

    EXPECT_EQ(run.status, c.exitStatus) << run.err;
    // Compares the whole list, so the order counts too: the all-day question has to come before
    // the recurring one.
    EXPECT_EQ(run.Of("message"), c.messages);
    EXPECT_EQ(run.Of("dialog-shown").size(), c.dialogShown ? 1u : 0u);
    EXPECT_EQ(run.Calls(L"CoCreateInstance"), c.applications);
    EXPECT_EQ(run.Calls(L"Logoff"), c.logoffs);
    json after = calendar.Show(oid);
    // An unmoved appointment must match its snapshot in full; for a moved one this test compares
    // the start alone.
    if (c.startAfter == nullptr) {
        EXPECT_EQ(after, before);
    } else {
        EXPECT_EQ(after["start"], c.startAfter);
    }
    EXPECT_EQ(calendar.Show(other), otherBefore);
}

// The refused version ends the command before the appointment is fetched.
TEST_F(CentralEurope, RefusedVersionFetchesNothing) {
    Calendar calendar;
    LONG oid = calendar.Add(NewAppointment());
    RunResult run = calendar.Run("ok\n", {oid}, {L"--version", L"05.12"});
    EXPECT_EQ(run.Of("message"), std::vector<json>({Message("calendar", kWm2005, "none", "ok", "ok")}));
    // The table's version rows check the message and the session counts; this count is what pins
    // the version check ahead of the fetch.
    EXPECT_EQ(run.Calls(L"GetItemFromOid"), 0);
}

// The event is both all-day and recurring, so a recurrence check made too early would show up as a
// get_IsRecurring call, even if no second question appeared.
TEST_F(CentralEurope, AnAllDayEventAnsweredNoIsNeverAskedAboutRecurrence) {
    Calendar calendar;
    NewAppointment added;
    added.allDay = true;
    added.recurring = true;
    LONG oid = calendar.Add(added);
    RunResult run = calendar.Run("no\n", {oid});
    EXPECT_EQ(run.Of("message"), std::vector<json>({Question(kAllDayQuestion, "no")}));
    EXPECT_EQ(run.Calls(L"get_IsRecurring"), 0);
}

// For rows that must reach the dialog yet leave the appointment as it was, hence dialogShown true
// together with a null startAfter.
const char kCancel[] = "press Cancel\n";

INSTANTIATE_TEST_SUITE_P(
    Table, CommandEntry,
    ::testing::Values(
        EntryCase{"NothingSelected", kNone, false, false, {}, "ok\n", {Refusal(kSingle, "warning")}, false, nullptr, 0, 0},
        EntryCase{"TwoSelected", kTwo, false, false, {}, "ok\n", {Refusal(kSingle, "warning")}, false, nullptr, 0, 0},
        EntryCase{"ApplicationNotCreated", kOne, false, false, {L"--fail", L"CoCreateInstance=0x80040154"}, "ok\n",
                  {Refusal(kNoOutlook, "error")}, false, nullptr, 1, 0, 4},
        EntryCase{"LogonFails", kOne, false, false, {L"--fail", L"Logon=0x80004005"}, "ok\n",
                  {Refusal(kNoOutlook, "error")}, false, nullptr, 1, 0, 4},
        EntryCase{"LogonAnswersNotZero", kOne, false, false, {L"--fail", L"Logon=1"}, "ok\n",
                  {Refusal(kNoOutlook, "error")}, false, nullptr, 1, 0, 4},
        EntryCase{"WindowsMobile2005", kOne, false, false, {L"--version", L"05.12"}, "ok\n",
                  {Message("calendar", kWm2005, "none", "ok", "ok")}, false, nullptr, 1, 1},
        EntryCase{"VersionJust05Dot", kOne, false, false, {L"--version", L"05."}, "ok\n",
                  {Message("calendar", kWm2005, "none", "ok", "ok")}, false, nullptr, 1, 1},
        EntryCase{"Version0420", kOne, false, false, {L"--version", L"04.20"}, kCancel, {}, true, nullptr, 1, 1},
        EntryCase{"Version5Dot0", kOne, false, false, {L"--version", L"5.0"}, kCancel, {}, true, nullptr, 1, 1},
        EntryCase{"Version05", kOne, false, false, {L"--version", L"05"}, kCancel, {}, true, nullptr, 1, 1},
        EntryCase{"FetchFails", kOne, false, false, {L"--fail", L"GetItemFromOid=0x80004005"}, "ok\n",
                  {Refusal(kNoAppointment, "error")}, false, nullptr, 1, 1, 4},
        // The add-in tells the user, and the run says that nothing was done.
        EntryCase{"NoSuchAppointment", kUnknownOid, false, false, {}, "ok\n", {Refusal(kNoAppointment, "error")}, false,
                  nullptr, 1, 1, 4},
        EntryCase{"RecurrenceUnreadable", kOne, false, false, {L"--fail", L"get_IsRecurring=0x80004005"}, "ok\n",
                  {Refusal(kNoRecurrence, "error")}, false, nullptr, 1, 1, 4},
        EntryCase{"PlainAppointmentAsksNothing", kOne, false, false, {}, kCancel, {}, true, nullptr, 1, 1},
        EntryCase{"AllDayAnsweredNo", kOne, true, false, {}, "no\n", {Question(kAllDayQuestion, "no")}, false, nullptr,
                  1, 1},
        EntryCase{"RecurringAnsweredNo", kOne, false, true, {}, "no\n", {Question(kRecurringQuestion, "no")}, false,
                  nullptr, 1, 1},
        EntryCase{"RecurringAllDayAnsweredYesThenNo", kOne, true, true, {}, "yes\nno\n",
                  {Question(kAllDayQuestion, "yes"), Question(kRecurringQuestion, "no")}, false, nullptr, 1, 1},
        // Both answered yes: the all-day move runs (+01:00 device, 600 + 60 minutes).
        EntryCase{"RecurringAllDayAnsweredYesTwice", kOne, true, true, {}, "yes\nyes\n",
                  {Question(kAllDayQuestion, "yes"), Question(kRecurringQuestion, "yes")}, false,
                  "2027-01-05 11:00:00", 1, 1},
        EntryCase{"RecurringAnsweredYesReachesTheDialog", kOne, false, true, {}, "yes\nselect Lima\npress OK\n",
                  {Question(kRecurringQuestion, "yes")}, true, "2027-01-05 15:05:00", 1, 1},
        // Unknown whether it is all-day, the event is not moved as a timed one.
        EntryCase{"AllDayFlagUnreadable", kOne, true, false, {L"--fail", L"get_AllDayEvent=0x80004005"}, "ok\n",
                  {Refusal(kNoAppointment, "error")}, false, nullptr, 1, 1, 4},
        EntryCase{"AllDayFlagAnswersNotZero", kOne, true, false, {L"--fail", L"get_AllDayEvent=1"}, "ok\n",
                  {Refusal(kNoAppointment, "error")}, false, nullptr, 1, 1, 4}),
    [](const ::testing::TestParamInfo<EntryCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e

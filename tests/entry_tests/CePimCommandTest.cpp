// The command's checks, questions and teardown, driven as the Calendar drives it.
#include <gtest/gtest.h>

#include <functional>

#include "AddinCopy.h"
#include "FakePoom.h"
#include "UiRecorder.h"
#include "resources/resource.h"

#if defined(__i386__)
// Calls command with the five argument words pushed as a caller pushes them and returns
// how many bytes of them the command took off the stack: 20 for WINAPI (__stdcall), 0
// for __cdecl. The stack is put back as it was either way.
extern "C" int PoppedArgumentBytes(void* command, const DWORD_PTR* arguments);
// The words are pushed last to first, so the first argument lies lowest, as both conventions want.
// %ebx keeps the stack pointer from before the pushes, and the command must preserve that
// register. If the command popped everything, %esp minus %ebx is 0 and adding 20 gives 20; if it
// popped nothing, the difference is -20 and the result 0. %esp is restored before the pops, which
// would otherwise take leftover arguments for saved registers.
asm(R"(
    .text
    .globl _PoppedArgumentBytes
_PoppedArgumentBytes:
    pushl %ebp
    movl %esp, %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    movl 12(%ebp), %esi
    movl %esp, %ebx
    pushl 16(%esi)
    pushl 12(%esi)
    pushl 8(%esi)
    pushl 4(%esi)
    pushl (%esi)
    call *8(%ebp)
    movl %esp, %eax
    subl %ebx, %eax
    addl $20, %eax
    movl %ebx, %esp
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    ret
)");
#endif

namespace {

const wchar_t kSingle[] = L"Please select a single appointment";
const wchar_t kNoOutlook[] = L"Unable to access Pocket Outlook";
const wchar_t kVersion5[] = L"Doesn't work for Windows Mobile 2005";
const wchar_t kNoAppointment[] = L"Unable to access appointment";
const wchar_t kAllDayQuestion[] =
    L"The hidden start time for the period of this all-day event will be moved so that in GMT-10 time zone "
    L"(\"Hawaii\") it will be 00.00-00.01 a.m. of the same date. Is it OK?";
const wchar_t kRecurringQuestion[] = L"Program can move only all the instances of selected recurring appointment. Is it OK?";
const wchar_t kNoRecurrence[] = L"Unable to get recurrence";
// With no data files beside the copy, the dialog's set-up reports this: proof that it ran.
const wchar_t kDialogRan[] = L"Due to error in city list processing, action is not possible";

// GoogleTest builds a new fixture object for each test, so recorded calls and messages do not
// carry over. A test arranges m_poom and m_ui, calls the command, then compares what the two
// recorded.
class CommandTest : public ::testing::Test {
protected:
    // The window gives the command an owner whose handle the tests can recognise in messages and
    // in the logon. A failed assertion here skips the test body, so no test calls a null command,
    // but TearDown still runs.
    void SetUp() override {
        m_hwndCalendar = ::CreateWindowExW(0, L"STATIC", L"Calendar", WS_OVERLAPPEDWINDOW, 0, 0, 200, 200, NULL,
                                           NULL, NULL, NULL);
        m_pCommand = m_addin.Load();
        ASSERT_NE(m_pCommand, nullptr);
    }
    // Runs before the members are destroyed, so the add-in is unloaded while the fake, the
    // recorder and COM are still there.
    void TearDown() override {
        m_addin.Unload();
        ::DestroyWindow(m_hwndCalendar);
    }

    // The array has two handles so that a count of 2 describes real entries. With the default
    // count only 42 is in play, and the tests look for it in requestedOid.
    void Run(UINT count = 1) {
        HANDLE items[2] = {reinterpret_cast<HANDLE>(static_cast<INT_PTR>(42)),
                           reinterpret_cast<HANDLE>(static_cast<INT_PTR>(43))};
        m_pCommand(m_hwndCalendar, 1, count, items, NULL);
    }

    ComScope m_com;  // first: the fake registers its class factory with COM
    AddinCopy m_addin{L"entry"};
    FakePoom m_poom;
    UiRecorder m_ui;
    HWND m_hwndCalendar = NULL;
    PFN_CePimCommand m_pCommand = nullptr;
};

TEST_F(CommandTest, AnythingButOneItemIsRefusedWithoutTouchingOutlook) {
    for (UINT count : {0u, 2u}) {
        Run(count);
    }
    // Stops on a wrong count, because the loop below would check nothing if no message had come.
    ASSERT_EQ(m_ui.Messages().size(), 2u);
    for (const RecordedMessage& m : m_ui.Messages()) {
        EXPECT_EQ(m.text, kSingle);
        EXPECT_EQ(m.icon, L"warning");
        EXPECT_EQ(m.caption, L"Tarvix");
        EXPECT_EQ(m.hwndOwner, m_hwndCalendar);
    }
    EXPECT_TRUE(m_poom.calls.empty());
}

TEST_F(CommandTest, ASingleItemWithNoItemArrayIsRefused) {
    // Run always passes an array, so this call is made directly: a count of 1 with a null array
    // gets the same text as a wrong count.
    m_pCommand(m_hwndCalendar, 1, 1, NULL, NULL);
    EXPECT_EQ(m_ui.Texts(), std::vector<std::wstring>({kSingle}));
    EXPECT_TRUE(m_poom.calls.empty());
}

TEST_F(CommandTest, PlainAppointmentReachesTheDialogWithoutQuestions) {
    Run();
    EXPECT_EQ(m_ui.Texts(), std::vector<std::wstring>({kDialogRan}));
    // The text comes from the dialog's set-up, so its owner must be a window other than the
    // Calendar's, which owns the messages shown before the dialog.
    EXPECT_NE(m_ui.Messages()[0].hwndOwner, m_hwndCalendar);
    EXPECT_EQ(m_poom.requestedOid, 42u);
    EXPECT_EQ(m_poom.logonWindow, m_hwndCalendar);
    EXPECT_EQ(m_poom.CountOf("Logoff"), 1);
    EXPECT_EQ(FakePoom::LiveObjects(), 0);
    EXPECT_EQ(m_poom.appointment.saves, 0);
}

// One run of the command, from the Calendar's call to the teardown, with every call the
// object model saw, in order: a call missing, repeated or out of place fails the flow.
struct Flow {
    const char* name;
    // Runs after SetUp, so it changes the prepared appointment or injects an error on top of the
    // defaults.
    std::function<void(FakePoom&)> arrange;
    std::vector<int> answers;
    std::vector<std::wstring> messages;
    std::vector<std::string> calls;
    int saves;
};

// A data set the dialog can move by: the stored city (10) in zone 45, and the device's own
// zone under 95, the second key the scan for the device's zone asks for.
class CommandFlowTest : public CommandTest, public ::testing::WithParamInterface<Flow> {
protected:
    // The settings key is machine-wide and outlives the process, so it is deleted before the run
    // as well as after; values left by another run could otherwise reach this one.
    void SetUp() override {
        CommandTest::SetUp();
        ::RegDeleteKeyW(HKEY_LOCAL_MACHINE, kSettingsKey);
        m_addin.WriteFile(L"citylist.txt", "10,Lima,Peru,45\n");
        m_addin.WriteFile(L"timezones.txt", "45,-05:00,Lima time\n95,+01:00,Device time\n");
        TIME_ZONE_INFORMATION device = {};
        ::GetTimeZoneInformation(&device);
        TIME_ZONE_INFORMATION record = {};
        // Windows counts Bias in minutes to add to local time to get UTC, so -60 is one hour ahead
        // and agrees with the +01:00 that timezones.txt gives key 95. The zeroed rest holds no
        // daylight saving dates.
        record.Bias = -60;
        // Borrowing the running machine's own name lets key 95 match the device whatever zone the
        // test runs in.
        wcscpy(record.StandardName, device.StandardName);
        m_poom.zones[95] = record;
        m_poom.appointment.start = 46392.0;  // 2027-01-05
        m_poom.appointment.patternStart = 46392.0;
        m_poom.appointment.location = L"Office";
    }
    void TearDown() override {
        ::RegDeleteKeyW(HKEY_LOCAL_MACHINE, kSettingsKey);
        CommandTest::TearDown();
    }
    static constexpr const wchar_t* kSettingsKey = L"SOFTWARE\\Korvane\\Tarvix";
};

TEST_P(CommandFlowTest, CallsTheObjectModelInItsOrder) {
    const Flow& flow = GetParam();
    flow.arrange(m_poom);
    for (int answer : flow.answers) m_ui.Answer({answer});
    // SendMessageW returns only after the click is handled, so OK is pressed without a person. The
    // flows that stop before the dialog have no use for this.
    m_ui.OnDialog([](HWND hDlg) { ::SendMessageW(::GetDlgItem(hDlg, IDC_OK_BUTTON), BM_CLICK, 0, 0); });
    Run();
    EXPECT_EQ(m_ui.Texts(), flow.messages);
    EXPECT_EQ(m_poom.calls, flow.calls);
    EXPECT_EQ(m_poom.appointment.saves, flow.saves);
    EXPECT_EQ(FakePoom::LiveObjects(), 0);
}

// The three prefixes mark how far the command got: logged on, item asked for, both flags asked
// for. A new call in the opening stage belongs in each list that passes it.
const std::vector<std::string> kOpened = {"CoCreateInstance", "Logon", "get_Version"};
const std::vector<std::string> kFetched = {"CoCreateInstance", "Logon", "get_Version", "GetItemFromOid"};
const std::vector<std::string> kAsked = {"CoCreateInstance", "Logon",          "get_Version",
                                         "GetItemFromOid",   "get_AllDayEvent", "get_IsRecurring"};

// The list is taken by value, so the shared prefixes stay unchanged: Then(kOpened, {"Logoff"})
// gives CoCreateInstance, Logon, get_Version, Logoff.
std::vector<std::string> Then(std::vector<std::string> calls, std::initializer_list<const char*> more) {
    calls.insert(calls.end(), more.begin(), more.end());
    return calls;
}

// PlainMove expects the six opening calls and nine more; its two zone lookups are the scan
// reaching key 95. AllDay goes through the recurrence pattern for the start time, leaves the
// location alone and also saves once. The three flows that stop early still end in Logoff, since
// their logon had succeeded. The last argument names each test after its flow, so the names must
// be unique and valid in a test name.
INSTANTIATE_TEST_SUITE_P(
    Table, CommandFlowTest,
    ::testing::Values(
        Flow{"PlainMove", [](FakePoom&) {}, {}, {},
             Then(kAsked, {"get_AllDayEvent", "get_Location", "GetTimeZoneInformationFromIndex",
                           "GetTimeZoneInformationFromIndex", "get_Start", "put_Start", "put_Location", "Save",
                           "Logoff"}),
             1},
        Flow{"AllDay", [](FakePoom& poom) { poom.appointment.allDay = VARIANT_TRUE; }, {IDYES}, {kAllDayQuestion},
             Then(kAsked, {"get_AllDayEvent", "get_Start", "GetTimeZoneInformationFromIndex",
                           "GetTimeZoneInformationFromIndex", "GetRecurrencePattern", "get_StartTime",
                           "put_StartTime", "put_Start", "Save", "Logoff"}),
             1},
        Flow{"RecurringDeclined", [](FakePoom& poom) { poom.appointment.recurring = VARIANT_TRUE; }, {IDNO},
             {kRecurringQuestion}, Then(kAsked, {"Logoff"}), 0},
        Flow{"FetchFailed", [](FakePoom& poom) { poom.faults["GetItemFromOid"] = E_FAIL; }, {}, {kNoAppointment},
             Then(kFetched, {"Logoff"}), 0},
        Flow{"VersionRefused", [](FakePoom& poom) { poom.version = L"05.12"; }, {}, {kVersion5},
             Then(kOpened, {"Logoff"}), 0}),
    [](const ::testing::TestParamInfo<Flow>& info) { return std::string(info.param.name); });

struct FailureCase {
    const char* name;
    const char* operation;
    HRESULT status;
    const wchar_t* message;
    const wchar_t* icon;
    // 0 while no logon has succeeded, 1 once there is a session to close.
    int logoffs;
};

// No data files are written here, so a command that ran on into the dialog after an error would
// show kDialogRan as a wrong or second message.
class CommandFailureTest : public CommandTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(CommandFailureTest, ShowsItsMessageAndReleasesEverything) {
    const FailureCase& c = GetParam();
    m_poom.faults[c.operation] = c.status;
    Run();
    ASSERT_EQ(m_ui.Messages().size(), 1u);
    EXPECT_EQ(m_ui.Messages()[0].text, c.message);
    EXPECT_EQ(m_ui.Messages()[0].icon, c.icon);
    EXPECT_EQ(m_ui.Messages()[0].buttons, L"ok");
    EXPECT_EQ(m_ui.Messages()[0].caption, L"Tarvix");
    EXPECT_EQ(m_ui.Messages()[0].hwndOwner, m_hwndCalendar);
    EXPECT_EQ(m_poom.CountOf("Logoff"), c.logoffs);
    EXPECT_EQ(FakePoom::LiveObjects(), 0);
}

// S_FALSE is a success code that SUCCEEDED accepts, so its two rows demand more than that macro:
// such a logon counts as none and gets no Logoff, and such an answer about the all-day flag is
// refused like an error.
INSTANTIATE_TEST_SUITE_P(
    Table, CommandFailureTest,
    ::testing::Values(FailureCase{"CreateFails", "CoCreateInstance", REGDB_E_CLASSNOTREG, kNoOutlook, L"error", 0},
                      FailureCase{"LogonFails", "Logon", E_FAIL, kNoOutlook, L"error", 0},
                      FailureCase{"LogonSucceedsOddly", "Logon", S_FALSE, kNoOutlook, L"error", 0},
                      FailureCase{"FetchFails", "GetItemFromOid", E_INVALIDARG, kNoAppointment, L"error", 1},
                      FailureCase{"AllDayAnswersNotZero", "get_AllDayEvent", S_FALSE, kNoAppointment, L"error", 1},
                      FailureCase{"RecurrenceUnreadable", "get_IsRecurring", E_FAIL, kNoRecurrence, L"error", 1}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST_F(CommandTest, AnItemThatIsNoAppointmentIsRefused) {
    m_poom.itemIsNotAppointment = true;
    Run();
    EXPECT_EQ(m_ui.Texts(), std::vector<std::wstring>({kNoAppointment}));
    EXPECT_EQ(FakePoom::LiveObjects(), 0);
}

struct VersionCase {
    const wchar_t* version;  // nullptr: no text at all
    bool refused;
};

// The rule is a prefix of three characters: "05" lacks the dot and "5.0" the leading zero, so both
// go on to the dialog, as do an empty and an absent text.
TEST_F(CommandTest, OnlyVersionTextsBeginningWith05DotAreRefused) {
    const VersionCase cases[] = {{L"05.12", true}, {L"05.", true},  {L"04.20", false}, {L"5.0", false},
                                 {L"05", false},   {L"", false},    {nullptr, false}};
    for (const VersionCase& c : cases) {
        // A recorder for each case keeps the expected count at one message.
        UiRecorder ui;
        // Set on every round because the cases share one fake. A std::wstring cannot be built from
        // a null pointer, hence a flag beside the text.
        m_poom.versionIsNull = c.version == nullptr;
        m_poom.version = c.version ? c.version : L"";
        Run();
        ASSERT_EQ(ui.Messages().size(), 1u);
        const RecordedMessage& m = ui.Messages()[0];
        if (c.refused) {
            EXPECT_EQ(m.text, kVersion5) << (c.version ? c.version : L"(null)");
            EXPECT_EQ(m.icon, L"none");
            EXPECT_EQ(m.buttons, L"ok");
        } else {
            EXPECT_EQ(m.text, kDialogRan) << (c.version ? c.version : L"(null)");
        }
        EXPECT_EQ(FakePoom::LiveObjects(), 0);
    }
}

TEST_F(CommandTest, AllDayAnsweredNoEndsBeforeTheRecurrenceQuestion) {
    m_poom.appointment.allDay = VARIANT_TRUE;
    // Both flags are set to prove the order: No to the first question must end the command before
    // the recurring flag is even read.
    m_poom.appointment.recurring = VARIANT_TRUE;
    m_ui.Answer({IDNO});
    Run();
    ASSERT_EQ(m_ui.Messages().size(), 1u);
    EXPECT_EQ(m_ui.Messages()[0].text, kAllDayQuestion);
    EXPECT_EQ(m_ui.Messages()[0].icon, L"question");
    EXPECT_EQ(m_ui.Messages()[0].buttons, L"yesno");
    EXPECT_EQ(m_poom.CountOf("get_IsRecurring"), 0);
    EXPECT_EQ(m_poom.CountOf("Logoff"), 1);
    EXPECT_EQ(FakePoom::LiveObjects(), 0);
}

TEST_F(CommandTest, RecurringAllDayAnsweredYesTwiceReachesTheDialog) {
    m_poom.appointment.allDay = VARIANT_TRUE;
    m_poom.appointment.recurring = VARIANT_TRUE;
    m_ui.Answer({IDYES, IDYES});
    Run();
    EXPECT_EQ(m_ui.Texts(), std::vector<std::wstring>({kAllDayQuestion, kRecurringQuestion, kDialogRan}));
    EXPECT_EQ(m_ui.Messages()[1].hwndOwner, m_hwndCalendar);
    EXPECT_EQ(FakePoom::LiveObjects(), 0);
}

TEST_F(CommandTest, RecurringAnsweredNoEndsTheCommand) {
    m_poom.appointment.recurring = VARIANT_TRUE;
    m_ui.Answer({IDNO});
    Run();
    EXPECT_EQ(m_ui.Texts(), std::vector<std::wstring>({kRecurringQuestion}));
    EXPECT_EQ(m_poom.CountOf("Logoff"), 1);
    EXPECT_EQ(FakePoom::LiveObjects(), 0);
}

// Taken for a timed one, an all-day event would be moved off its day.
TEST_F(CommandTest, AnUnreadableAllDayFlagEndsTheCommand) {
    m_poom.appointment.allDay = VARIANT_TRUE;
    // The appointment is all-day but reading the flag fails, so the command has to go by the
    // status and not by a value.
    m_poom.faults["get_AllDayEvent"] = E_FAIL;
    Run();
    EXPECT_EQ(m_ui.Texts(), std::vector<std::wstring>({kNoAppointment}));
    EXPECT_EQ(m_poom.CountOf("get_IsRecurring"), 0);
    EXPECT_EQ(m_poom.appointment.saves, 0);
    EXPECT_EQ(FakePoom::LiveObjects(), 0);
}

// On i686 the caller and the export must agree on who clears the arguments; a command
// without WINAPI would leave them on Pocket Outlook's stack.
TEST_F(CommandTest, TakesItsArgumentsOffTheStackAsWinapiSays) {
#if defined(__i386__)
    HANDLE items[1] = {reinterpret_cast<HANDLE>(static_cast<INT_PTR>(42))};
    const DWORD_PTR arguments[5] = {reinterpret_cast<DWORD_PTR>(m_hwndCalendar), 1, 1,
                                    reinterpret_cast<DWORD_PTR>(items), 0};
    EXPECT_EQ(PoppedArgumentBytes(reinterpret_cast<void*>(m_pCommand), arguments), 20);
    // And it read them in their order.
    EXPECT_EQ(m_ui.Texts(), std::vector<std::wstring>({kDialogRan}));
    // 42 is reached only through the fourth word and the window only through the first, so
    // arguments read out of order would fail these checks.
    EXPECT_EQ(m_poom.requestedOid, 42u);
    EXPECT_EQ(m_poom.logonWindow, m_hwndCalendar);
#else
    GTEST_SKIP() << "x86-64 has one calling convention";
#endif
}

}  // namespace

// A device whose zone no zone with a Pocket Outlook index equals (TZ=Pacific/Marquesas,
// UTC-09:30): no correction can start from the device's clock.
#include "EndToEnd.h"

#include "resources/resource.h"

namespace e2e {
namespace {

class UnindexedDevice : public EndToEnd {
protected:
    void SetUp() override {
        EndToEnd::SetUp();
        m_zone = DeviceZoneName();
        ASSERT_EQ(m_zone, L"Marquesas Standard Time") << "run with TZ=Pacific/Marquesas";
    }

    // The device-zone message: no owner, caption "Error", the name as the platform gave it.
    json ZoneMessage() const {
        std::string name(m_zone.begin(), m_zone.end());
        return Message("none",
                       "Invalid timezone information (\"" + name + "\") for current city. Correction will be cancelled.",
                       "error", "ok", "ok", "Error");
    }

    std::wstring m_zone;
};

// Every zone key of the fixture from 1 to 300 is tried, in vain.
const LONG kHeldKeys = 11;

TEST_F(UnindexedDevice, OkShowsTheZoneMessageAndKeepsTheDialogOpen) {
    Calendar calendar;
    LONG oid = calendar.Add(NewAppointment());
    json before = calendar.Show(oid);
    RunResult run = calendar.Run("select Tokyo\npress OK\nok\npress Cancel\n", {oid});
    EXPECT_EQ(run.status, 4) << run.err;
    ASSERT_EQ(run.Kinds(),
              std::vector<std::string>({"dialog-shown", "state", "message", "state", "dialog-closed", "done"}));
    EXPECT_EQ(run.events[2], ZoneMessage());
    // The input panel is up again and the list has the focus.
    EXPECT_EQ(run.events[3]["action"], "press OK");
    EXPECT_EQ(run.events[3]["sip"], "up");
    EXPECT_EQ(run.events[3]["focus"], IDC_CITY_LIST);
    EXPECT_EQ(run.Calls(L"GetTimeZoneInformationFromIndex"), kHeldKeys);
    EXPECT_EQ(calendar.Show(oid), before);
    EXPECT_EQ(AllSettings(), NothingStored());
}

TEST_F(UnindexedDevice, AnAllDayEventIsLeftAsItWas) {
    Calendar calendar;
    NewAppointment added;
    added.start = "2027-01-05 00:00";
    added.allDay = true;
    LONG oid = calendar.Add(added);
    json before = calendar.Show(oid);
    RunResult run = calendar.Run("yes\nok\n", {oid});
    EXPECT_EQ(run.status, 4) << run.err;
    std::vector<json> messages = run.Of("message");
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1], ZoneMessage());
    EXPECT_TRUE(run.Of("dialog-shown").empty());
    EXPECT_EQ(run.Calls(L"GetRecurrencePattern"), 0);
    EXPECT_EQ(calendar.Show(oid), before);
}

// A correction from a noted zone needs no device zone at all.
TEST_F(UnindexedDevice, ANotedZoneIsSourceEnough) {
    Calendar calendar;
    NewAppointment added;
    added.start = "2027-01-05 15:05";
    added.location = "Office-->Lima - 9:05 (45)";
    LONG oid = calendar.Add(added);
    RunResult run = calendar.Run(MoveScript("Tokyo", false, false), {oid});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.Of("message").empty());
    EXPECT_EQ(run.Calls(L"GetTimeZoneInformationFromIndex"), 0);
    json after = calendar.Show(oid);
    EXPECT_EQ(after["start"], "2027-01-05 01:05:00");
    EXPECT_EQ(after["location"], "Office-->Tokyo - 9:05 (235)");
}

}  // namespace
}  // namespace e2e
